#include "app/history/widgets/AdaptiveTileGrid.h"

#include <QEvent>

#include <algorithm>

namespace kel {

AdaptiveTileGrid::AdaptiveTileGrid(int minimumColumn, int gap, QWidget* parent)
    : QWidget(parent), minimumColumn_(minimumColumn), gap_(gap) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveTileGrid::setTiles(std::vector<QWidget*> tiles) {
    for (QWidget* old : tiles_)
        if (std::find(tiles.begin(), tiles.end(), old) == tiles.end()) old->hide();
    tiles_ = std::move(tiles);
    for (QWidget* tile : tiles_) {
        tile->setParent(this);
        tile->show();
    }
    arrange(width(), true);
    updateGeometry();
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
    const int w = std::max(width(), minimumColumn_);
    return {w, heightForWidth(w)};
}

QSize AdaptiveTileGrid::minimumSizeHint() const {
    // The height follows the width (heightForWidth).
    return {minimumColumn_, 0};
}

void AdaptiveTileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool AdaptiveTileGrid::event(QEvent* event) {
    // A tile that changed its size hint: lay out again.
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

}  // namespace kel
