// The orders of a view's rows, each inside a view read the caller holds.
#pragma once

#include <optional>
#include <vector>

#include "store/views/ViewSQL.h"

namespace kel {

// The outline order of the list (the path sort).
std::vector<RowID> pathOrderedIDs(db::Connection& c, const ViewSpec& view, const ViewSQL& sql);

// The order of every other sort, from the rows' stored values.
std::vector<RowID> sqlOrderedIDs(db::Connection& c, const ViewSpec& view, const ViewSQL& sql);

// A whole list in row id order, or sorted by one key that has a per-list
// index (name, size or date), read from the list's index; nothing when the
// view narrows the list or the list has no such index.
std::optional<std::vector<RowID>> indexOrderedIDs(db::Connection& c, const ViewSpec& view,
                                                  const ViewSQL& sql);

// An unsorted view narrowed by a name search alone, in row id order, read
// from the full-text index of names without visiting the table; nothing
// for any other view.
std::optional<std::vector<RowID>> nameSearchOrderedIDs(db::Connection& c, const ViewSpec& view,
                                                       const ViewSQL& sql);

}  // namespace kel
