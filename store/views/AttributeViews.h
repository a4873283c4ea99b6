// Views read from a list's kept attributes (StoredAttributes): an unsorted
// view of the whole list whose filter tests only kinds and sizes, joined
// by "and", and that view's totals. The tests are decided in memory as the
// view's SQL decides them; any other view gives nothing and is computed
// from the rows.
#pragma once

#include <optional>
#include <vector>

#include "store/views/ViewSQL.h"

namespace kel {

// The view's rows in row id order.
std::optional<std::vector<RowID>> attributeOrderedIDs(db::Connection& c, const ViewSpec& view,
                                                      const ViewSQL& sql);

// The view's totals, as the rows' own sums give them.
std::optional<ViewTotals> attributeTotals(db::Connection& c, const ViewSpec& view,
                                          const ViewSQL& sql);

}  // namespace kel
