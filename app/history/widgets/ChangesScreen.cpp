/*
 * Shows a comparison of two scans as a stack of pages: busy, failed, or results with notices,
 * cards, a table or tree, and a status line. Control runs through two methods. updateState picks
 * the page and rebuilds the notices and cards from a new result, then ends in updateResults, which
 * refreshes the cards' contents and picks the area beneath them. The comparison's signals lead to
 * one or the other, by whether the result or only what is shown of it changed. The comparison is
 * held weakly, so handlers that use it test it first.
 */
#include "app/history/widgets/ChangesScreen.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/export/widgets/ExportProgressView.h"
#include "app/history/ChangesScreenTexts.h"
#include "app/history/ChangesTableModel.h"
#include "app/history/ChangesTreeModel.h"
#include "app/history/widgets/ChangeBadgeCell.h"
#include "app/history/widgets/ChangeCell.h"
#include "app/history/widgets/ChangesMenu.h"
#include "app/history/widgets/ChangesTreeView.h"
#include "app/model/LocaleNumber.h"
#include "app/table/widgets/CellDrawing.h"
#include "app/table/widgets/FileIcons.h"
#include "app/table/widgets/IconCell.h"
#include "app/table/widgets/Thumbnails.h"
#include "app/values/ValueFormatter.h"

