/*
 * Shows how the viewed scan differs from the one before it, or a prompt to scan again when there
 * is none, with a growth chart of the folder's finished scans. Signals from the app, the list and
 * the comparison model lead to refresh(), which reads the state anew and updates the widgets built
 * once in the constructor. The file comparison is requested through loadComparison() while the
 * panel is on screen, and the model's statesChanged brings its outcome back through refresh(). The
 * buttons and chart clicks that show changes end in openChanges(), which hands on a finished
 * comparison where one is held.
 */
#include "app/history/widgets/ScanHistoryPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/history/ScanHistoryModel.h"
#include "app/history/ScanHistoryTexts.h"
#include "app/history/widgets/GrowthChart.h"
#include "app/history/widgets/InsightPanel.h"
#include "app/history/widgets/InsightStyle.h"
#include "app/history/widgets/ProgressSpinner.h"
#include "app/history/widgets/StatTile.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/window/SidebarTexts.h"
#include "app/window/widgets/AdaptiveGridLayout.h"
#include "platform/Log.h"

namespace kel {

namespace {

constexpr int kSummaryGap = 10;
constexpr int kComparingGap = 8;
constexpr int kFirstScanGap = 10;
constexpr int kChartPadding = 4;

constexpr const char* kFirstScanText =
    "This is the folder\u2019s first scan. Scan it again later to see what was added, removed "
    "or changed, and how the folder grows.";

// A label in the secondary colour of whatever palette it is given.
class SecondaryLabel : public QLabel {
  public:
    SecondaryLabel(const QString& text, InsightFont style, QWidget* parent)
        : QLabel(text, parent), style_(style) {
        setTextFormat(Qt::PlainText);
        follow();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) follow();
    }

  private:
    // Starts from the parent's font, not the label's own, which is already scaled: from 13 points
    // a callout is 12, and a second pass over that would give about 11.1. setFont() and
    // setPalette() send change events back into changeEvent(), and the flag stops those from
    // starting another round.
    void follow() {
        if (following_) return;
        following_ = true;
        setFont(insightFont(parentWidget() ? parentWidget()->font() : font(), style_));
        // Only the text colour is the label's own: the rest still comes
        // from the parent, whose changes reach the label.
        QPalette own;
        own.setColor(QPalette::WindowText,
                     insightSecondaryColor(parentWidget() ? parentWidget()->palette() : palette()));
        setPalette(own);
        following_ = false;
    }

