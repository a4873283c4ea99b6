/*
 * Binds a QTreeView to a TreeModel and to callbacks its owner sets. setTreeModel comes first,
 * since branch expansion and selectRows need the stored model pointer. A key, or a Shift press on
 * a folder's arrow, is tried against the hook or the model's expandBranch before QTreeView sees
 * it. Expansion and selection calls are moved to column 0, because Qt keeps a tree's children and
 * expanded state on the first column.
 */
#include "app/layouts/widgets/TreeOutlineView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

#include "app/list/TableColumnPlan.h"

namespace kel {

TreeOutlineView::TreeOutlineView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("treeOutline"));
    setAccessibleName(QStringLiteral("Folders and files"));
    setUniformRowHeights(true);
    setIndentation(kIndentation);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setAnimated(false);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setHighlightSections(false);
}

void TreeOutlineView::setTreeModel(TreeModel* model) {
    model_ = model;
    setModel(model);
    model->setHost(this);
    // Puts the arrows and indentation on the name column by logical index, so they follow it when
    // the user drags the header sections around.
    if (const std::optional<int> name = sectionOfIdentifier("name")) setTreePosition(*name);
    // However the view expands a folder (keys, arrow, restore), its
    // children are read then.
    connect(this, &QTreeView::expanded, model, [model](const QModelIndex& index) {
        if (model->canFetchMore(index)) model->fetchMore(index);
    });
}

QModelIndexList TreeOutlineView::selectedRowsInOrder() const {
    QModelIndexList rows = selectedRows();
    // The selection model lists rows by selection range, not by screen position. Tops are viewport
    // coordinates, so a row scrolled off above at -44 still sorts before one at 0.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return visualRect(a).top() < visualRect(b).top();
    });
    return rows;
}

bool TreeOutlineView::isExpanded(const QModelIndex& index) const {
    return QTreeView::isExpanded(index.siblingAtColumn(0));
}

void TreeOutlineView::expand(const QModelIndex& index) {
    QTreeView::expand(index.siblingAtColumn(0));
}

QModelIndexList TreeOutlineView::selectedRows() const {
    // A view has no selection model until a model is set, hence the empty list.
    return selectionModel() ? selectionModel()->selectedRows(0) : QModelIndexList{};
}

void TreeOutlineView::selectRows(const QModelIndexList& rows) {
    if (!selectionModel() || !model_) return;
    QItemSelection wanted;
    const int last = model_->columnCount() - 1;
    for (const QModelIndex& row : rows)
        wanted.select(row.siblingAtColumn(0), row.siblingAtColumn(last));
    // An equal selection is left alone. The comparison goes range by range: three rows make three
    // ranges here, so one dragged range over the same rows counts as different and is selected
    // again.
    if (wanted == selectionModel()->selection()) return;
    selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
}

void TreeOutlineView::reveal(const QModelIndex& index) {
    if (!selectionModel()) return;
    selectionModel()->setCurrentIndex(
        index.siblingAtColumn(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // QTreeView's scrollTo opens collapsed parents as well. A tree position of -1 means the tree
    // follows the first visual column, and column 0 stands in for it.
    scrollTo(index.siblingAtColumn(treePosition() < 0 ? 0 : treePosition()));
    setFocus(Qt::OtherFocusReason);
}

void TreeOutlineView::refreshShownRows() {
    viewport()->update();
}

void TreeOutlineView::keyPressEvent(QKeyEvent* event) {
    if (keyHandler && keyHandler(event)) return;
    if (event->key() == Qt::Key_Asterisk) {
        // Without a current row the key is still accepted, so it does not reach QTreeView's own
        // recursive expansion.
        if (model_ && currentIndex().isValid()) model_->expandBranch(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TreeOutlineView::mousePressEvent(QMouseEvent* event) {
    // Shift+click on an arrow expands the whole subtree in Qt; here the
    // branch expansion does, within its budget.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (model_ && index.isValid() && (event->modifiers() & Qt::ShiftModifier) &&
        event->button() == Qt::LeftButton && !isExpanded(index) &&
        model_->hasChildren(index.siblingAtColumn(0))) {
        const QRect cell = visualRect(index.siblingAtColumn(treePosition()));
        const int x = event->position().toPoint().x();
        // With the cell's left at 100 and an indentation of 14, x = 113 expands the branch and x =
        // 114 goes on to Qt, which extends the selection.
        if (index.column() == treePosition() && x < cell.left() + indentation()) {
            model_->expandBranch(index.siblingAtColumn(0));
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void TreeOutlineView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    // A click inside the selection leaves it whole, so the menu can act on several rows.
    if (index.isValid() && selectionModel() &&
        !selectionModel()->isRowSelected(index.row(), index.parent()))
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (rowMenu) rowMenu(event->globalPos());
    event->accept();
}

void TreeOutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first and the index is looked up afterwards, so it reflects whatever
    // that handler changed.
    QTreeView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && activate) activate(index.siblingAtColumn(0));
}

void TreeOutlineView::startDrag(Qt::DropActions) {
    if (!beginDrag) return;
    QMimeData* data = beginDrag(selectedRowsInOrder());
    if (!data) {
        // endDrag also runs when beginDrag gives no data, so a called beginDrag is matched by an
        // endDrag.
        if (endDrag) endDrag();
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec returns when the drag is over; the QDrag owns the data from setMimeData on.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (endDrag) endDrag();
}

}  // namespace kel
