// The squarified treemap layout: one rectangle per weight, its area in
// proportion to the weight, the rectangles kept close to square. Weights
// are taken in the given order (nothing is sorted) and grouped into rows;
// a row lies along the shorter side of the space not yet covered and takes
// further weights for as long as its worst aspect ratio does not get
// worse (a tie joins the row). A row becomes a column at the left edge when
// the remaining space is at least as wide as high, else a strip at the top.
//
// Every operation is in double precision in one fixed order (sums from the
// first element to the last, no rounding), so the rectangles are the same
// on every machine. A zero weight closes the row before it; a row that
// starts with a zero takes every later weight. With no positive total, or
// an empty rectangle, every result is the zero rectangle.
//
// Pure; O(n) in the number of weights.
#pragma once

#include <QRectF>

#include <vector>

namespace kel {

// One rectangle per value, in the order of `values`; y grows downward.
std::vector<QRectF> squarifiedLayout(const std::vector<double>& values, const QRectF& rect);

}  // namespace kel
