/*
 * Adapts Qt's table to very long lists whose rows are selected whole. Keys, menus, double clicks
 * and drags pass to the owner's hooks, and the key, menu and activation hooks may be left unset.
 * moveCursor chooses where Home and End lead and selectionCommand what they select, so a change to
 * one must be matched in the other. The header's separate selection and the quiet change of row
 * height both avoid a walk over every row.
 */
#include "app/table/widgets/GridTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

#include "app/list/TableColumnPlan.h"

namespace kel {

GridTableView::GridTableView(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->setHighlightSections(false);
}

void GridTableView::setSelectionModel(QItemSelectionModel* selectionModel) {
    // Qt's version gives the table's selection model to both headers, so the column header's can
    // be replaced only after this call.
    QTableView::setSelectionModel(selectionModel);
    // The header gets a selection of its own that stays empty.
    QHeaderView* header = horizontalHeader();
    QItemSelectionModel* previous = header->selectionModel();
    if (previous == selectionModel || (previous && previous->model() != model())) {
        // Parented to the header, which is how the check below recognises a selection model made
        // here and deletes no other.
        header->setSelectionModel(new QItemSelectionModel(model(), header));
        if (previous && previous != selectionModel && previous->parent() == header)
            previous->deleteLater();
    }
}

QModelIndex GridTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if ((action != MoveHome && action != MoveEnd) || !model())
        return QTableView::moveCursor(action, modifiers);
    const int rows = model()->rowCount(rootIndex());
    // An invalid index tells the view that there is nowhere to go.
    if (rows == 0) return {};
    // The current column, else the leftmost one on screen: no sideways
    // scroll.
    int column = currentIndex().isValid() ? currentIndex().column() : columnAt(0);
    // columnAt gives -1 when no column lies at the left edge. The first column in visual order is
    // then used, which need not be logical column 0 once columns have been moved.
    if (column < 0) column = horizontalHeader()->logicalIndex(0);
    return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
}

QItemSelectionModel::SelectionFlags GridTableView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    // Qt moves without selecting on Ctrl+Home and Ctrl+End; with rows chosen
    // whole, the row reached is the one selected.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // With Shift held, Qt's own command applies and extends the selection to the row reached.
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            !(key->modifiers() & Qt::ShiftModifier))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(index, event);
}

std::vector<std::pair<int, int>> GridTableView::selectedRowRanges() const {
    return selectedRowRuns(selectionModel());
}

std::pair<int, int> GridTableView::visibleRowRange() const {
    if (!model() || model()->rowCount(rootIndex()) == 0) return {0, 0};
    const int height = viewport()->height();
    if (height <= 0) return {0, 0};
    const int first = rowAt(0);
    if (first < 0) return {0, 0};
    // Gives -1 when the rows end above the bottom edge. Five rows of 22 in a viewport 200 high
    // fill only 110, so the last row, 4, is used and the result is {0, 5}. A row that is partly
    // visible counts as on screen.
    int last = rowAt(height - 1);
    if (last < 0) last = model()->rowCount(rootIndex()) - 1;
    return {first, last + 1};
}

void GridTableView::keyPressEvent(QKeyEvent* event) {
    if (keyHandler && keyHandler(event)) return;
    QTableView::keyPressEvent(event);
}

void GridTableView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos().y());
    // A row already selected is left alone, so a menu opened on one of several chosen rows still
    // finds them all selected.
    if (row >= 0 && selectionModel() && !selectionModel()->isRowSelected(row, rootIndex())) {
        // Right of the last column columnAt gives -1, so column 0 is used to keep the index valid.
        const QModelIndex index = model()->index(row, std::max(columnAt(event->pos().x()), 0));
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Called after the selection has changed, so the hook sees the row that was clicked. It also
    // runs for a click below the last row, which leaves the selection as it was.
    if (rowMenu) rowMenu(event->globalPos());
    event->accept();
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && activate) activate(index.row());
}

void GridTableView::startDrag(Qt::DropActions) {
    dragRows(this, selectedRowRanges(), *this);
}

void GridTableView::applyRowHeight(bool showsThumbnails) {
    const int height = showsThumbnails ? kThumbnailRowHeight : kRowHeight;
    QHeaderView* rows = verticalHeader();
    // Inputs are applied often and the height rarely changes; equal heights skip the relayout.
    if (rows->defaultSectionSize() == height) return;
    {
        // The header reports each of a million rows as resized, and the
        // table then walks them all to repaint; one relayout does the same.
        const QSignalBlocker quiet(rows);
        rows->setDefaultSectionSize(height);
    }
    // With the header's signals blocked the table has not heard of the new heights, so its scroll
    // range and its picture are brought up to date by hand. For 1000 rows going from 22 to 34, the
    // content grows from 22000 to 34000.
    updateGeometries();
    viewport()->update();
}

void GridTableView::applyArtworkWidth(int width) {
    const std::optional<int> section = sectionOfIdentifier(kArtworkColumn);
    if (!section) return;
    QHeaderView* header = horizontalHeader();
    if (header->sectionSize(*section) == width) return;
    // Fixed stops only the user's dragging; resizeSection still takes effect from code.
    header->setSectionResizeMode(*section, QHeaderView::Fixed);
    header->resizeSection(*section, width);
}

}  // namespace kel
