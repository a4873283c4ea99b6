/*
 * Lays items out row by row in equal cells and answers geometry questions from a few stored
 * numbers. `prepare` fixes the column count and cell size, and the queries only read them, so a
 * new side or caption height takes effect at the next `prepare`.
 */
#include "app/layouts/GalleryLayout.h"

#include <algorithm>
#include <cmath>

namespace kel {

double GalleryLayout::clampedSide(double side) {
    if (!std::isfinite(side)) return kDefaultSide;
    return std::clamp(side, kMinimumSide, kMaximumSide);
}

// At width 1000 and side 160, 972 is available: (972 + 10) / 170 gives 5 columns, and (972 - 40) /
// 5 rounds down to cells 186 wide.
void GalleryLayout::prepare(double width, int64_t count) {
    width_ = width;
    count_ = std::max<int64_t>(count, 0);
    const double available = std::isfinite(width) ? std::max(width - 2 * kInset, 1.0) : 1.0;
    // The side is at least 80 and the available width finite, so the
    // quotient is a small positive number.
    columns_ = std::max<int64_t>(
        1, static_cast<int64_t>((available + kSpacing) / (thumbnailSide_ + kSpacing)));
    const double cellWidth =
        std::floor((available - double(columns_ - 1) * kSpacing) / double(columns_));
    cellSize_ = QSizeF(cellWidth, cellWidth + captionHeight_);
}

QSizeF GalleryLayout::contentSize() const {
    // Division rounded up: 11 items in 5 columns take 3 rows. No items take none, which leaves the
    // two insets as height.
    const int64_t rows = (count_ + columns_ - 1) / columns_;
    const double height = double(rows) * cellSize_.height() + 2 * kInset +
                          double(std::max<int64_t>(rows - 1, 0)) * kSpacing;
    return QSizeF(width_, height);
}

std::optional<QRectF> GalleryLayout::itemFrame(int64_t i) const {
    if (i < 0 || i >= count_) return std::nullopt;
    const double x = kInset + (cellSize_.width() + kSpacing) * double(i % columns_);
    const double y = kInset + (cellSize_.height() + kSpacing) * double(i / columns_);
    return QRectF(QPointF(x, y), cellSize_);
}

GalleryItemRange GalleryLayout::itemRange(const QRectF& rect) const {
    if (count_ <= 0) return {};
    const double top = rect.top();
    const double bottom = rect.bottom();
    if (!std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(rect.left()) ||
        !std::isfinite(rect.right()))
        return {};
    const double pitch = cellSize_.height() + kSpacing;
    // Row numbers beyond the last row are all alike: hold them there before
    // converting, so a huge coordinate cannot overflow the integer.
    const double rowCount = double((count_ + columns_ - 1) / columns_);
    auto rowAt = [&](double y) {
        return static_cast<int64_t>(std::clamp(std::trunc((y - kInset) / pitch), 0.0, rowCount));
    };
    const int64_t firstRow = rowAt(top);
    // The bottom row is included whole. With a pitch of 230, a rectangle from 0 to 500 gives rows
    // 0 to 2, so items 0 to 15 in 5 columns.
    const int64_t lastRow = std::max(firstRow, rowAt(bottom));
    return {std::min(firstRow * columns_, count_), std::min((lastRow + 1) * columns_, count_)};
}

}  // namespace kel
