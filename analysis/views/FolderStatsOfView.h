// The folder statistics of a view of a stored list: the view's rows are
// streamed once, unordered, with FolderStats::columnsRead() into a builder.
// Whether folder rows count is the view's choice (includeFolderRows).
// Synchronous: blocks the calling thread for one read of the store.
#pragma once

#include "analysis/stats/FolderStats.h"
#include "model/Cancellation.h"
#include "store/types/StoreTypes.h"
#include "store/views/ViewSpec.h"

namespace kel {

class FileStore;

// Throws the store's error of a failed read; no partial result is returned.
// A cancelled token stops the read at its next row and ends the call with
// CancellationError.
FolderStats folderStatsOf(FileStore& store, const ViewSpec& view, FolderStats::Options options,
                          const CancellationToken& cancel = {});

}  // namespace kel
