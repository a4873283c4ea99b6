// The per-folder summaries of the sidebar. A folder's storage share is an
// apportionment of the library's used bytes by row count: one sum and the
// page figures, no per-list measuring.
#include <algorithm>

#include "store/FileStore.h"
#include "store/history/StorageInfo.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

TrackedFolderSummary summarize(TrackedFolder folder, const std::vector<KelvaneInfo>& snapshots,
                               double bytesPerRow) {
    TrackedFolderSummary summary;
    summary.folder = std::move(folder);
    summary.snapshotCount = int64_t(snapshots.size());
    if (!snapshots.empty()) summary.latest = snapshots.front();
    for (const KelvaneInfo& info : snapshots) {
        if (!summary.latestFinished && info.state == KelvaneInfo::State::finished)
            summary.latestFinished = info;
        summary.rowCount += info.rowCount;
    }
    summary.storageBytes = static_cast<int64_t>(double(summary.rowCount) * bytesPerRow);
    return summary;
}

TimePoint newestActivity(const TrackedFolderSummary& s) {
    return s.latest ? s.latest->created : s.folder.created;
}

}  // namespace

std::vector<TrackedFolderSummary> FileStore::trackedFolderSummaries() {
    StorageInfo storage = storageInfo();
    return performRead([&](db::Connection& c) {
        return fetchTrackedFolderSummaries(c, storage.fileBytes, storage.freeBytes);
    });
}

std::vector<TrackedFolderSummary> FileStore::fetchTrackedFolderSummaries(db::Connection& c,
                                                                         int64_t fileBytes,
                                                                         int64_t freeBytes) {
    // Every list row counts, those of no folder and those being deleted too:
    // they all take room in the file.
    int64_t totalRows = c.fetchOne<int64_t>("SELECT total(file_count) FROM list").value_or(0);
    double bytesPerRow =
        totalRows <= 0 ? 0
                       : double(std::max<int64_t>(fileBytes - freeBytes, 0)) / double(totalRows);

    std::vector<TrackedFolder> folders;
    {
        db::StatementLease s = c.query("SELECT * FROM tracked_folder ORDER BY id");
        while (s.step()) folders.push_back(TrackedFolder::fromRow(s.row()));
    }
    std::vector<TrackedFolderSummary> summaries;
    summaries.reserve(folders.size());
    for (TrackedFolder& folder : folders) {
        std::vector<KelvaneInfo> snapshots = fetchSnapshots(c, folder.id);
        summaries.push_back(summarize(std::move(folder), snapshots, bytesPerRow));
    }
    std::sort(summaries.begin(), summaries.end(),
              [](const TrackedFolderSummary& a, const TrackedFolderSummary& b) {
                  TimePoint da = newestActivity(a), db = newestActivity(b);
                  if (da != db) return da > db;
                  return a.folder.id > b.folder.id;
              });
    return summaries;
}

}  // namespace kel
