// The folders holding a kind filter's matches, answered from the totals per
// kind that every folder row keeps for its subtree, without reading the
// list's rows one by one.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "model/FileKind.h"
#include "store/db/Connection.h"
#include "store/types/StoreTypes.h"
#include "store/views/ViewSQL.h"

namespace kel {

using KindSet = std::array<bool, kFileKindCount>;

// The kinds `view` selects its rows by, when it selects them by kind alone
// (any of image … pdf; with or without folder rows), unscoped and with no
// name search; nothing otherwise.
std::optional<KindSet> kindsOnlyFilter(const ViewSpec& view);

// Views::folderMatches of `view` (compiled as `sql` in the caller's
// read), when the view selects rows by kind alone (kindsOnlyFilter), the
// list has its attributes index, and the stored totals account for exactly
// the rows the view counts: every folder of the list has them, they add up
// per kind to the list's rows of that kind in folders, no folder row of the
// view has one of those kinds, and no byte sum leaves exact arithmetic.
// Nothing otherwise; the caller then counts the rows.
std::optional<std::vector<FolderMatch>> folderMatchesFromKindTotals(db::Connection& c,
                                                                    const ViewSpec& view,
                                                                    const ViewSQL& sql);

}  // namespace kel
