// Keeps a GridTableView in step with the open list: the rows, the columns
// (through TableColumnsController), the sort indicator, the size unit, the
// thumbnails, the selection and the current row, the check boxes.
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

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/list/ColumnLayout.h"
#include "app/list/ListViewModel.h"
#include "app/table/FileTableModel.h"
#include "app/table/PreviewController.h"
#include "app/table/RowActions.h"
#include "app/table/RowTarget.h"
#include "app/table/widgets/GridTableView.h"
#include "app/table/widgets/RecordTableSync.h"
#include "model/FileQuery.h"
#include "model/SizeUnit.h"
#include "store/views/ViewSpec.h"

namespace kel {

class CellPainters;
class ColumnLayoutStore;
class FolderAccess;
class ScopedAccess;
class TableColumnsController;

struct GridInputs {
    int64_t version = 0;
    ColumnLayout layout;
    std::vector<QuerySort> sort;
    SizeUnit sizeUnit = SizeUnit::automatic;
    bool thumbnails = false;
};

class GridCoordinator : public QObject {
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

    // Selections of more rows than this map between ids and rows on the
    // pool; smaller ones at once.
    static constexpr size_t kSelectionOnPoolAbove = 20000;

    GridCoordinator(ListViewModel& list, ColumnLayoutStore& columns, FolderAccess* folderAccess,
                    RowSource::Reads reads = {}, QObject* parent = nullptr);
    ~GridCoordinator() override;

    // Makes the table (owned by `parent`) and binds it.
    GridTableView* makeTable(QWidget* parent);
    void schedulePending(GridInputs inputs);
    void applyPending();
    // Stops the column observers, the folder access and the drag.
    void teardown();
    // Gives the table's row menu, double click and keys to `actions`
    // (which outlives the table or is its coordinator's child).
    void setRowActions(RowActions* actions);
    RowActions* rowActions() const { return rowActions_; }
    // Shows the preview window with the selection, or hides it.
    void togglePreview();
    PreviewController& previewController() { return preview_; }
    // The selected rows' targets in display order, read on the row
    // actions' pool (none without row actions).
    void selectedTargets(std::function<void(RowTargets)> done);

    FileTableModel& model() { return *model_; }
    GridTableView* table() const { return table_; }
    TableColumnsController& columns() { return *columns_; }
    CellPainters* painters() const { return painters_; }
    int64_t appliedVersion() const { return appliedVersion_; }
    int applyCount() const { return applyCount_; }
    bool hasPending() const { return pending_.has(); }
    // A selection mapping runs on the pool.
    bool isMappingSelection() const { return mappingSerial_ != appliedMappingSerial_; }

  private:
    void applyVersion(int64_t version);
    void selectionChangedByUser();
    void currentChangedByUser(const QModelIndex& current);
    void applyWantedSelection(const std::vector<std::pair<int, int>>& ranges,
                              std::optional<int> currentRow, bool scroll);
    std::vector<RowID> checkTargets(int row) const;
    std::pair<int, int> visibleRows() const;
    QMimeData* beginDrag(std::vector<int>& rows);
    void endDrag();

    ListViewModel& list_;
    ColumnLayoutStore& columnStore_;
    FolderAccess* folderAccess_;
    std::unique_ptr<FileTableModel> model_;
    TableColumnsController* columns_;
    CellPainters* painters_ = nullptr;
    QPointer<GridTableView> table_;
    PendingInputs<GridInputs> pending_;
    RecordTableLook look_;
    int64_t appliedVersion_ = -1;
    std::optional<SpecKey> appliedSpecKey_;
    bool applyingSelection_ = false;
    std::optional<RowID> currentID_;
    uint64_t mappingSerial_ = 0;
    uint64_t appliedMappingSerial_ = 0;
    std::unique_ptr<ScopedAccess> dragAccess_;
    QPointer<RowActions> rowActions_;
    PreviewController preview_;
    RowTargets previewTargets_;
    int applyCount_ = 0;
};

}  // namespace kel
