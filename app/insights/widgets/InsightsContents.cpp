/*
 * Builds the widgets and tile data shown in the sections, reading the view's measures and year
 * date at the moment of the call and keeping no state between calls. Where clicks lead somewhere
 * in the application, a builder gets an InsightsActions from insightsActions() and hands copies of
 * it to closures, which run after the builder has returned. Empty rows or buckets are dealt with
 * first, by a sentence in place of the chart or by no widget at all. The widgets belong to the
 * given parent; with a null one the caller owns them.
 */
#include "app/insights/widgets/InsightsContents.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/history/widgets/InsightStyle.h"
#include "app/insights/InsightsContentTexts.h"
#include "app/insights/widgets/BreakdownBars.h"
#include "app/insights/widgets/ColumnChart.h"
#include "app/insights/widgets/InsightCard.h"
#include "app/insights/widgets/InsightsView.h"
#include "app/values/ValueFormatter.h"
#include "app/window/widgets/AdaptiveGridLayout.h"
#include "app/window/widgets/IconSegmentedPicker.h"

namespace kel::InsightsContents {

// Mixes each channel as text * a + window * (1 - a) and leaves the result's alpha at its default
// of 1. Black at alpha 0.6 over a white window gives 0 * 0.6 + 1 * 0.4 = 0.4, a grey; a colour
// that is already opaque comes out unchanged.
QColor solidSecondaryColor(const QPalette& palette) {
    const QColor text = insightSecondaryColor(palette);
    const QColor under = palette.color(QPalette::Window);
    const double a = text.alphaF();
    return QColor::fromRgbF(float(text.redF() * a + under.redF() * (1 - a)),
                            float(text.greenF() * a + under.greenF() * (1 - a)),
                            float(text.blueF() * a + under.blueF() * (1 - a)));
}

QLabel* secondaryContentLabel(const QString& text, InsightFont style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this Qt guesses the format, and text that happens to look like markup would be
    // rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(insightFont(label->font(), style));
    QPalette colors = label->palette();
    // Worked out from the palette the label has now and then fixed on it, so the colour belongs to
    // the moment the label is made.
    colors.setColor(QPalette::WindowText, solidSecondaryColor(colors));
    label->setPalette(colors);
    return label;
}

InsightsActions insightsActions(InsightsView& view) {
    return InsightsActions(view.app(), view.list(), view.measure(), view.yearDate());
}

StatTile::Content tileContent(SummaryTile tile) {
    StatTile::Content content{std::move(tile.title), std::move(tile.value), std::move(tile.symbol),
                              std::move(tile.detail), std::nullopt};
    // A tile without an action keeps the empty optional set above. The tile is taken by value so
    // that its strings and callback can be moved out here.
    if (tile.action)
        content.action =
            StatTile::Action{std::move(tile.action->title), std::move(tile.action->run)};
    return content;
}

std::vector<StatTile::Content> statTiles(InsightsView& view, const FolderStats& stats,
                                         const Insight* duplicates) {
    const InsightsActions actions = insightsActions(view);
    // The actions are captured by copy, because a tile calls these on a click, when this
    // function's locals are gone.
    SummaryTileActions links{
        [actions] { actions.reviewDuplicates(); },
        [actions](const FolderStats::FileEntry& entry) { actions.showFile(entry); }};
    std::vector<StatTile::Content> tiles;
    for (SummaryTile& tile : kel::statTiles(
             stats, ValueFormatter::shared(), duplicates, actions.duplicatesSearched(), links,
             [](TimePoint date) { return InsightsContentTexts::abbreviatedDateText(date); }))
        tiles.push_back(tileContent(std::move(tile)));
    return tiles;
}

InsightCard* suggestionCard(InsightsView& view, const Insight& card, QWidget* parent) {
    const InsightsActions actions = insightsActions(view);
    const SuggestionLook look = suggestionLook(card.id);
    // The query is copied out of the card, since the click may come after the caller's card is
    // gone. The duplicates card leads to a screen of its own, so its query isn't used here.
    std::function<void()> perform;
    if (card.id == Insight::ID::duplicates)
        perform = [actions] { actions.reviewDuplicates(); };
    else
        perform = [actions, query = card.query] { actions.showFiles(query.filter, query.sort); };
    auto* made = new InsightCard(card, look.symbol, look.action, std::move(perform), parent);
    made->setObjectName(QString::fromStdString("suggestion." + card.title));
    return made;
}

QWidget* suggestions(InsightsView& view, const std::vector<Insight>& cards, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName("suggestions");
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSuggestionsGap);
    auto* heading = new QLabel(InsightsContentTexts::kSuggestions, block);
    heading->setFont(insightFont(heading->font(), InsightFont::headline));
    column->addWidget(heading);
    auto* grid = new QWidget(block);
    grid->setObjectName("suggestionGrid");
    auto* cells = new AdaptiveGridLayout(kCardColumnWidth, kCardGap, grid);
    for (const Insight& card : cards) cells->addWidget(suggestionCard(view, card, grid));
    column->addWidget(grid);
    return block;
}

