// The totals of a view of a whole list read from the list's own counters
// instead of from its rows. Called inside a view read; no state of its own.
#pragma once

#include <optional>

#include "store/views/ViewSQL.h"

namespace kel {

// The totals of `view` as counting its rows would give them, taken from the
// list's stored counters, or nothing when those can't be trusted to equal
// the count: a view that narrows the list (scope, search, filter), a list
// still being written, sizes stored as anything but integers or below zero,
// or a byte total too large for a count of reals to hold exactly.
std::optional<ViewTotals> storedViewTotals(db::Connection& c, const ViewSpec& view,
                                           const ViewSQL& sql);

}  // namespace kel
