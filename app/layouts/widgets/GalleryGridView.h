// The gallery's grid: an item view that places its items with a
// GalleryLayout (equal cells filling the width, a caption strip under each
// square picture), so geometry costs nothing per item and a million items
// scroll like ten. Its keys, context menu, double click and drags go to
// hooks its owner sets, the same hooks the file table offers:
//
// - A key the key handler takes goes no further; others move the
//   selection (arrows, Home/End, Page Up/Down) as in any item view.
// - A right click on an item outside the selection selects it alone first;
//   a right click inside it keeps the selection; then the menu hook gets
//   the position.
// - A double click on an item goes to the activation hook; on empty space
//   nothing happens.
// - A drag offers only the copy action: the drag hooks hear its start
//   (with the dragged items) and its end.
//
// Dragging over empty space selects with a rubber band; items in the band
// take the selected look at once.
//
// Threading: main thread.
#pragma once

#include <QAbstractItemView>

#include <utility>
#include <vector>

#include "app/layouts/GalleryLayout.h"
#include "app/table/widgets/RowViewCallbacks.h"

class QMimeData;

namespace kel {

// The hooks (RowViewCallbacks) speak of rows; here a row is an item.
class GalleryGridView : public QAbstractItemView, public RowViewCallbacks {
    Q_OBJECT
  public:
    explicit GalleryGridView(QWidget* parent = nullptr);

    GalleryLayout& galleryLayout() { return layout_; }
    const GalleryLayout& galleryLayout() const { return layout_; }
    // Prepares the layout for the viewport's width and the item count and
    // repaints; call after the side or caption height changed.
    void relayout();

    // The items on screen (half-open).
    GalleryItemRange visibleItems() const;
    // The current selection as ascending ranges [first, last].
    std::vector<std::pair<int, int>> selectedItemRanges() const;
    // Redraws one item.
    void updateItem(int item);

    QRect visualRect(const QModelIndex& index) const override;
    // A change of many items repaints the viewport: the base class would
    // unite the rectangles of every changed item, a pass over a million
    // items when the rows are loaded again.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

  signals:
    // The visible area moved or changed size.
    void visibleAreaChanged();
    // The view's font changed (the desktop's default font, say): the
    // caption lines, and so the cells, are to be measured again.
    void fontChanged();

  protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;

  private:
    QRect contentRect(const QRectF& frame) const;

    GalleryLayout layout_;
    QPoint bandOrigin_;  // in content coordinates
    QPoint bandEnd_;
    bool banding_ = false;
};

}  // namespace kel
