#include "analysis/views/FolderStatsOfView.h"

#include "analysis/stats/FolderStatsBuilder.h"
#include "store/FileStore.h"

namespace kel {

FolderStats folderStatsOf(FileStore& store, const ViewSpec& view, FolderStats::Options options) {
    FolderStats::Builder builder(std::move(options));
    store.forEachRecord(view, FolderStats::columnsRead(), [&](FileRecord&& record) {
        builder.add(record);
        return true;
    });
    return builder.build();
}

}  // namespace kel
