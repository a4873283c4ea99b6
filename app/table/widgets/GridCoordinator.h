// Keeps a GridTableView in step with the open list: the rows, the columns
// (through TableColumnsController), the sort indicator, the size unit, the
// thumbnails, the selection and the current row, the check boxes. What it
// shares with the grouped table's coordinator is RecordTableCoordinator's.
//
// Inputs are coalesced: schedulePending keeps only the latest and one
// apply runs on the next pass of the event loop. A new version moves the
// new ids into the model (row count changed at the end, the rows on screen
// refreshed; never a reset), then puts the selection and current row back
// by id. The scroll position stays for a new version of the same view;
// when the view changed (SpecKey: scope, filter, search, sort, folders
// first, folder rows) the table goes to the first selected row, or the top.
//
// Mapping a big selection between row ids and rows (Ctrl+A on a million
// rows) runs on the pool with the ids of the applied version and is
// applied only while that version and that selection are still current.
//
// Threading: main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/list/ColumnLayout.h"
#include "app/table/FileTableModel.h"
#include "app/table/widgets/GridTableView.h"
#include "app/table/widgets/RecordTableCoordinator.h"
#include "model/FileQuery.h"
#include "model/SizeUnit.h"
#include "store/views/ViewSpec.h"

namespace kel {

struct GridInputs : RecordTableLookInputs {
    int64_t version = 0;
};

class GridCoordinator : public RecordTableCoordinator {
    Q_OBJECT

  public:
    // What the view shows, apart from the rows' order within it.
    struct SpecKey {
        std::optional<FolderID> scope;
        std::optional<QueryFilter> filter;
        std::optional<std::string> search;
        std::vector<QuerySort> sort;
        bool foldersFirst = false;
        bool folders = true;
        bool operator==(const SpecKey&) const = default;
        static SpecKey of(const ViewSpec& spec);
    };

    GridCoordinator(ListViewModel& list, ColumnLayoutStore& columns, FolderAccess* folderAccess,
                    RowSource::Reads reads = {}, QObject* parent = nullptr);
    ~GridCoordinator() override;

    // Makes the table (owned by `parent`) and binds it.
    GridTableView* makeTable(QWidget* parent);
    void schedulePending(GridInputs inputs);
    void applyPending();
    // Stops the column observers, the folder access and the drag.
    void teardown();
    // Read on the row actions' pool.
    void selectedTargets(std::function<void(RowTargets)> done) override;
    void selectedRows(RowActions::RowsDone done) override;

    FileTableModel& model() { return *model_; }
    GridTableView* table() const { return table_; }
    int64_t appliedVersion() const { return appliedVersion_; }
    bool hasPending() const { return pending_.has(); }
    // A selection mapping runs on the pool.
    bool isMappingSelection() const { return mappingSerial_ != appliedMappingSerial_; }

  private:
    RecordTableModel& records() override { return *model_; }
    std::optional<RowID> rowIDAt(int row) const override;
    void selectionChangedByUser() override;
    void applyVersion(int64_t version);
    void currentChangedByUser(const QModelIndex& current);
    void applyWantedSelection(const std::vector<std::pair<int, int>>& ranges,
                              std::optional<int> currentRow, bool scroll);

    std::unique_ptr<FileTableModel> model_;
    PendingInputs<GridInputs> pending_;
    int64_t appliedVersion_ = -1;
    std::optional<SpecKey> appliedSpecKey_;
    std::optional<RowID> currentID_;
    uint64_t appliedMappingSerial_ = 0;
};

}  // namespace kel