QWidget* yearChart(InsightsView& view, const std::vector<FolderStats::Bucket>& buckets,
                   QWidget* parent) {
    if (buckets.empty())
        return secondaryContentLabel(InsightsContentTexts::kNoDates, InsightFont::body, parent);
    // The columns leave out "unknown", but the caption below is given the full buckets. With 2021,
    // 2022 and "unknown" the chart gets two columns and the caption all three buckets; with
    // "unknown" alone the chart has no columns and still has its caption.
    std::vector<FolderStats::Bucket> years;
    for (const FolderStats::Bucket& bucket : buckets)
        if (bucket.key != "unknown") years.push_back(bucket);
    const InsightsActions actions = insightsActions(view);
    return new ColumnChart(
        std::move(years), view.measure(),
        InsightsContentTexts::yearCaption(buckets, view.yearDate(), ValueFormatter::shared()),
        [actions](const std::string& key) { actions.showYear(key); }, parent);
}

QWidget* lastUsedContent(InsightsView& view, const std::vector<BreakdownRow>& rows,
                         const FolderStats& stats, QWidget* parent) {
    if (rows.empty())
        return secondaryContentLabel(InsightsContentTexts::kNoDates, InsightFont::body, parent);
    auto* content = new QWidget(parent);
    content->setObjectName("lastUsed");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new BreakdownBars(rows, view.measure(), content));
    column->addWidget(
        secondaryContentLabel(QString::fromStdString(InsightsContentTexts::lastUsedCaption(stats)),
                              InsightFont::caption, content));
    return content;
}

QWidget* measureMenu(InsightsView& view, const std::vector<BreakdownRow>& rows,
                     const std::string& key, QWidget* parent) {
    // A null result means no accessory, so callers must test for it before placing the picker.
    if (rows.empty()) return nullptr;
    auto* picker = new IconSegmentedPicker(parent);
    picker->setObjectName(QString::fromStdString("measureMenu." + key));
    picker->setAccessibleName(InsightsContentTexts::kMeasure);
    picker->setToolTip(InsightsContentTexts::kMeasureMenuHelp);
    QFont small = insightFont(picker->font(), InsightFont::caption);
    picker->setFont(small);
    picker->setSegments({{int(InsightsMeasure::bytes), "", InsightsContentTexts::kSize, ""},
                         {int(InsightsMeasure::count), "", InsightsContentTexts::kFiles, ""}});
    // Set before the connection below is made, so that showing the present measure can't be taken
    // for a choice and written back to the view.
    picker->setValue(int(view.sectionMeasure(key)));
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The picker is the connection's context, which ends it with the picker; the guarded pointer
    // covers the other order, a view destroyed while its picker still lives. The segment values
    // are the enum's own numbers, so the cast back gives the measure chosen.
    QPointer<InsightsView> owner(&view);
    QObject::connect(picker, &IconSegmentedPicker::valueChosen, picker, [owner, key](int value) {
        if (owner) owner->setSectionMeasure(InsightsMeasure(value), key);
    });
    return picker;
}

}  // namespace kel::InsightsContents