    InsightFont style_;
    bool following_ = false;
};

QLabel* secondaryLabel(const QString& text, InsightFont style, QWidget* parent) {
    return new SecondaryLabel(text, style, parent);
}

// The row of a comparison still running: a small spinner and the text.
QWidget* makeComparingRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("comparingRow");
    // The row takes a cell in the tiles' grid while a comparison runs, so it gets at least a
    // tile's height.
    row->setMinimumHeight(StatTile::kMinimumHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kComparingGap);
    line->addWidget(new ProgressSpinner(ProgressSpinner::kSmall, row), 0, Qt::AlignVCenter);
    line->addWidget(secondaryLabel("Comparing the files\u2026", InsightFont::callout, row), 0,
                    Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

}  // namespace

// A null `history` selects the shared model. The app, the list and the model are held by reference
// and must outlive the panel.
ScanHistoryPanel::ScanHistoryPanel(AppModel& app, ListViewModel& list, InsightsMeasure measure,
                                   QWidget* parent, ScanHistoryModel* history)
    : QWidget(parent),
      app_(app),
      list_(list),
      history_(history ? *history : ScanHistoryModel::shared()),
      measure_(measure) {
    setObjectName("scanHistoryPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Made without a parent, like `content` below: the InsightPanel created further down takes
    // both.
    showChanges_ = new QPushButton("Show Changes");
    showChanges_->setObjectName("showChangesButton");
    showChanges_->setToolTip("Every file added, removed, changed or moved since the scan before");
    connect(showChanges_, &QPushButton::clicked, this, [this] { showChanges(); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The comparison's summary and its tiles.
    summaryBlock_ = new QWidget(content);
    auto* summaryColumn = new QVBoxLayout(summaryBlock_);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(kSummaryGap);
    summary_ = secondaryLabel({}, InsightFont::callout, summaryBlock_);
    summary_->setObjectName("comparedWithText");
    summary_->setWordWrap(true);
    summaryColumn->addWidget(summary_);
    // The grid's height follows its width (the tiles wrap to more rows
    // when narrow), which the layouts above ask of it as they place it.
    grid_ = new QWidget(summaryBlock_);
    grid_->setObjectName("historyTiles");
    tileLayout_ = new AdaptiveGridLayout(kTileColumn, kTileGap, grid_);
    tileLayout_->setRowsFilled(true);
    items_ = new StatTile({"Items", {}, "doc.on.doc", {}, {}}, grid_);
    items_->setObjectName("itemsTile");
    size_ = new StatTile({"Size", {}, "internaldrive", {}, {}}, grid_);
    size_->setObjectName("sizeTile");
    comparing_ = makeComparingRow(grid_);
    // From here on changeTiles_[i] belongs to kTileTypes[i]; changeTile(), refreshTiles() and
    // logShown() rely on the shared index.
    for (size_t i = 0; i < kTileTypes.size(); ++i) {
        changeTiles_[i] = new StatTile({}, grid_);
        changeTiles_[i]->setObjectName(
            QString("changeTile-%1").arg(QString::fromUtf8(rawValue(kTileTypes[i]).data())));
    }
    // Each refresh shows the tiles it needs.
    for (QWidget* tile : grid_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) tile->hide();
    summaryColumn->addWidget(grid_);
    column->addWidget(summaryBlock_);

    // The first scan's sentence and Scan Again.
    firstScan_ = new QWidget(content);
    firstScan_->setObjectName("firstScanRow");
    auto* firstRow = new QHBoxLayout(firstScan_);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(kFirstScanGap);
    auto* firstText = secondaryLabel(kFirstScanText, InsightFont::callout, firstScan_);
    firstText->setWordWrap(true);
    firstRow->addWidget(firstText, 1, Qt::AlignVCenter);
    scanAgain_ = new QPushButton("Scan Again", firstScan_);
    scanAgain_->setObjectName("scanAgainButton");
    // The scan is looked up at the click, not captured, so the button acts on whatever the list
    // shows by then.
    connect(scanAgain_, &QPushButton::clicked, this, [this] {
        if (const auto scan = current(); scan && scan->trackedFolderID)
            scanAgain(*scan->trackedFolderID);
    });
    firstRow->addWidget(scanAgain_, 0, Qt::AlignVCenter);
    column->addWidget(firstScan_);

    column->addSpacing(kChartPadding);
    chart_ = new GrowthChart(content);
    chart_->model().setSelect([this](const KelvaneInfo& scan) { selectScan(scan); });
    column->addWidget(chart_);

    note_ = secondaryLabel("For the whole folder, not just what is shown now.",
                           InsightFont::caption, content);
    note_->setObjectName("wholeFolderNote");
    column->addWidget(note_);

    panel_ = new InsightPanel("Folder history", showChanges_, content, this);
    outer->addWidget(panel_);

    // One handler serves all these signals, because refresh() depends on none of them having come
    // first. The filter, search text and scope are read just to decide whether the whole-folder
    // note is shown.
    const auto follow = [this] { refresh(); };
    connect(&app_, &AppModel::listsChanged, this, follow);
    connect(&app_, &AppModel::foldersChanged, this, follow);
    connect(&app_, &AppModel::changeNoticesChanged, this, follow);
    connect(&app_, &AppModel::activeScanChanged, this, follow);
    connect(&list_, &ListViewModel::infoChanged, this, follow);
    connect(&list_, &ListViewModel::filterChanged, this, follow);
    connect(&list_, &ListViewModel::searchTextChanged, this, follow);
    connect(&list_, &ListViewModel::scopeChanged, this, follow);
    connect(&history_, &ScanHistoryModel::statesChanged, this, follow);
    // Comes last because it touches the widgets made above. The panel isn't visible yet, so no
    // comparison starts here; showEvent() requests the first one.
    refresh();
}

// The value is stored as well as passed on, since refresh() gives measure_ to the chart again.
void ScanHistoryPanel::setMeasure(InsightsMeasure measure) {
    measure_ = measure;
    chart_->model().setMeasure(measure);
}

// Asks the list on each call instead of keeping a copy, so click handlers work with the scan
// viewed now. Empty while the list has no info.
std::optional<KelvaneInfo> ScanHistoryPanel::current() const {
    return list_.info();
}

// The finished scans of the viewed scan's folder, in the reverse of the order folderScans() gives.
// Empty without a viewed scan or a tracked folder, which makes refresh() hide the panel.
std::vector<KelvaneInfo> ScanHistoryPanel::scans() const {
    const auto scan = current();
    if (!scan || !scan->trackedFolderID) return {};
    std::vector<KelvaneInfo> finished;
    for (const KelvaneInfo& info : app_.folderScans(*scan->trackedFolderID))
        if (info.state == KelvaneInfo::State::finished) finished.push_back(info);
    std::reverse(finished.begin(), finished.end());
    return finished;
}

std::optional<KelvaneInfo> ScanHistoryPanel::previous() const {
    const auto scan = current();
    if (!scan) return std::nullopt;
    return app_.previousScan(scan->id);
}

// Null for a type that has no tile.
StatTile* ScanHistoryPanel::changeTile(ChangeType type) const {
    for (size_t i = 0; i < kTileTypes.size(); ++i)
        if (kTileTypes[i] == type) return changeTiles_[i];
    return nullptr;
}

// The panel applies only if the viewed scan is itself among its folder's finished scans. A list
// without a tracked folder, or a scan in another state, fails that test, and the content is then
// left as it was behind the hidden panel.
void ScanHistoryPanel::refresh() {
    const auto scan = current();
    const std::vector<KelvaneInfo> finished = scans();
    const bool applicable =
        scan && std::any_of(finished.begin(), finished.end(),
                            [&](const KelvaneInfo& info) { return info.id == scan->id; });
    panel_->setVisible(applicable);
    // Sent on a change only, not on each refresh. Listeners run before the texts and tiles below
    // are brought up to date, so they should rely on the flag and not on the content.
    if (applicable != applicable_) {
        applicable_ = applicable;
        emit applicableChanged(applicable);
    }
    if (!applicable) return;

    const auto before = previous();
    panel_->setTitle(before ? "Since last scan" : "Folder history");
    showChanges_->setVisible(before.has_value());
    summaryBlock_->setVisible(before.has_value());
    firstScan_->setVisible(!before);
    if (before) {
        summary_->setText(QString::fromStdString(
            comparedWithText(*before, *scan, TimePoint::now(), Calendar::current())));
        refreshTiles(*scan, *before);
    } else {
        scanAgain_->setVisible(scan->trackedFolderID.has_value());
        scanAgain_->setEnabled(app_.canRescan(scan->id));
    }

    // Growth needs two points, so a folder with a single finished scan shows no chart.
    chart_->setVisible(finished.size() >= 2);
    chart_->model().setMeasure(measure_);
    chart_->model().setScans(finished, scan->id);
    note_->setVisible(list_.filter().has_value() || !list_.searchText().empty() ||
                      list_.scope().has_value());

    // Has to follow the blocks above: the line is put together from the button's state and the
    // tiles' content they have just set.
    logShown(*scan, before);

    // A new previous scan (or none) is compared at once while on screen.
    const std::optional<ListID> previousID =
        before ? std::optional<ListID>(before->id) : std::nullopt;
    // If scan 4 was compared with 5 and the app now names 3 as the scan before 5, the ids differ
    // and the pair 3 and 5 is loaded. While hidden, nothing is requested; showEvent() catches up.
    if (isVisible() && previousID != loadedPrevious_) loadComparison();
}

// Items and Size come from the two scans' own totals and can be shown at once; the tiles per
// change type need the file comparison. Differences are current minus previous, so 1000 rows
// before and 1200 now pass on 200.
void ScanHistoryPanel::refreshTiles(const KelvaneInfo& current, const KelvaneInfo& previous) {
    items_->setContent({"Items", countChangeText(current.rowCount - previous.rowCount),
                        "doc.on.doc", itemsDetailText(previous, current), std::nullopt});
    size_->setContent({"Size", signedByteDeltaText(current.totalBytes - previous.totalBytes),
                       "internaldrive", sizeDetailText(previous, current), std::nullopt});
    std::vector<QWidget*> tiles{items_, size_};
    const auto state = history_.state(previous.id, current.id);
    // No state counts as still comparing, so the spinner row also stands in before the comparison
    // has been requested. A failed comparison matches neither branch and leaves just Items and
    // Size.
    if (!state || std::holds_alternative<ScanHistoryModel::Computing>(*state)) {
        tiles.push_back(comparing_);
    } else if (const DiffResultPtr* done = std::get_if<DiffResultPtr>(&*state); done && *done) {
        for (size_t i = 0; i < kTileTypes.size(); ++i) {
            const ChangeType type = kTileTypes[i];
            const ChangeTotals totals = (*done)->summary.totalsFor(type);
            StatTile::Content content{
                std::string(changeTileTitle(type)), localeGroupedNumber(totals.count),
                std::string(changeTileSymbol(type)), std::nullopt, std::nullopt};
            // A type without files keeps its tile, showing a count of zero, but gets no size text
            // and no Show button, as there would be nothing to open.
            if (totals.count != 0) {
                content.detail = changeTypeSizeText(type, totals.bytes, totals.delta);
                content.action = StatTile::Action{"Show", [this, type] { showChangeType(type); }};
            }
            changeTiles_[i]->setContent(std::move(content));
            tiles.push_back(changeTiles_[i]);
        }
    }
    showTiles(tiles);
}

void ScanHistoryPanel::showTiles(const std::vector<QWidget*>& tiles) {
    // Refreshes are frequent and often want the same tiles in the same order; returning here
    // spares the grid a new layout. Contents were already set by refreshTiles().
    if (shownTiles() == tiles) return;
    while (QLayoutItem* item = tileLayout_->takeAt(0)) delete item;
    // Taking an item out of the layout leaves its widget a visible child of the grid at its old
    // place, so the tiles no longer wanted have to be hidden one by one.
    std::vector<QWidget*> all{items_, size_, comparing_};
    all.insert(all.end(), changeTiles_.begin(), changeTiles_.end());
    for (QWidget* tile : all)
        if (std::find(tiles.begin(), tiles.end(), tile) == tiles.end()) tile->hide();
    for (QWidget* tile : tiles) {
        tileLayout_->addWidget(tile);
        tile->show();
    }
}

// Reads the layout, not the widgets' visibility, so the answer also holds while the panel is off
// screen and isVisible() would be false for each tile.
std::vector<QWidget*> ScanHistoryPanel::shownTiles() const {
    std::vector<QWidget*> shown;
    for (int i = 0; i < tileLayout_->count(); ++i)
        shown.push_back(tileLayout_->itemAt(i)->widget());
    return shown;
}

void ScanHistoryPanel::logShown(const KelvaneInfo& current,
                                const std::optional<KelvaneInfo>& previous) {
    std::string line;
    if (!previous) {
        line = "Folder history of " + std::to_string(current.id.rawValue) + ": Scan Again " +
               (scanAgain_->isEnabled() ? "enabled" : "disabled");
    } else {
        line = "Since last scan of " + std::to_string(current.id.rawValue) + " against " +
               std::to_string(previous->id.rawValue) + ": items " +
               std::to_string(previous->rowCount) + " to " + std::to_string(current.rowCount) +
               ", bytes " + std::to_string(previous->totalBytes) + " to " +
               std::to_string(current.totalBytes) + "; ";
        const auto state = history_.state(previous->id, current.id);
        if (!state || std::holds_alternative<ScanHistoryModel::Computing>(*state)) {
            line += "comparing";
        } else if (std::holds_alternative<ScanHistoryModel::Failed>(*state)) {
            line += "no comparison";
        } else {
            for (size_t i = 0; i < kTileTypes.size(); ++i)
                line += (i ? ", " : "") + changeTiles_[i]->content().title + " " +
                        changeTiles_[i]->content().value;
        }
    }
    // Many signals lead here without changing anything shown, so a line equal to the last one is
    // dropped.
    if (line == lastLogged_) return;
    lastLogged_ = line;
    log::info("history", line);
}

// Requests what refresh() held back while the panel was hidden.
void ScanHistoryPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadComparison();
}

void ScanHistoryPanel::loadComparison() {
    const auto scan = current();
    const auto before = previous();
    // Recorded before the request: if load() reports a state at once, refresh() runs inside this
    // call, finds the ids equal and does not load a second time.
    loadedPrevious_ = before ? std::optional<ListID>(before->id) : std::nullopt;
    if (!scan || !before || !applicable_) return;
    history_.load(before->id, scan->id, app_);
}

void ScanHistoryPanel::showChanges() {
    const auto scan = current();
    const auto before = previous();
    if (!scan || !before) return;
    // Passes the result the model has for this pair, if there is one; the changes are opened
    // either way, so the button also works while the comparison is running.
    openChanges(before->id, scan->id, history_.result(before->id, scan->id), {});
}

void ScanHistoryPanel::showChangeType(ChangeType type) {
    const auto scan = current();
    const auto before = previous();
    if (!scan || !before) return;
    openChanges(before->id, scan->id, history_.result(before->id, scan->id), {type});
}

void ScanHistoryPanel::scanAgain(TrackedFolderID folder) {
    app_.scanFolderAgain(folder);
}

// The older scan becomes the base whichever of the two was clicked. Viewing 5 March, a click on 1
// March compares 1 to 5 March, and a click on 9 March compares 5 to 9 March. With equal dates the
// clicked scan is the target; a click on the viewed scan does nothing.
void ScanHistoryPanel::selectScan(const KelvaneInfo& scan) {
    const auto viewed = current();
    if (!viewed || scan.id == viewed->id) return;
    const bool clickedIsOlder = scanDate(scan) < scanDate(*viewed);
    const KelvaneInfo& base = clickedIsOlder ? scan : *viewed;
    const KelvaneInfo& target = clickedIsOlder ? *viewed : scan;
    // Only the pair the model holds (the target against its previous scan)
    // can hand on its result.
    DiffResultPtr result;
    // With scans 1, 2 and 3 and the third viewed, a click on 2 passes this test if 2 is the scan
    // before 3. A click on 1 fails it, and `result` stays null.
    if (const auto before = app_.previousScan(target.id); before && before->id == base.id)
        result = history_.result(base.id, target.id);
    openChanges(base.id, target.id, result, {});
}

void ScanHistoryPanel::openChanges(ListID base, ListID target, DiffResultPtr result,
                                   std::set<ChangeType> types) {
    // Two types give the log a suffix such as " (a, b)"; an empty set adds nothing.
    std::string kinds;
    for (ChangeType type : types)
        kinds += (kinds.empty() ? " (" : ", ") + std::string(rawValue(type));
    if (!kinds.empty()) kinds += ")";
    log::info("history", "Opening the changes of " + ScanHistoryModel::pairKey(base, target) +
                             kinds + (result ? " with the panel's comparison" : ""));
    // `result` and `types` are moved only here, after the log line has read them.
    app_.openComparison(base, target, std::move(result), std::move(types));
}

}  // namespace kel
