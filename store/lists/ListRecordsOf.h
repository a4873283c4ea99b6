// The records of a few lists, read as FileStore::lists() reads every list:
// what a reload reads again after writes that touched only those lists (a
// scan's own list, the lists of its tracked folder), so that it never
// decodes the whole library for them.
//
// Threading: as FileStore's reads (any thread).
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {

class FileStore;

// The records of `lists` and of every list of `folder`, those not being
// deleted, in lists() order (newest first; equal dates: highest id first).
// A list of `lists` that is gone or being deleted has no record. One read.
std::vector<KelvaneInfo> listRecordsOf(FileStore& store, const std::set<ListID>& lists,
                                       std::optional<TrackedFolderID> folder);

}  // namespace kel
