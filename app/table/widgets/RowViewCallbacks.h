// What the views of the open list's rows offer their owner, whatever they
// draw (the file table's GridTableView, the gallery's GalleryGridView): the
// row actions' hooks (RowViewHooks.h makes them) and the drag's, and the
// two things the views do alike with them: read the selection as runs of
// rows and drag the selected rows.
//
// Threading: main thread.
#pragma once

#include <QKeyEvent>
#include <QPoint>

#include <functional>
#include <utility>
#include <vector>

class QItemSelectionModel;
class QMimeData;
class QWidget;

namespace kel {

// Keys and the right click act on the selected rows, a double click opens
// one row.
struct RowViewHooks {
    std::function<bool(QKeyEvent* event)> keyHandler;
    std::function<void(const QPoint& globalPosition)> rowMenu;
    std::function<void(int row)> activate;
};

// The row actions' hooks and the drag's.
struct RowViewCallbacks : RowViewHooks {
    // The rows to drag (ascending) and the mime data to offer; none stops
    // the drag.
    std::function<QMimeData*(std::vector<int>& rows)> beginDrag;
    std::function<void()> endDrag;
};

// The rows of `selection` as ascending runs [first, last]; ranges of
// several columns of one row, which overlap, merge. None without a
// selection model.
std::vector<std::pair<int, int>> selectedRowRuns(const QItemSelectionModel* selection);

// Drags the rows of `runs` from `source`, offering only the copy action:
// `callbacks.beginDrag` gets the rows and gives the data (none: no drag),
// `callbacks.endDrag` runs once it ends either way. Nothing without
// beginDrag.
void dragRows(QWidget* source, const std::vector<std::pair<int, int>>& runs,
              const RowViewCallbacks& callbacks);

}  // namespace kel
