// The history section of the Insights layout: for a finished scan of a
// tracked folder, how the folder changed since its previous finished scan
// and how it grew across its scans.
//
// It shows nothing (and isApplicable() is false) unless the open list is a
// finished scan of a tracked folder. Otherwise an InsightPanel titled
// "Since last scan" (a previous finished scan exists) or "Folder history",
// with "Show Changes" in the title row while there is a previous scan, and
// in its column:
// - with a previous scan, "Compared with the scan of …, … earlier." and the
//   tiles, in columns at least 150 wide and 10 apart: "Items", "Size", then
//   "Comparing the files…" while the scan history model compares the pair,
//   nothing when that failed, or "Added", "Removed", "Changed" and "Moved"
//   (a "Show" link on each tile with changes);
// - without one, the first-scan sentence and "Scan Again" (enabled while
//   the folder can be scanned again from this list);
// - from two finished scans on, the growth chart, 4 below; a click on a
//   scan compares it with the viewed one;
// - while the list shows less than the whole folder (a filter, a search or
//   a folder scope), "For the whole folder, not just what is shown now."
//
// The panel keeps no state: it follows the application model, the list and
// the scan history model, and asks the model for the pair when it comes on
// screen and whenever the previous scan changes.
//
// Threading: main thread. The application model and the list must outlive
// the panel.
#pragma once

#include <QWidget>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/history/InsightsMeasure.h"
#include "store/diff/DiffResult.h"
#include "store/types/ChangeType.h"
#include "store/types/StoreTypes.h"

class QLabel;
class QPushButton;

namespace kel {

class AdaptiveGridLayout;
class AppModel;
class GrowthChart;
class InsightPanel;
class ListViewModel;
class ScanHistoryModel;
class StatTile;

class ScanHistoryPanel : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kTileColumn = 150;
    static constexpr int kTileGap = 10;
    // The kinds of change with a tile, in order.
    static constexpr std::array<ChangeType, 4> kTileTypes{ChangeType::added, ChangeType::removed,
                                                          ChangeType::modified, ChangeType::moved};

    // `history` null: ScanHistoryModel::shared().
    ScanHistoryPanel(AppModel& app, ListViewModel& list, InsightsMeasure measure,
                     QWidget* parent = nullptr, ScanHistoryModel* history = nullptr);

    void setMeasure(InsightsMeasure measure);
    InsightsMeasure measure() const { return measure_; }

    // The open list is a finished scan of a tracked folder: the panel has
    // something to show.
    bool isApplicable() const { return applicable_; }

    // What the panel reads, worked out anew each time.
    std::optional<KelvaneInfo> current() const;
    // The finished scans of the current list's folder, oldest first.
    std::vector<KelvaneInfo> scans() const;
    std::optional<KelvaneInfo> previous() const;

    // The actions.
    void loadComparison();
    void showChanges();
    void showChangeType(ChangeType type);
    void scanAgain(TrackedFolderID folder);
    void selectScan(const KelvaneInfo& scan);

    // Parts, for tests and the layout.
    InsightPanel* insightPanel() const { return panel_; }
    QPushButton* showChangesButton() const { return showChanges_; }
    QLabel* summaryText() const { return summary_; }
    QWidget* tileGrid() const { return grid_; }
    // The tiles the grid shows, in order.
    std::vector<QWidget*> shownTiles() const;
    StatTile* changeTile(ChangeType type) const;
    QWidget* comparingRow() const { return comparing_; }
    QWidget* firstScanRow() const { return firstScan_; }
    QPushButton* scanAgainButton() const { return scanAgain_; }
    GrowthChart* chart() const { return chart_; }
    QLabel* wholeFolderNote() const { return note_; }

  signals:
    void applicableChanged(bool applicable);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();
    void refreshTiles(const KelvaneInfo& current, const KelvaneInfo& previous);
    // Shows these tiles in the grid, in order, and hides the others.
    void showTiles(const std::vector<QWidget*>& tiles);
    // Logs what the panel shows when that changed: "Since last scan of 15
    // against 12: items 3 to 4, bytes 17 to 30; Added 1, Removed 0, …".
    void logShown(const KelvaneInfo& current, const std::optional<KelvaneInfo>& previous);
    // Opens the changes screen, saying so in the log.
    void openChanges(ListID base, ListID target, DiffResultPtr result, std::set<ChangeType> types);

    AppModel& app_;
    ListViewModel& list_;
    ScanHistoryModel& history_;
    InsightsMeasure measure_;
    bool applicable_ = false;
    std::optional<ListID> loadedPrevious_;
    std::string lastLogged_;

    InsightPanel* panel_;
    QPushButton* showChanges_;
    QWidget* summaryBlock_;
    QLabel* summary_;
    QWidget* grid_;
    AdaptiveGridLayout* tileLayout_;
    StatTile* items_;
    StatTile* size_;
    QWidget* comparing_;
    std::array<StatTile*, 4> changeTiles_{};
    QWidget* firstScan_;
    QPushButton* scanAgain_;
    GrowthChart* chart_;
    QLabel* note_;
};

}  // namespace kel
