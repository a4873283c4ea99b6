/*
 * Draws a model's rows as a scrolling grid of cells and handles picking, keyboard movement,
 * rubber-band selection and dragging over it. Cell frames come from `layout_` in content
 * coordinates, where y counts from the top of the whole grid; the scroll bar's value is the one
 * difference between those and viewport coordinates, so it is added to incoming points and taken
 * from outgoing rectangles. The layout has to be prepared for the current width and row count
 * before its frames mean anything, which is why resizes, insertions, removals and resets lead to
 * `updateGeometries`. Painting, hit testing and selection then ask it for a range of candidate
 * items and check each frame.
 */
#include "app/layouts/widgets/GalleryGridView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionRubberBand>

#include <algorithm>
#include <cmath>

namespace kel {

GalleryGridView::GalleryGridView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    // Per-pixel scrolling lets the bar's value serve directly as a content offset in pixels.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

int GalleryGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Prepares the layout unconditionally, whereas `updateGeometries` skips that step when it sees the
// same count and a width that still fits. Use this after a change those two checks cannot notice.
void GalleryGridView::relayout() {
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    layout_.prepare(viewport()->width(), count);
    updateGeometries();
    viewport()->update();
    emit visibleAreaChanged();
}

// Only announces the new font; no cell is measured or moved here.
void GalleryGridView::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange) emit fontChanged();
}

// Rounds outwards to whole pixels before scrolling, so a fractional edge is still covered. A frame
// from y 10.4 to 30.4 becomes 10 to 31, and at offset 100 its top lands on -90.
QRect GalleryGridView::contentRect(const QRectF& frame) const {
    return frame.toAlignedRect().translated(0, -verticalOffset());
}

// A single changed item goes to the base class, which can repaint just that cell; a wider range
// repaints the viewport once.
void GalleryGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    if (topLeft == bottomRight) return QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

// An item scrolled out of view still gets its real rectangle, lying outside the viewport. Only an
// invalid index or a row without a frame gives an empty one.
QRect GalleryGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    const std::optional<QRectF> frame = layout_.itemFrame(index.row());
    return frame ? contentRect(*frame) : QRect();
}

GalleryItemRange GalleryGridView::visibleItems() const {
    const QRectF area(0, verticalOffset(), viewport()->width(), viewport()->height());
    return layout_.itemRange(area);
}

// The one-pixel probe narrows the search, and the frame test then rejects the gaps between cells.
// An invalid result therefore means empty space, which `mousePressEvent` relies on to start a
// band.
QModelIndex GalleryGridView::indexAt(const QPoint& point) const {
    if (!model()) return {};
    const QPointF content(point.x(), point.y() + verticalOffset());
    const GalleryItemRange range = layout_.itemRange(QRectF(content, QSizeF(1, 1)));
    for (int64_t i = range.first; i < range.last; ++i) {
        const std::optional<QRectF> frame = layout_.itemFrame(i);
        if (frame && frame->contains(content)) return model()->index(int(i), 0, rootIndex());
    }
    return {};
}

void GalleryGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const std::optional<QRectF> frame =
        index.isValid() ? layout_.itemFrame(index.row()) : std::nullopt;
    if (!frame) return;
    const int height = viewport()->height();
    const int top = int(frame->top());
    // Rounded up so that the last partial pixel row is brought into view as well. With a 600 pixel
    // viewport at offset 0, an item ending at 850.2 gives 851 and scrolls to 251.
    const int bottom = int(std::ceil(frame->bottom()));
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
        case PositionAtCenter:
            bar->setValue(int(frame->center().y()) - height / 2);
            break;
        case PositionAtTop:
            bar->setValue(top);
            break;
        case PositionAtBottom:
            bar->setValue(bottom - height);
            break;
        // Moves by the least amount needed, and not at all when the item already fits inside the
        // viewport.
        case EnsureVisible:
            if (top < bar->value())
                bar->setValue(top);
            else if (bottom > bar->value() + height)
                bar->setValue(bottom - height);
            break;
    }
}

