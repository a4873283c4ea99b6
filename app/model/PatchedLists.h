// The library's lists after a few of them were read again, without reading
// the others: the records read again take the places of the ones held.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {

// `current` (in Lists::all() order: newest first, equal dates highest
// id first) with `fresh` in place of the records of `reread`: every record
// of `current` whose id is in `reread` or among `fresh` goes, and `fresh`
// (read in the same order, from the lists of `reread` and any others) is
// merged in. A list of `reread` without a fresh record is gone. Nothing
// when the result would equal `current`, so that an unchanged reload makes
// no copy.
std::optional<std::vector<KelvaneInfo>> patchedLists(const std::vector<KelvaneInfo>& current,
                                                     const std::set<ListID>& reread,
                                                     std::vector<KelvaneInfo> fresh);

}  // namespace kel
