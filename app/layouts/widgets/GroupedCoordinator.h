// Keeps the grouped table in step with the open list, as GridCoordinator
// does for the file table (what the two share is RecordTableCoordinator's):
// the columns (TableColumnsController; a header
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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/layouts/GroupedModel.h"
#include "app/layouts/widgets/GroupedTableView.h"
#include "app/list/ColumnLayout.h"
#include "app/table/widgets/RecordTableCoordinator.h"
#include "model/SizeUnit.h"

namespace kel {

struct GroupedInputs : RecordTableLookInputs {
    int64_t version = 0;
    GroupBy groupBy = GroupBy::folder;
};

class GroupedCoordinator : public RecordTableCoordinator {
    Q_OBJECT

  public:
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

    // The selected record rows' ids in display order (headers left out).
    std::vector<RowID> selectedIDs() const;
    // Their targets, read through the row actions (none without them).
    void selectedTargets(std::function<void(RowTargets)> done) override;
    void selectedRows(RowActions::RowsDone done) override;

    GroupedModel& model() { return *model_; }
    GroupedTableView* table() const { return static_cast<GroupedTableView*>(table_.data()); }
    bool hasPending() const { return pending_.has(); }

    // The row id of a table row (none for headers): the row actions' way
    // from the table's rows to the list's.
    std::optional<RowID> rowID(int row) const { return model_->rowID(row); }

  private:
    RecordTableModel& records() override { return *model_; }
    std::optional<RowID> rowIDAt(int row) const override { return model_->rowID(row); }
    // Removals and check changes go back to the rows on screen.
    void rowActionsGiven(RowActions& actions) override;
    void selectionChangedByUser() override;
    void indexApplied(bool groupingChanged);
    void applyWantedSelection(const std::vector<std::pair<int, int>>& ranges, bool scroll);

    std::unique_ptr<GroupedModel> model_;
    PendingInputs<GroupedInputs> pending_;
};

}  // namespace kel