QModelIndex GalleryGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    if (!model()) return {};
    const int count = model()->rowCount(rootIndex());
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    const int columns = int(std::max<int64_t>(layout_.columns(), 1));
    const double cellHeight = layout_.cellSize().height() + GalleryLayout::kSpacing;
    // Whole rows that fit, at least one, so a page key still moves in a very short view. A 600
    // pixel viewport with 170 pixels per row gives 3, which at 5 columns is a step of 15 items.
    const int pageRows = std::max(1, int(viewport()->height() / std::max(cellHeight, 1.0)));
    int item = current.isValid() ? current.row() : -1;
    // Without a current item, whichever key was pressed lands on the first one.
    if (item < 0) return model()->index(0, 0, rootIndex());
    switch (action) {
        case MoveLeft:
        case MovePrevious:
            item -= 1;
            break;
        case MoveRight:
        case MoveNext:
            item += 1;
            break;
        case MoveUp:
            item -= columns;
            break;
        case MoveDown:
            item += columns;
            break;
        case MovePageUp:
            item -= columns * pageRows;
            break;
        case MovePageDown:
            item += columns * pageRows;
            break;
        case MoveHome:
            item = 0;
            break;
        case MoveEnd:
            item = count - 1;
            break;
    }
    // Overshooting stops at the first or last item instead of keeping the column: with 20 items in
    // 5 columns, moving down from 18 gives 23, then 19.
    item = std::clamp(item, 0, count - 1);
    return model()->index(item, 0, rootIndex());
}

// Turns a viewport rectangle into a selection of the cells it touches. Normalizing first lets a
// band dragged up or left work like one dragged down and right.
void GalleryGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!model() || !selectionModel()) return;
    const QRectF content = QRectF(rect.normalized()).translated(0, verticalOffset());
    const GalleryItemRange range = layout_.itemRange(content);
    QItemSelection selection;
    int runStart = -1;
    int runEnd = -1;
    // Neighbouring hits are merged into one range, so hits on 2, 3, 4, 8 and 9 become 2 to 4 and 8
    // to 9. The last run is still open when the loop ends and is added after it.
    for (int64_t i = range.first; i < range.last; ++i) {
        const std::optional<QRectF> frame = layout_.itemFrame(i);
        if (frame && frame->intersects(content)) {
            if (runStart >= 0 && runEnd == int(i) - 1) {
                runEnd = int(i);
                continue;
            }
            if (runStart >= 0)
                selection.select(model()->index(runStart, 0, rootIndex()),
                                 model()->index(runEnd, 0, rootIndex()));
            runStart = runEnd = int(i);
        }
    }
    if (runStart >= 0)
        selection.select(model()->index(runStart, 0, rootIndex()),
                         model()->index(runEnd, 0, rootIndex()));
    // Runs even when nothing was hit, so a command that clears also takes effect over empty space.
    selectionModel()->select(selection, command);
}

QRegion GalleryGridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const GalleryItemRange visible = visibleItems();
    for (const QItemSelectionRange& range : selection) {
        // Clipping to the visible items keeps the cost down for a huge selection. The selection's
        // bottom row is inclusive while the layout's `last` is exclusive, hence the minus one
        // below.
        const int first = std::max<int>(range.top(), int(visible.first));
        const int last = std::min<int>(range.bottom(), int(visible.last) - 1);
        for (int i = first; i <= last; ++i)
            if (std::optional<QRectF> frame = layout_.itemFrame(i)) region += contentRect(*frame);
    }
    return region;
}

std::vector<std::pair<int, int>> GalleryGridView::selectedItemRanges() const {
    return selectedRowRuns(selectionModel());
}

void GalleryGridView::updateItem(int item) {
    if (std::optional<QRectF> frame = layout_.itemFrame(item))
        viewport()->update(contentRect(*frame));
}

