// What the coordinators of the tables over the open list's records do
// alike (the file table's GridCoordinator and the grouped layout's
// GroupedCoordinator): the table bound to its model, the columns
// controller and the cell painters; the look its inputs give it; the row
// menu, double click, keys and preview given to the row actions; the
// selection carried into the preview and back from the list; the check
// boxes; drags with scoped access; and the tear-down.
//
// A subclass makes its model and table, calls bindTable, and says which
// list row a table row shows (rowIDAt) and how the selection's targets are
// read (selectedTargets, selectedRows). Its own probes and extra hooks come after.
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/list/ColumnLayout.h"
#include "app/list/ListViewModel.h"
#include "app/table/PreviewController.h"
#include "app/table/RowActions.h"
#include "app/table/widgets/PreviewPanel.h"
#include "app/table/widgets/RecordTableSync.h"
#include "model/FileQuery.h"
#include "model/SizeUnit.h"
#include "usecases/RowTarget.h"

class QItemSelectionModel;
class QMimeData;
class QString;

namespace kel {

class CellPainters;
class ColumnLayoutStore;
class FolderAccess;
class GridTableView;
class Preferences;
class RecordTableModel;
class ScopedAccess;
class TableColumnsController;

// The inputs that give a record table its look: the columns, the sort
// indicator, the size unit and the thumbnails.
struct RecordTableLookInputs {
    ColumnLayout layout;
    std::vector<QuerySort> sort;
    SizeUnit sizeUnit = SizeUnit::automatic;
    bool thumbnails = false;

    // As the column layouts, the list and the preferences have them now.
    static RecordTableLookInputs current(const ColumnLayoutStore& columns,
                                         const ListViewModel& list, const Preferences& preferences);
};

class RecordTableCoordinator : public QObject {
    Q_OBJECT

  public:
    // Selections of more rows than this map between ids and rows on the
    // pool; smaller ones at once.
    static constexpr size_t kSelectionOnPoolAbove = 20000;

    ~RecordTableCoordinator() override;

    // Gives the table's row menu, double click and keys to `actions`
    // (which outlives the table or is its owner's child).
    void setRowActions(RowActions* actions);
    RowActions* rowActions() const { return rowActions_; }
    // Shows the preview window with the selection, or hides it.
    void togglePreview();
    PreviewController& previewController() { return preview_; }
    // The selected rows' targets in display order (none without row
    // actions).
    virtual void selectedTargets(std::function<void(RowTargets)> done) = 0;
    // The selected rows held slim, in display order, for the jobs over
    // them (none without row actions).
    virtual void selectedRows(RowActions::RowsDone done) = 0;

    TableColumnsController& columns() { return *columns_; }
    CellPainters* painters() const { return painters_; }
    int applyCount() const { return applyCount_; }

  protected:
    // `previewSlot`: the table's place among the layouts that serve the
    // preview panel.
    RecordTableCoordinator(ListViewModel& list, ColumnLayoutStore& columns,
                           FolderAccess* folderAccess,
                           PreviewPanelHooks::Layout PreviewPanelHooks::*previewSlot,
                           QObject* parent);

    virtual RecordTableModel& records() = 0;
    // The list row a table row shows; none for other rows.
    virtual std::optional<RowID> rowIDAt(int row) const = 0;
    // What a subclass adds once the row actions are given (before the
    // view's hooks are made).
    virtual void rowActionsGiven(RowActions&) {}

    // Binds `table`, which shows records() already, to the columns
    // controller and `painters` (made for it): the record table's set-up,
    // the header, the painters' columns, thumbnails, rows on screen, check
    // targets, scrolling, the user's selection and drags.
    void bindTable(GridTableView& table, CellPainters* painters, const QString& accessibleName);
    // Stops the preview's control, the column observers and the drag's
    // access.
    void teardownTable();
    // Counts an apply and gives the table the look of `inputs`; whether
    // the rows on screen show differently now.
    bool applyLook(const RecordTableLookInputs& inputs);
    // Selects exactly `ranges` without reaching the list, lets `setCurrent`
    // move the current row, and scrolls to the first range when `scroll`.
    void applySelection(const TableRowRanges& ranges, bool scroll,
                        const std::function<void(QItemSelectionModel&)>& setCurrent);
    // The table's selection changed (bound by bindTable).
    virtual void selectionChangedByUser() = 0;
    // Whether the change came from the user (not while a selection is
    // applied); if so, a preview shown for this table follows it.
    bool userChangedSelection();
    std::pair<int, int> visibleRows() const;

    ListViewModel& list_;
    ColumnLayoutStore& columnStore_;
    FolderAccess* folderAccess_;
    TableColumnsController* columns_;
    CellPainters* painters_ = nullptr;
    QPointer<GridTableView> table_;
    bool applyingSelection_ = false;
    uint64_t mappingSerial_ = 0;

  private:
    std::vector<RowID> checkTargets(int row);
    QMimeData* beginDrag(std::vector<int>& rows);
    void endDrag();

    PreviewPanelHooks::Layout PreviewPanelHooks::*previewSlot_;
    RecordTableLook look_;
    std::unique_ptr<ScopedAccess> dragAccess_;
    QPointer<RowActions> rowActions_;
    PreviewController preview_;
    RowTargets previewTargets_;
    int applyCount_ = 0;
};

}  // namespace kel
