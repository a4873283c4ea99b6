// The tracked folders' summaries made from lists already read, so that a
// reload reads each list once: the lists are those of Lists::all()
// (every list not being deleted, newest first), and the summaries are what
// FileStore::trackedFolderSummaries() would read with those lists stored.
// The folders' rows and the library's sizes are read here; the lists are
// not.
//
// Threading: as FileStore's reads (any thread).
#pragma once

#include <vector>

#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"

namespace kel {

class FileStore;

std::vector<TrackedFolderSummary> trackedFolderSummaries(FileStore& store,
                                                         const std::vector<KelvaneInfo>& lists);

}  // namespace kel
