// The per-folder summaries of the sidebar. A folder's storage share is an
// apportionment of the library's used bytes by row count: one sum and the
// page figures, no per-list measuring.
#include <algorithm>
#include <unordered_map>

#include "store/history/History.h"
#include "store/history/StorageInfo.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

// `snapshots`: the folder's scans not being deleted, newest first.
TrackedFolderSummary summarize(TrackedFolder folder,
                               const std::vector<const KelvaneInfo*>& snapshots,
                               double bytesPerRow) {
    TrackedFolderSummary summary;
    summary.folder = std::move(folder);
    summary.snapshotCount = int64_t(snapshots.size());
    // Relies on the newest-first order, as does the loop below, where the first finished scan met
    // is kept and older ones do not replace it.
    if (!snapshots.empty()) summary.latest = *snapshots.front();
    for (const KelvaneInfo* info : snapshots) {
        if (!summary.latestFinished && info->state == KelvaneInfo::State::finished)
            summary.latestFinished = *info;
        summary.rowCount += info->rowCount;
    }
    // With 1,000,000 used bytes and 4,000 rows in the library, a row costs 250 bytes, so a folder
    // with 1,200 rows is given 300,000. The cast drops any fraction.
    summary.storageBytes = static_cast<int64_t>(double(summary.rowCount) * bytesPerRow);
    return summary;
}

// A folder without scans is placed by its own creation time.
TimePoint newestActivity(const TrackedFolderSummary& s) {
    return s.latest ? s.latest->created : s.folder.created;
}

// Every list row counts, those of no folder and those being deleted too:
// they all take room in the file.
double bytesPerRow(db::Connection& c, int64_t fileBytes, int64_t freeBytes) {
    // In SQLite, total() gives 0 over an empty table, where sum() would give NULL.
    int64_t totalRows = c.fetchOne<int64_t>("SELECT total(file_count) FROM list").value_or(0);
    // Without rows the rate is 0, which avoids a division by zero. Used bytes are held at 0 or
    // above, so no share turns negative.
    return totalRows <= 0 ? 0
                          : double(std::max<int64_t>(fileBytes - freeBytes, 0)) / double(totalRows);
}

std::vector<TrackedFolder> fetchTrackedFolderRows(db::Connection& c) {
    std::vector<TrackedFolder> folders;
    db::StatementLease s = c.query("SELECT * FROM tracked_folder ORDER BY id");
    while (s.step()) folders.push_back(TrackedFolder::fromRow(s.row()));
    return folders;
}

void sortByActivity(std::vector<TrackedFolderSummary>& summaries) {
    std::sort(summaries.begin(), summaries.end(),
              [](const TrackedFolderSummary& a, const TrackedFolderSummary& b) {
                  // Inside this lambda, db is a time and hides the namespace of that name.
                  TimePoint da = newestActivity(a), db = newestActivity(b);
                  if (da != db) return da > db;
                  // std::sort is not stable; the id gives folders with equal times a fixed order,
                  // the higher id first.
                  return a.folder.id > b.folder.id;
              });
}

}  // namespace

// The lists are used as given, with no filter on state and no sorting, so the caller must pass
// them newest first and without those being deleted.
std::vector<TrackedFolderSummary> History::trackedFolderSummaries(
    const std::vector<KelvaneInfo>& lists) {
    // Measured in a read of its own before the one below, so the figures can be slightly older
    // than the rows; the shares are estimates anyway.
    StorageInfo storage = StorageInfo::measure(library_);
    // Holds pointers into the caller's vector, which has to stay unchanged until this returns.
    // Each group keeps the order of that vector.
    std::unordered_map<int64_t, std::vector<const KelvaneInfo*>> byFolder;
    for (const KelvaneInfo& info : lists)
        if (info.trackedFolderID) byFolder[info.trackedFolderID->rawValue].push_back(&info);
    return library_.performRead([&](db::Connection& c) {
        const double perRow = bytesPerRow(c, storage.fileBytes, storage.freeBytes);
        std::vector<TrackedFolder> folders = fetchTrackedFolderRows(c);
        std::vector<TrackedFolderSummary> summaries;
        summaries.reserve(folders.size());
        for (TrackedFolder& folder : folders) {
            // Copied out first because the next statement moves from the folder, and the order in
            // which its arguments are evaluated is not fixed.
            const int64_t id = folder.id.rawValue;
            // For a folder without lists, the lookup creates an empty vector, which gives a count
            // and a share of 0.
            summaries.push_back(summarize(std::move(folder), byFolder[id], perRow));
        }
        sortByActivity(summaries);
        return summaries;
    });
}

std::vector<TrackedFolderSummary> History::trackedFolderSummaries() {
    StorageInfo storage = StorageInfo::measure(library_);
    return library_.performRead([&](db::Connection& c) {
        return fetchTrackedFolderSummaries(c, storage.fileBytes, storage.freeBytes);
    });
}

// Reads each folder's snapshots with a query of its own, instead of grouping lists that are
// already loaded.
std::vector<TrackedFolderSummary> History::fetchTrackedFolderSummaries(db::Connection& c,
                                                                       int64_t fileBytes,
                                                                       int64_t freeBytes) {
    const double perRow = bytesPerRow(c, fileBytes, freeBytes);
    std::vector<TrackedFolder> folders = fetchTrackedFolderRows(c);
    std::vector<TrackedFolderSummary> summaries;
    summaries.reserve(folders.size());
    std::vector<const KelvaneInfo*> pointers;
    for (TrackedFolder& folder : folders) {
        const std::vector<KelvaneInfo> snapshots = fetchSnapshots(c, folder.id);
        // The old pointers refer to the previous folder's snapshots, which are gone by now. The
        // summaries hold copies, so they outlive each round.
        pointers.clear();
        for (const KelvaneInfo& info : snapshots) pointers.push_back(&info);
        summaries.push_back(summarize(std::move(folder), pointers, perRow));
    }
    sortByActivity(summaries);
    return summaries;
}

}  // namespace kel
