// What the coordinators of the tables over the open list's records share
// (the file table's GridCoordinator and the grouped layout's): inputs
// coalesced to one apply per turn of the event loop, the look the inputs
// give the table (size unit, columns, thumbnails), and the selection
// carried between the table's rows and the list's ids.
//
// Threading: main thread; the id mapping of a big selection runs on the
// list's pool with copies.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/list/ColumnLayout.h"
#include "app/list/ListViewModel.h"
#include "model/FileQuery.h"
#include "model/SizeUnit.h"

class QMimeData;

namespace kel {

class CellPainters;
class FolderAccess;
class GridTableView;
class RecordTableModel;
class ScopedAccess;
class TableColumnsController;

using TableRowRanges = std::vector<std::pair<int, int>>;

// Keeps only the newest inputs: the first given since the last take()
// queues `apply` on the next turn of the event loop, later ones replace it.
template <class Inputs>
class PendingInputs {
  public:
    void schedule(QObject* context, Inputs inputs, std::function<void()> apply) {
        const bool waiting = pending_.has_value();
        pending_ = std::move(inputs);
        if (!waiting) QMetaObject::invokeMethod(context, std::move(apply), Qt::QueuedConnection);
    }
    std::optional<Inputs> take() {
        std::optional<Inputs> inputs = std::move(pending_);
        pending_.reset();
        return inputs;
    }
    bool has() const { return pending_.has_value(); }

  private:
    std::optional<Inputs> pending_;
};

// Gives a record table the look of its inputs: the size unit (the shared
// formatter's), the columns and sort indicator, and with thumbnails the
// artwork column's width and the rows' height.
class RecordTableLook {
  public:
    // Whether the rows on screen show differently now (another size unit,
    // other columns, thumbnails turned on or off).
    bool apply(GridTableView& table, RecordTableModel& model, TableColumnsController& columns,
               CellPainters& painters, const ColumnLayout& layout,
               const std::vector<QuerySort>& sort, SizeUnit sizeUnit, bool thumbnails);

  private:
    std::optional<SizeUnit> appliedSizeUnit_;
};

// Sets up `table` the way both record tables show: whole rows selected,
// several at once, no editing, per-pixel scrolling, no grid, single-line
// cells, drags that copy, the rows' own header hidden and fixed.
void setUpRecordTable(GridTableView& table, const QString& accessibleName);

// Selects exactly the whole rows of `ranges` (nothing when they are
// selected already), without the table's selection signals reaching the
// list: the caller holds its own guard.
void selectTableRows(GridTableView& table, const TableRowRanges& ranges);
// Scrolls to the first row of `ranges`, or to the top when there are none.
void scrollToFirstRange(GridTableView& table, const TableRowRanges& ranges);

// The rows a click on the check box of `row` changes: the selected record
// rows when `row` is selected, else its own.
std::vector<RowID> tableCheckTargets(const GridTableView& table, const RecordTableModel& model,
                                     int row);

// Hands the table's selected rows to the list as ids: at once for up to
// `poolAbove` rows, else mapped on the list's pool (`idsOf` gets copies
// and must be safe there) and handed over only while `isCurrent` holds.
// The list's selected folders are cleared. `owner` bounds the mapping's
// life; `handed` runs just before the list gets them (also when the list
// is gone).
void handSelectionToList(QObject* owner, ListViewModel& list, TableRowRanges ranges,
                         size_t poolAbove,
                         std::function<ListViewModel::RowSet(const TableRowRanges&)> idsOf,
                         std::function<bool()> isCurrent, std::function<void()> handed = {});

// Starts a drag of the cached records of `rows`: the file URIs, the row
// ids (RowDrag) and, with `folderAccess`, scoped access to the files kept
// in `access` until the drag ends. Nothing when no row is read yet.
QMimeData* beginRecordDrag(RecordTableModel& model, ListID list, FolderAccess* folderAccess,
                           std::unique_ptr<ScopedAccess>& access, const std::vector<int>& rows);
// Ends the drag: the access stops and RowDrag is cleared.
void endRecordDrag(std::unique_ptr<ScopedAccess>& access);

}  // namespace kel
