// A tracked folder's snapshots: reading them, joining lists to the folder
// and detaching them, pruning beyond the retention, and the folders a scan
// could not read.
#include <algorithm>

#include "store/history/History.h"
#include "store/history/TrackedFolder.h"
#include "store/library/IdentityIndex.h"
#include "store/library/ListRows.h"
#include "store/library/ScanCoverage.h"
#include "store/types/FileStoreError.h"
#include "store/types/HistoryError.h"
#include "store/types/ListStates.h"
#include "store/types/ScanSettingDifference.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

// The state number as decimal text, because the queries below splice it into their SQL instead of
// binding it. Built on first use and kept.
const std::string& deletedState() {
    static const std::string text = std::to_string(kListStateDeleted);
    return text;
}

// Finished and cancelled scans that nobody kept may be pruned; kept scans
// and running ones never are, and do not count toward the retention.
bool isRetentionCandidate(const KelvaneInfo& info) {
    return !info.isSaved && (info.state == KelvaneInfo::State::finished ||
                             info.state == KelvaneInfo::State::cancelled);
}

// Both ways into a folder, attachList and linkList, end here. The identities are indexed only when
// the UPDATE matched a row, so an id that names no list indexes nothing.
void joinFolder(db::Connection& c, ListID list, TrackedFolderID folder) {
    c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", folder.rawValue, list.rawValue);
    if (c.changes() > 0) indexSnapshotIdentities(c, list);
}

}  // namespace

// Newest first, with the id deciding between lists created at the same moment. Callers rely on
// this order: latestFinishedSnapshot takes the first match and applyRetention counts from the
// front.
std::vector<KelvaneInfo> History::fetchSnapshots(db::Connection& c, TrackedFolderID folder) {
    static const std::string sql = ListRows::listColumnsSelect() +
                                   " WHERE tracked_folder_id = ? AND state <> " + deletedState() +
                                   " ORDER BY created DESC, id DESC";
    std::vector<KelvaneInfo> out;
    db::StatementLease s = c.query(sql, folder.rawValue);
    while (s.step()) out.push_back(ListRows::decodeListRow(s.row()));
    return out;
}

std::vector<KelvaneInfo> History::snapshots(TrackedFolderID folder) {
    return library_.performRead([&](db::Connection& c) {
        fetchTrackedFolder(c, folder);
        return fetchSnapshots(c, folder);
    });
}

std::optional<KelvaneInfo> History::latestFinishedSnapshot(TrackedFolderID folder) {
    std::vector<KelvaneInfo> all = snapshots(folder);
    // The snapshots come newest first, so the first finished one is the latest; newer running or
    // cancelled scans are stepped over.
    auto found = std::find_if(all.begin(), all.end(), [](const KelvaneInfo& info) {
        return info.state == KelvaneInfo::State::finished;
    });
    if (found == all.end()) return std::nullopt;
    return std::move(*found);
}

// Every check comes before joinFolder, so a refused list has not been touched. All of it runs in
// one write, which keeps the checks and the link together.
void History::attachList(ListID list, TrackedFolderID folder) {
    library_.performWrite([&](db::Connection& c) {
        TrackedFolder tracked = fetchTrackedFolder(c, folder);
        KelvaneInfo info = ListRows::listInfo(c, list);
        std::optional<FilePath> root = ScanCoverage::singleFolderRoot(c, info);
        if (!root) throw HistoryError::notAFolderScan(list);
        // Compared with path and not with url(): the root comes without a trailing "/", which
        // url() would add.
        if (*root != tracked.path)
            throw HistoryError::rootMismatch(list, tracked.path.bytes(), root->bytes());
        // A list without a stored profile differs only in unknownSettings,
        // which does not change the listed files, so it may join.
        std::vector<ScanSettingDifference> refused =
            listingDifferences(scanSettingDifferencesBetween(tracked.profile, info.profile));
        if (!refused.empty()) throw HistoryError::settingsMismatch(std::move(refused));
        joinFolder(c, list, folder);
    });
}

// Joins without attachList's comparison of root and settings; a caller that needs those must use
// attachList.
void History::linkList(ListID list, TrackedFolderID folder) {
    library_.performWrite([&](db::Connection& c) {
        fetchTrackedFolder(c, folder);
        joinFolder(c, list, folder);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

// Only the link is cleared; state and saved flag stay. A finished or cancelled single-folder scan
// without a query is then again a candidate for trackList.
void History::unlinkList(ListID list) {
    library_.performWrite([&](db::Connection& c) {
        ListRows::listInfo(c, list);
        c.run("UPDATE list SET tracked_folder_id = NULL WHERE id = ?", list.rawValue);
    });
}

// Works in two steps: the write marks the surplus scans as deleted, which already hides them from
// fetchSnapshots, and deleteLists_ then gets their ids. With a retention of 3, five unsaved
// finished scans and one saved scan, the two oldest unsaved ones are marked and returned.
std::vector<ListID> History::applyRetention(TrackedFolderID folder, bool startPurge) {
    static const std::string mark = "UPDATE list SET state = " + deletedState() + " WHERE id = ?";
    std::vector<ListID> pruned = library_.performWrite([&](db::Connection& c) {
        TrackedFolder tracked = fetchTrackedFolder(c, folder);
        // The floor of 2 applies before the cast; a negative retention cast directly would become
        // a huge size_t and nothing would be pruned.
        const size_t kept = size_t(std::max<int64_t>(tracked.retention, 2));
        std::vector<ListID> ids;
        size_t candidates = 0;
        for (const KelvaneInfo& info : fetchSnapshots(c, folder)) {
            if (!isRetentionCandidate(info)) continue;
            // Counted before comparing, so with kept = 3 the fourth candidate is the first to go.
            if (++candidates > kept) ids.push_back(info.id);
        }
        // The pruned lists keep their folder; their state hides them.
        for (ListID id : ids) c.run(mark, id.rawValue);
        return ids;
    });
    // Called after performWrite has returned, not from inside the write.
    if (!pruned.empty()) deleteLists_(pruned, startPurge);
    return pruned;
}

std::vector<std::string> History::unreadableFolders(ListID list) {
    return library_.performRead(
        [&](db::Connection& c) { return ScanCoverage::fetchUnreadableFolders(c, list); });
}

}  // namespace kel
