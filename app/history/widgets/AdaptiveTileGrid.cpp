#include "app/history/widgets/AdaptiveTileGrid.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace kel {

AdaptiveTileGrid::AdaptiveTileGrid(int minimumColumn, int gap, QWidget* parent)
    : QWidget(parent), minimumColumn_(minimumColumn), gap_(gap) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AdaptiveTileGrid::setTiles(std::vector<QWidget*> tiles) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (std::find(tiles.begin(), tiles.end(), child) == tiles.end()) child->hide();
    tiles_ = std::move(tiles);
    for (QWidget* tile : tiles_) {
        tile->setParent(this);
        tile->show();
    }
    relayout();
}

void AdaptiveTileGrid::relayout() {
    // Nested layouts don't pass a height for a width on reliably: the grid
    // asks for the height of its present width instead, which takes one
    // more pass of the layout after a resize.
    const int height = arrange(width(), true);
    if (height == minimumHeight()) return;
    setMinimumHeight(height);
    // Asked while the layouts above are placing their widgets, the new
    // height would be lost: they learn it once they are done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            updateGeometry();
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (w->layout()) w->layout()->invalidate();
        },
        Qt::QueuedConnection);
}

int AdaptiveTileGrid::columnsFor(int width) const {
    return std::max(1, (width + gap_) / (minimumColumn_ + gap_));
}

int AdaptiveTileGrid::arrange(int width, bool place) const {
    if (tiles_.empty()) return 0;
    const int columns = columnsFor(width);
    const int column = std::max(0, (width - gap_ * (columns - 1)) / columns);
    int y = 0;
    for (size_t first = 0; first < tiles_.size(); first += size_t(columns)) {
        const size_t end = std::min(tiles_.size(), first + size_t(columns));
        int rowHeight = 0;
        for (size_t i = first; i < end; ++i) {
            const QWidget* tile = tiles_[i];
            const int h = tile->hasHeightForWidth() ? tile->heightForWidth(column)
                                                    : tile->sizeHint().height();
            rowHeight = std::max({rowHeight, h, tile->minimumSizeHint().height()});
        }
        if (place)
            for (size_t i = first; i < end; ++i)
                tiles_[i]->setGeometry(int(i - first) * (column + gap_), y, column, rowHeight);
        y += rowHeight + gap_;
    }
    return y - gap_;
}

int AdaptiveTileGrid::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize AdaptiveTileGrid::sizeHint() const {
    return {std::max(width(), minimumColumn_), heightForWidth(width())};
}

QSize AdaptiveTileGrid::minimumSizeHint() const {
    return {minimumColumn_, heightForWidth(width())};
}

void AdaptiveTileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool AdaptiveTileGrid::event(QEvent* event) {
    // A tile that changed its size hint: lay out again.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

}  // namespace kel
