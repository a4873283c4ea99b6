// Keeps the grouped table in step with the open list, as GridCoordinator
// does for the file table: the columns (TableColumnsController; a header
// click sets the list's sort without storing it as the preferred sort),
// the size unit, the thumbnails, the selection and the check boxes.
//
// Inputs are coalesced: schedulePending keeps only the latest and one apply
// runs on the next pass of the event loop. Only a new version or grouping
// rebuilds the groups (GroupedModel); a new layout, sort, size unit or
// thumbnails setting refreshes the rows on screen. A new index puts the
// list's selection back (header rows are never selected); a new grouping
// also scrolls to the first selected row, or the top.
//
// The table's keys, row menu, activation and drag hooks are the same as
// the file table's (GridTableView). setRowActions gives the keys, the row
// menu, the double click and the preview to a RowActions; they act on
// record rows only (rowID() gives none for a header row).
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/layouts/GroupedModel.h"
#include "app/layouts/widgets/GroupedTableView.h"
#include "app/list/ColumnLayout.h"
#include "app/table/PreviewController.h"
#include "app/table/RowActions.h"
#include "app/table/RowTarget.h"
#include "app/table/widgets/RecordTableSync.h"
#include "model/SizeUnit.h"

namespace kel {

class CellPainters;
class ColumnLayoutStore;
class FolderAccess;
class ScopedAccess;
class TableColumnsController;

struct GroupedInputs {
    int64_t version = 0;
    GroupBy groupBy = GroupBy::folder;
    ColumnLayout layout;
    std::vector<QuerySort> sort;
    SizeUnit sizeUnit = SizeUnit::automatic;
    bool thumbnails = false;
};

class GroupedCoordinator : public QObject {
    Q_OBJECT

  public:
    static constexpr size_t kSelectionOnPoolAbove = 20000;

    GroupedCoordinator(ListViewModel& list, ColumnLayoutStore& columns, FolderAccess* folderAccess,
                       RowSource::Reads reads = {}, GroupedModel::Builder builder = {},
                       QObject* parent = nullptr);
    ~GroupedCoordinator() override;

    GroupedTableView* makeTable(QWidget* parent);
    void schedulePending(GroupedInputs inputs);
    void applyPending();
    // Cancels the build and stops the column observers, the folder access
    // and the drag.
    void teardown();

    // Gives the table's row menu, double click and keys to `actions`
    // (which outlives the table or is its owner's child), and its removals
    // and check changes back to the rows on screen.
    void setRowActions(RowActions* actions);
    RowActions* rowActions() const { return rowActions_; }
    // Shows the preview window with the selection, or hides it.
    void togglePreview();
    PreviewController& previewController() { return preview_; }
    // The selected record rows' ids in display order (headers left out).
    std::vector<RowID> selectedIDs() const;
    // Their targets, read through the row actions (none without them).
    void selectedTargets(std::function<void(RowTargets)> done);

    GroupedModel& model() { return *model_; }
    GroupedTableView* table() const { return table_; }
    TableColumnsController& columns() { return *columns_; }
    int applyCount() const { return applyCount_; }
    bool hasPending() const { return pending_.has(); }

    // The row id of a table row (none for headers): the row actions' way
    // from the table's rows to the list's.
    std::optional<RowID> rowID(int row) const { return model_->rowID(row); }

  private:
    void indexApplied(bool groupingChanged);
    void applyWantedSelection(const std::vector<std::pair<int, int>>& ranges, bool scroll);
    void selectionChangedByUser();
    std::vector<RowID> checkTargets(int row) const;
    std::pair<int, int> visibleRows() const;
    QMimeData* beginDrag(std::vector<int>& rows);
    void endDrag();

    ListViewModel& list_;
    ColumnLayoutStore& columnStore_;
    FolderAccess* folderAccess_;
    std::unique_ptr<GroupedModel> model_;
    TableColumnsController* columns_;
    CellPainters* painters_ = nullptr;
    QPointer<GroupedTableView> table_;
    PendingInputs<GroupedInputs> pending_;
    RecordTableLook look_;
    bool applyingSelection_ = false;
    uint64_t mappingSerial_ = 0;
    std::unique_ptr<ScopedAccess> dragAccess_;
    QPointer<RowActions> rowActions_;
    PreviewController preview_;
    RowTargets previewTargets_;
    int applyCount_ = 0;
};

}  // namespace kel
