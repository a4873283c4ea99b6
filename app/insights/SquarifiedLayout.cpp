/*
 * Divides a rectangle into one tile per value, each with an area proportional to its value, in the
 * order given. Each pass lays a row of tiles along the shorter side of the space left, adding
 * values while the row's worst aspect ratio does not grow, then cuts that strip off. For 2, 1, 1
 * in a 4 by 2 space the areas are 4, 2, 2: the first tile is 2 by 2, and the others share the
 * remaining square as two 2 by 1 tiles.
 */
#include "app/insights/SquarifiedLayout.h"

#include <limits>

namespace kel {

namespace {

// A row of areas as its sum, smallest and largest element, kept as the row
// grows so that the worst ratio of a candidate costs O(1). The sum is
// added from the first area to the last, as a fresh sum would be.
struct SquarifiedRow {
    double sum = 0;
    double smallest = 0;
    double largest = 0;

    static SquarifiedRow of(double area) { return {area, area, area}; }
    SquarifiedRow with(double area) const {
        SquarifiedRow next = *this;
        next.sum = sum + area;
        if (area < smallest) next.smallest = area;
        if (area > largest) next.largest = area;
        return next;
    }
    // The worst aspect ratio of the row laid along `side` (side² given).
    double worst(double side, double sideSquared) const {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        if (!(sum > 0 && side > 0)) return infinity;
        // A zero area thus cannot join a row of positive ones, while a row that starts with one
        // takes all the areas left.
        if (!(smallest > 0)) return infinity;
        const double wide = (largest * sideSquared) / (sum * sum);
        const double narrow = (sum * sum) / (smallest * sideSquared);
        return wide < narrow ? narrow : wide;
    }
};

// Rounding can make a strip slightly thicker than the space left; the remainder must not turn
// negative.
double notNegative(double d) {
    return d >= 0 ? d : 0;
}

}  // namespace

std::vector<QRectF> squarifiedLayout(const std::vector<double>& values, const QRectF& rect) {
    const size_t n = values.size();
    if (n == 0) return {};
    double total = 0;
    for (double v : values) total = total + v;
    std::vector<QRectF> result(n, QRectF(0, 0, 0, 0));
    // Still one empty rectangle per value, so that callers can index the result like `values`.
    if (!(total > 0 && rect.width() > 0 && rect.height() > 0)) return result;

    const double scale = (rect.height() * rect.width()) / total;
    std::vector<double> areas(n);
    for (size_t k = 0; k < n; ++k) areas[k] = values[k] * scale;

    double left = rect.x(), top = rect.y(), width = rect.width(), height = rect.height();
    size_t i = 0;
    while (i < n) {
        const double side = height < width ? height : width;
        const double sideSquared = side * side;
        SquarifiedRow row = SquarifiedRow::of(areas[i]);
        size_t j = i + 1;
        while (j < n) {
            const SquarifiedRow candidate = row.with(areas[j]);
            // A tie extends the row: areas 2, 2 along a side of 2 have a worst ratio of 2, the
            // same as the first alone.
            if (!(row.worst(side, sideSquared) >= candidate.worst(side, sideSquared))) break;
            row = candidate;
            ++j;
        }
        double rowSum = 0;
        for (size_t k = i; k < j; ++k) rowSum = rowSum + areas[k];
        // A strip of thickness `t` at the left edge, its tiles stacked downwards; the other branch
        // cuts it from the top.
        if (width >= height) {
            const double t = height > 0 ? rowSum / height : 0;
            double y = top;
            for (size_t k = i; k < j; ++k) {
                const double h = t > 0 ? areas[k] / t : 0;
                result[k] = QRectF(left, y, t, h);
                y = y + h;
            }
            left = left + t;
            width = notNegative(width - t);
        } else {
            const double t = width > 0 ? rowSum / width : 0;
            double x = left;
            for (size_t k = i; k < j; ++k) {
                const double w = t > 0 ? areas[k] / t : 0;
                result[k] = QRectF(x, top, w, t);
                x = x + w;
            }
            top = top + t;
            height = notNegative(height - t);
        }
        i = j;
    }
    return result;
}

}  // namespace kel