namespace kel {

namespace {

QString qtext(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The layout holds a stretch, the heading, the text and another stretch, in that order. The
// constructor reaches the heading as item 1 and the text as item 2, so an item added before them
// breaks those casts. A null `description` is allowed when the caller does not need the label.
QWidget* placeholder(const QString& title, QLabel** description, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    auto* heading = new QLabel(title, page);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = new QLabel(page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(text);
    column->addStretch();
    if (description) *description = text;
    return page;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// The icon column: a removed item's icon at its row's opacity over the
// row's own background.
class ChangeIconCell : public IconCell {
  public:
    explicit ChangeIconCell(QObject* parent)
        : IconCell(FileIcons::shared(), Thumbnails::shared(), parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Painted before the opacity is lowered, so the row's background keeps its full strength
        // behind a faded icon.
        drawCellBackground(painter, opt);
        painter->save();
        const QVariant opacity = index.data(ChangeOpacityRole);
        // Multiplied into the painter's present opacity rather than replacing it: 0.5 on a painter
        // already at 0.8 gives 0.4. The restore below keeps it from reaching the next cell.
        if (opacity.isValid()) painter->setOpacity(painter->opacity() * opacity.toDouble());
        IconCell::paint(painter, option, index);
        painter->restore();
    }
};

// These values are page numbers in states_, so they must follow the order in which the constructor
// adds the pages.
enum ScreenState { computingState, failedState, resultsState };
// Page numbers in area_. The first three pages exist from the start; treeArea stays without a page
// until updateResults first needs the tree.
enum Area { noChangesArea, noResultsArea, tableArea, treeArea };

}  // namespace

ChangesScreen::ChangesScreen(AppModel& app, ComparisonModel& comparison, SizeUnit unit,
                             Desktop& desktop, QWidget* parent)
    : QWidget(parent), app_(app), comparison_(&comparison), unit_(unit), desktop_(desktop) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    states_ = new QStackedWidget(this);
    column->addWidget(states_);

    // Computing.
    auto* computingPage = new QWidget(states_);
    auto* computingColumn = new QVBoxLayout(computingPage);
    computingColumn->addStretch();
    auto* spinner = new QProgressBar(computingPage);
    // Equal minimum and maximum make the bar a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    computingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* comparing = new QLabel(QStringLiteral("Comparing\u2026"), computingPage);
    comparing->setAlignment(Qt::AlignCenter);
    computingColumn->addWidget(comparing);
    computingColumn->addStretch();
    states_->addWidget(computingPage);

    // Failed.
    states_->addWidget(
        placeholder(QStringLiteral("These scans can't be compared"), &errorText_, states_));

    // Results.
    auto* resultsPage = new QWidget(states_);
    auto* resultsColumn = new QVBoxLayout(resultsPage);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    notices_ = new QWidget(resultsPage);
    noticeRows_ = new QVBoxLayout(notices_);
    noticeRows_->setContentsMargins(12, 6, 12, 6);
    noticeRows_->setSpacing(4);
    resultsColumn->addWidget(notices_);
    cardRow_ = new QHBoxLayout;
    cardRow_->setContentsMargins(12, 8, 12, 8);
    cardRow_->setSpacing(8);
    resultsColumn->addLayout(cardRow_);
    resultsColumn->addWidget(divider(resultsPage));
    area_ = new QStackedWidget(resultsPage);
    area_->setObjectName("changesArea");
    area_->addWidget(placeholder(QStringLiteral("No changes"), nullptr, area_));
    // Item 2 is the description label, after the stretch and the heading. Its text never changes,
    // so no pointer to it is kept.
    static_cast<QLabel*>(area_->widget(0)->layout()->itemAt(2)->widget())
        ->setText(QStringLiteral("Both scans list the same files, with the same sizes and dates."));
    QLabel* noResultsText = nullptr;
    area_->addWidget(placeholder(QString(), &noResultsText, area_));
    // Item 1 is the heading, kept because updateResults writes the search text into it.
    noResults_ = static_cast<QLabel*>(area_->widget(1)->layout()->itemAt(1)->widget());
    noResultsText->setText(QStringLiteral("Check the spelling or try a new search."));
    table_ = new QTableView(area_);
    table_->setAccessibleName(QStringLiteral("Changes"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->horizontalHeader()->setSectionsMovable(true);
    table_->horizontalHeader()->setHighlightSections(false);
    // The delegate for the text columns; the icon and badge columns get their own below, which
    // take precedence over this one.
    table_->setItemDelegate(new ChangeCell(table_));
    tableModel_ = new ChangesTableModel(comparison, table_);
    // Creates the table's selection model, so it has to come before the connection to
    // selectionModel() further down, which another setModel would leave on the old one.
    table_->setModel(tableModel_);
    connect(tableModel_, &ChangesTableModel::versionApplied, table_, &QTableView::scrollToTop);
    // Columns arrive only when the model applies a scheduled update, so their widths and delegates
    // are set as they are inserted. This connection must therefore exist before the first
    // scheduleUpdate at the end of the constructor.
    connect(tableModel_, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int c = first; c <= last; ++c) {
                    const std::string& id = tableModel_->identifiers()[size_t(c)];
                    // The width comes from the model by a header role, so the view needs no table
                    // of widths.
                    table_->setColumnWidth(
                        c, tableModel_
                               ->headerData(c, Qt::Horizontal, ChangesTableModel::ColumnWidthRole)
                               .toInt());
                    if (id == "artwork")
                        table_->setItemDelegateForColumn(c, new ChangeIconCell(table_));
                    if (ChangesTableModel::columnKind(id) == ChangesTableModel::ColumnKind::change)
                        table_->setItemDelegateForColumn(c, new ChangeBadgeCell(table_));
                }
            });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, &ChangesScreen::showTableMenu);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The table's row number serves as the change's index. Showing is deferred, as this view
        // is still handling the double click.
        if (comparison_ && index.isValid()) showChangeLater(*comparison_, index.row());
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!comparison_) return;
        std::vector<int64_t> rows;
        // selectedRows gives one index for each fully selected row, so a row is passed on once
        // however many columns it has.
        for (const QModelIndex& index : table_->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // The selection is stored before it is followed, since followSelection takes no rows of
        // its own.
        comparison_->setSelection(std::move(rows));
        comparison_->followSelection();
    });
    area_->addWidget(table_);
    resultsColumn->addWidget(area_, 1);
    resultsColumn->addWidget(divider(resultsPage));
    auto* status = new QHBoxLayout;
    status->setContentsMargins(12, 5, 12, 5);
    status->setSpacing(12);
    counts_ = new QLabel(resultsPage);
    counts_->setForegroundRole(QPalette::PlaceholderText);
    // The label's width hint is ignored, so a long count cannot force the window wider; the
    // stretch gives it the room the progress view leaves.
    counts_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->addWidget(counts_, 1);
    status->addWidget(new ExportProgressView(app.exports(), resultsPage));
    resultsColumn->addLayout(status);
    states_->addWidget(resultsPage);

