// The folder statistics of a view of a stored list: the view's rows are
// streamed once, unordered, with FolderStats::columnsRead() into a builder.
// Whether folder rows count is the view's choice (includeFolderRows).
// Synchronous: blocks the calling thread for one read of the store.
#pragma once

#include "analysis/stats/FolderStats.h"
#include "store/types/StoreTypes.h"
#include "store/views/ViewSpec.h"

namespace kel {

class FileStore;

// Throws the store's error of a failed read; no partial result is returned.
FolderStats folderStatsOf(FileStore& store, const ViewSpec& view, FolderStats::Options options);

}  // namespace kel