void GalleryGridView::updateGeometries() {
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    // Preparing again only on a change keeps repeated calls cheap.
    if (layout_.count() != count || layout_.invalidatesFor(viewport()->width()))
        layout_.prepare(viewport()->width(), count);
    const int content = int(std::ceil(layout_.contentSize().height()));
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(std::max(1, int(layout_.cellSize().height() / 4)));
    bar->setPageStep(viewport()->height());
    // The furthest offset puts the content's end at the viewport's bottom: 1000 pixels of content
    // in a 600 pixel view scroll up to 400, and shorter content does not scroll.
    bar->setRange(0, std::max(0, content - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void GalleryGridView::scrollContentsBy(int dx, int dy) {
    QAbstractItemView::scrollContentsBy(dx, dy);
    emit visibleAreaChanged();
}

void GalleryGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // Has to be read before `updateGeometries`, which may prepare the layout for the new width and
    // so lose the answer. A change of height alone moves no cell but still alters which items are
    // visible, so the signal goes out either way.
    const bool widthChanged = layout_.invalidatesFor(viewport()->width());
    updateGeometries();
    if (widthChanged) viewport()->update();
    emit visibleAreaChanged();
}

void GalleryGridView::paintEvent(QPaintEvent* event) {
    if (!model() || !itemDelegate()) return;
    QPainter painter(viewport());
    const QRectF area = QRectF(event->rect()).translated(0, verticalOffset());
    const GalleryItemRange range = layout_.itemRange(area);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    for (int64_t i = range.first; i < range.last; ++i) {
        const std::optional<QRectF> frame = layout_.itemFrame(i);
        if (!frame) continue;
        const QModelIndex index = model()->index(int(i), 0, rootIndex());
        // Each cell starts from a fresh copy, so one item's rectangle and state flags do not carry
        // over to the next.
        QStyleOptionViewItem item = option;
        item.rect = contentRect(*frame);
        if (!item.rect.intersects(event->rect())) continue;
        item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (selectionModel() && selectionModel()->isSelected(index))
            item.state |= QStyle::State_Selected;
        if (index == current && hasFocus()) item.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, item, index);
    }
    // Painted after the cells so that the band lies on top of them.
    if (banding_ && state() == DragSelectingState) {
        QStyleOptionRubberBand band;
        band.initFrom(viewport());
        band.shape = QRubberBand::Rectangle;
        band.opaque = false;
        // The origin is stored in content coordinates and the end in viewport ones, so only the
        // origin is shifted here.
        band.rect = QRect(bandOrigin_ - QPoint(0, verticalOffset()), bandEnd_).normalized();
        style()->drawControl(QStyle::CE_RubberBand, &band, &painter, viewport());
    }
}

// The handler sees each key first, and returning true keeps it from the base class's navigation.
void GalleryGridView::keyPressEvent(QKeyEvent* event) {
    if (keyHandler && keyHandler(event)) return;
    QAbstractItemView::keyPressEvent(event);
}

// Opening the menu on an unselected item selects that item alone, while on a selected one the
// whole selection stays, so the menu can act on all of it. Over empty space this handler leaves
// the selection as it is and still calls `rowMenu`.
void GalleryGridView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && selectionModel() && !selectionModel()->isSelected(index))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (rowMenu) rowMenu(event->globalPos());
    event->accept();
}

void GalleryGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QAbstractItemView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && activate) activate(index.row());
}

void GalleryGridView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    banding_ = event->button() == Qt::LeftButton && !indexAt(point).isValid();
    // Keeping the origin in content coordinates ties it to the grid during scrolling: a press at y
    // 100 with offset 50 stores 150, and at offset 250 it is drawn at -100.
    bandOrigin_ = point + QPoint(0, verticalOffset());
    bandEnd_ = point;
    QAbstractItemView::mousePressEvent(event);
}

void GalleryGridView::mouseMoveEvent(QMouseEvent* event) {
    QAbstractItemView::mouseMoveEvent(event);
    if (banding_) {
        bandEnd_ = event->position().toPoint();
        // The whole viewport is repainted because the band's old outline must go as well as the
        // new one appear.
        viewport()->update();
    }
}

// Clearing the flag and repainting removes the band left from the last move.
void GalleryGridView::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractItemView::mouseReleaseEvent(event);
    if (banding_) {
        banding_ = false;
        viewport()->update();
    }
}

// Replaces the base class's drag with one built from runs of selected rows; the offered actions
// are not consulted.
void GalleryGridView::startDrag(Qt::DropActions) {
    dragRows(this, selectedItemRanges(), *this);
}

// The model already counts the new rows at this point, so the layout can follow at once.
void GalleryGridView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    viewport()->update();
}

void GalleryGridView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The count falls once the removal ends; geometry follows then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Passing `this` as the context object means the queued call is dropped if the view is
            // destroyed first.
            updateGeometries();
            viewport()->update();
        },
        Qt::QueuedConnection);
}

// A reset can change the row count without any insert or remove notice, so the geometry is checked
// again here.
void GalleryGridView::reset() {
    QAbstractItemView::reset();
    updateGeometries();
}

}  // namespace kel