    // These change which page is right or what the notices say, so they rebuild from the top.
    for (auto signal : {&ComparisonModel::resultChanged, &ComparisonModel::errorTextChanged,
                        &ComparisonModel::volumeWithoutUUIDRootChanged})
        connect(&comparison, signal, this, &ChangesScreen::updateState);
    // These only alter what is shown of the same result, so the cards are refreshed in place and
    // not rebuilt.
    for (auto signal : {&ComparisonModel::versionChanged, &ComparisonModel::isFilteringChanged,
                        &ComparisonModel::shownTypesChanged, &ComparisonModel::layoutChanged})
        connect(&comparison, signal, this, &ChangesScreen::updateResults);
    connect(&app.columns(), &ColumnLayoutStore::currentLayoutChanged, this,
            [this] { tableModel_->scheduleUpdate(app_.columns().currentLayout(), unit_); });
    // "Show sizes in" changed in Settings: the table and the tree show the
    // sizes in the new unit at once, as the list's layouts do.
    connect(&app, &AppModel::displaySettingsChanged, this, [this] {
        unit_ = ValueFormatter::sizeUnitSetting(app_.preferences());
        tableModel_->scheduleUpdate(app_.columns().currentLayout(), unit_);
        // There is no tree until it has first been shown; updateResults gives a new one the
        // current unit.
        if (tree_) tree_->scheduleUpdate(unit_);
    });
    // Comes after the columnsInserted connection, so that the first columns get their widths and
    // delegates. updateState follows because the comparison may already have a result or an error,
    // for which no further signal would come.
    tableModel_->scheduleUpdate(app.columns().currentLayout(), unit_);
    updateState();
}

void ChangesScreen::showTableMenu(const QPoint& at) {
    if (!comparison_) return;
    std::vector<int64_t> rows;
    // The click's position is in viewport coordinates, which is what indexAt expects and why the
    // viewport maps it to the screen below.
    for (const QModelIndex& index :
         changesMenuRows(table_->indexAt(at), table_->selectionModel()->selectedRows()))
        rows.push_back(index.row());
    QMenu menu(table_);
    fillChangesMenu(menu, *comparison_, desktop_, rows);
    // exec returns only when the menu closes, and the menu lives on this stack frame. An action
    // that ended the comparison at once could destroy the table under it, which is why showing a
    // change is queued.
    if (!menu.isEmpty()) menu.exec(table_->viewport()->mapToGlobal(at));
}

void ChangesScreen::updateState() {
    if (!comparison_) return;
    // The error is tested before the result, so a failed comparison shows its message whether or
    // not a result is present.
    if (!comparison_->errorText().empty()) {
        errorText_->setText(qtext(comparison_->errorText()));
        states_->setCurrentIndex(failedState);
        return;
    }
    if (!comparison_->result()) {
        states_->setCurrentIndex(computingState);
        return;
    }
    states_->setCurrentIndex(resultsState);
    const DiffSummary& summary = comparison_->result()->summary;
    // takeAt hands over the layout item but not the label it manages, so both are deleted. Taking
    // item 0 each time empties the layout without an index that shifts.
    while (QLayoutItem* item = noticeRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& notice :
         changesNotices(summary, comparison_->volumeWithoutUUIDRoot())) {
        auto* label = new QLabel(QStringLiteral("\u26A0 ") + qtext(notice), notices_);
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::PlaceholderText);
        noticeRows_->addWidget(label);
    }
    // Hidden when empty, so the notices' margins leave no blank band above the cards.
    notices_->setVisible(noticeRows_->count() > 0);
    // Deleting a button also takes it out of cardRow_. The list is cleared right after, before
    // anything can read the dead pointers.
    for (QPushButton* card : cards_) delete card;
    cards_.clear();
    for (const ChangeCard& card : changeCards(summary)) {
        auto* button = new QPushButton(this);
        button->setCheckable(true);
        button->setFlat(true);
        button->setToolTip(qtext(card.help));
        button->setAccessibleDescription(QStringLiteral("Shows only these changes"));
        // The type and title are stored on the button, as the card is gone after this loop and
        // updateResults must write the text again whenever the totals or filter are refreshed.
        button->setProperty("changeType", int(card.type));
        button->setProperty("cardTitle", qtext(card.title));
        button->setMinimumHeight(56);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Copied out because `card` refers to an element of a temporary list, while the click
        // handler lives as long as the button.
        const ChangeType type = card.type;
        connect(button, &QPushButton::clicked, this, [this, type] {
            if (comparison_) comparison_->toggleType(type);
        });
        cardRow_->addWidget(button);
        cards_.push_back(button);
    }
    // The new buttons have no text, check state or style yet; this call supplies them and picks
    // the area.
    updateResults();
}

