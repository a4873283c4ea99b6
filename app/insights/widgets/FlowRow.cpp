/*
 * Lays items out from left to right and wraps to a new row when the next one would not fit. All
 * measuring goes through rows(), a pure function of sizes, spacing and width, so the height
 * reported for a width matches the rows that setGeometry places at that width. The layout owns its
 * items until takeAt hands one over.
 */
#include "app/insights/widgets/FlowRow.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace kel {

FlowRow::FlowRow(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Ends when takeAt returns null for an empty list; each item taken belongs to the caller, here to
// be deleted.
FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

// Greedy row breaking. Widths 50, 60 and 40 with spacing 8 in 120: the second ends at 118 and
// fits, the third would end at 166 and starts a new row. The first item of a row is never wrapped,
// so one wider than maxWidth gets a row of its own and no row is empty.
std::vector<FlowRow::Row> FlowRow::rows(const std::vector<QSizeF>& sizes, double spacing,
                                        double maxWidth) {
    std::vector<Row> out;
    if (sizes.empty()) return out;
    double x = 0, y = 0, rowHeight = 0;
    std::vector<size_t> current;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double w = sizes[i].width(), h = sizes[i].height();
        double gap = current.empty() ? 0 : spacing;
        if (!current.empty() && (spacing + x) + w > maxWidth) {
            out.push_back({std::move(current), x, rowHeight, y});
            // A moved-from vector has no specified content, so it is cleared before reuse.
            current.clear();
            y = (rowHeight + y) + spacing;
            x = 0;
            rowHeight = 0;
            gap = 0;
        }
        if (rowHeight <= h) rowHeight = h;
        x = x + (w + gap);
        current.push_back(i);
    }
    // The last row is still open when the loop ends.
    out.push_back({std::move(current), x, rowHeight, y});
    return out;
}

QSizeF FlowRow::sizeThatFits(const std::vector<Row>& rows) {
    if (rows.empty()) return {0, 0};
    double width = 0;
    for (const Row& row : rows) width = std::max(width, row.width);
    // Rows run downwards, so the last one's bottom edge is the total height.
    return {width, rows.back().y + rows.back().height};
}

void FlowRow::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int FlowRow::count() const {
    return int(items_.size());
}

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// Must return null outside the range: Qt and the destructor take items until they get one.
QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowRow::expandingDirections() const {
    return {};
}

bool FlowRow::hasHeightForWidth() const {
    return true;
}

std::vector<QSizeF> FlowRow::itemSizes() const {
    std::vector<QSizeF> sizes;
    sizes.reserve(size_t(items_.size()));
    for (QLayoutItem* item : items_)
        sizes.push_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    // Rounded up so that fractional heights are not cut off.
    return int(std::ceil(sizeThatFits(rows(itemSizes(), spacing_, inner)).height())) + m.top() +
           m.bottom();
}

// An infinite width never forces a wrap, so the preferred size is everything in one row.
QSize FlowRow::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSizeF one =
        sizeThatFits(rows(itemSizes(), spacing_, std::numeric_limits<double>::infinity()));
    return QSize(int(std::ceil(one.width())), int(std::ceil(one.height()))).grownBy(m);
}

QSize FlowRow::minimumSize() const {
    // The widest item alone; the height follows the width given.
    const QMargins m = contentsMargins();
    double widest = 0, tallest = 0;
    for (const QSizeF& size : itemSizes()) {
        widest = std::max(widest, size.width());
        tallest = std::max(tallest, size.height());
    }
    return QSize(int(std::ceil(widest)), int(std::ceil(tallest))).grownBy(m);
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const std::vector<QSizeF> sizes = itemSizes();
    for (const Row& row : rows(sizes, spacing_, inner.width())) {
        double x = inner.left();
        for (size_t i : row.items) {
            const QSizeF size = sizes[i];
            // Centres the item in its row: 16 high in a row of 24 starts 4 down.
            const double y = (row.height - size.height()) * 0.5 + (inner.top() + row.y);
            // Only the result is rounded; x stays fractional, so rounding errors do not add up
            // along the row.
            items_[qsizetype(i)]->setGeometry(QRect(int(std::lround(x)), int(std::lround(y)),
                                                    int(std::lround(size.width())),
                                                    int(std::lround(size.height()))));
            x = x + (size.width() + spacing_);
        }
    }
}

}  // namespace kel
