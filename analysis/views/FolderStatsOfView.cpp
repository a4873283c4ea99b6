/*
 * Streams a view's records into a statistics builder and returns what it builds.
 */
#include "analysis/views/FolderStatsOfView.h"

#include "analysis/stats/FolderStatsBuilder.h"
#include "store/FileStore.h"

namespace kel {

FolderStats folderStatsOf(FileStore& store, const ViewSpec& view, FolderStats::Options options,
                          const CancellationToken& cancel) {
    FolderStats::Builder builder(std::move(options));
    store.views().forEachRecord(view, FolderStats::columnsRead(), [&](FileRecord&& record) {
        builder.add(record);
        return !cancel.isCancelled();
    });
    // A cancelled read ends early without an error of its own, so this must come before build, or
    // partial statistics would be returned.
    cancel.throwIfCancelled();
    return builder.build();
}

}  // namespace kel