void ChangesScreen::updateResults() {
    // Signals can arrive while the comparison is still computing; without a result there are no
    // totals to show.
    if (!comparison_ || !comparison_->result()) return;
    const DiffSummary& summary = comparison_->result()->summary;
    const std::set<ChangeType>& shown = comparison_->shownTypes();
    for (QPushButton* button : cards_) {
        const auto type = ChangeType(button->property("changeType").toInt());
        const ChangeTotals totals = summary.totalsFor(type);
        const bool isShown = shown.count(type) > 0;
        // Rebuilt from the button's properties for the accessible label, with an empty help text.
        ChangeCard card{type, button->property("cardTitle").toString().toStdString(), {}};
        button->setText(button->property("cardTitle").toString() + QStringLiteral("\n") +
                        qtext(localeGroupedNumber(totals.count)) + QStringLiteral("\n") +
                        qtext(changeCardDetail(type, totals)));
        // A click has already flipped the button by itself; this sets it back to what the
        // comparison says. setChecked does not emit clicked, so it does not toggle the type again.
        button->setChecked(isShown);
        // A card with no changes is disabled unless it is the filter in force, which the user must
        // still be able to switch off.
        button->setEnabled(totals.count > 0 || isShown);
        button->setAccessibleName(qtext(changeCardAccessibleLabel(card, totals)) +
                                  (isShown ? QStringLiteral(", Shown alone") : QString()));
        // Both styles have a border of the same width, transparent when the card is not chosen, so
        // the contents do not shift as it is toggled.
        button->setStyleSheet(
            isShown
                ? QStringLiteral("QPushButton{text-align:left;padding:6px 10px;border-radius:8px;"
                                 "border:1.5px solid palette(highlight);"
                                 "background:rgba(48,140,198,46);}")
                : QStringLiteral("QPushButton{text-align:left;padding:6px 10px;border-radius:8px;"
                                 "border:1.5px solid transparent;"
                                 "background:rgba(128,128,128,13);}"));
    }
    // The summary counts the whole result, so this page means that the scans match, not that a
    // filter hides everything.
    if (summary.changedCount() == 0) {
        area_->setCurrentIndex(noChangesArea);
    } else if (comparison_->entryCount() == 0 && !comparison_->isFiltering() &&
               comparison_->version() > 0) {
        // Reached only with the filter at rest and a version above 0. Until then an empty list
        // falls through to the table or tree, so the message does not flash up before the first
        // rows are ready.
        noResults_->setText(QStringLiteral("No Results for \u201C") + qtext(comparison_->search()) +
                            QStringLiteral("\u201D"));
        area_->setCurrentIndex(noResultsArea);
    } else if (comparison_->layout() == ComparisonModel::Layout::tree) {
        // Created on the first switch to the tree and kept from then on. At that point area_ holds
        // three pages, so the insertion gives the tree page number 3, which is treeArea.
        if (!tree_) {
            tree_ = new ChangesTreeView(*comparison_, desktop_, area_);
            area_->insertWidget(treeArea, tree_);
            tree_->scheduleUpdate(unit_);
        }
        // Set on each pass that shows the tree, as the check below turns the model off whenever
        // another area is in front.
        tree_->model()->setActive(true);
        area_->setCurrentIndex(treeArea);
    } else {
        area_->setCurrentIndex(tableArea);
    }
    // The tree is built only while it shows.
    if (tree_ && area_->currentIndex() != treeArea) tree_->model()->setActive(false);
    // Runs for every area, so the status line keeps up with the filter even when no row is left.
    counts_->setText(qtext(changesCountText(summary, comparison_->entryCount())));
}

}  // namespace kel
