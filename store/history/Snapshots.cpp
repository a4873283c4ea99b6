// A tracked folder's snapshots: reading them, joining lists to the folder
// and detaching them, pruning beyond the retention, and the folders a scan
// could not read.
#include <algorithm>

#include "model/Json.h"
#include "store/FileStore.h"
#include "store/format/StorePath.h"
#include "store/history/TrackedFolder.h"
#include "store/library/IdentityIndex.h"
#include "store/types/FileStoreError.h"
#include "store/types/HistoryError.h"
#include "store/types/ListStates.h"
#include "store/types/ScanSettingDifference.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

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

void joinFolder(db::Connection& c, ListID list, TrackedFolderID folder) {
    c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", folder.rawValue, list.rawValue);
    if (c.changes() > 0) indexSnapshotIdentities(c, list);
}

}  // namespace

std::vector<KelvaneInfo> FileStore::fetchSnapshots(db::Connection& c, TrackedFolderID folder) {
    static const std::string sql = ListRows::listColumnsSelect() +
                                   " WHERE tracked_folder_id = ? AND state <> " + deletedState() +
                                   " ORDER BY created DESC, id DESC";
    std::vector<KelvaneInfo> out;
    db::StatementLease s = c.query(sql, folder.rawValue);
    while (s.step()) out.push_back(ListRows::decodeListRow(s.row()));
    return out;
}

std::vector<KelvaneInfo> FileStore::snapshots(TrackedFolderID folder) {
    return performRead([&](db::Connection& c) {
        fetchTrackedFolder(c, folder);
        return fetchSnapshots(c, folder);
    });
}

std::optional<KelvaneInfo> FileStore::latestFinishedSnapshot(TrackedFolderID folder) {
    std::vector<KelvaneInfo> all = snapshots(folder);
    auto found = std::find_if(all.begin(), all.end(), [](const KelvaneInfo& info) {
        return info.state == KelvaneInfo::State::finished;
    });
    if (found == all.end()) return std::nullopt;
    return std::move(*found);
}

std::optional<FilePath> FileStore::singleFolderRoot(db::Connection& c, const KelvaneInfo& list) {
    if (list.query || list.roots.size() != 1) return std::nullopt;
    // Top folders are exactly those without a parent; naming that lets the
    // (list_id, parent_id) index find them instead of reading every folder.
    std::vector<int64_t> flags = c.fetchColumn<int64_t>(
        "SELECT flags FROM folder WHERE list_id = ? AND parent_id IS NULL AND depth = 0",
        list.id.rawValue);
    if (flags.size() != 1) return std::nullopt;
    // Folder flags: 2 scan root, 4 parent of dropped files (1, package, does
    // not matter here).
    if ((flags[0] & 6) != 2) return std::nullopt;
    return FilePath(storepath::stripTrailingSlashes(list.roots[0].bytes()));
}

void FileStore::attachList(ListID list, TrackedFolderID folder) {
    performWrite([&](db::Connection& c) {
        TrackedFolder tracked = fetchTrackedFolder(c, folder);
        KelvaneInfo info = ListRows::listInfo(c, list);
        std::optional<FilePath> root = singleFolderRoot(c, info);
        if (!root) throw HistoryError::notAFolderScan(list);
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

void FileStore::linkList(ListID list, TrackedFolderID folder) {
    performWrite([&](db::Connection& c) {
        fetchTrackedFolder(c, folder);
        joinFolder(c, list, folder);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

void FileStore::unlinkList(ListID list) {
    performWrite([&](db::Connection& c) {
        ListRows::listInfo(c, list);
        c.run("UPDATE list SET tracked_folder_id = NULL WHERE id = ?", list.rawValue);
    });
}

std::vector<ListID> FileStore::applyRetention(TrackedFolderID folder, bool startPurge) {
    static const std::string mark = "UPDATE list SET state = " + deletedState() + " WHERE id = ?";
    std::vector<ListID> pruned = performWrite([&](db::Connection& c) {
        TrackedFolder tracked = fetchTrackedFolder(c, folder);
        const size_t kept = size_t(std::max<int64_t>(tracked.retention, 2));
        std::vector<ListID> ids;
        size_t candidates = 0;
        for (const KelvaneInfo& info : fetchSnapshots(c, folder)) {
            if (!isRetentionCandidate(info)) continue;
            if (++candidates > kept) ids.push_back(info.id);
        }
        // The pruned lists keep their folder; their state hides them.
        for (ListID id : ids) c.run(mark, id.rawValue);
        return ids;
    });
    scheduleListDeletion(pruned, startPurge);
    return pruned;
}

std::vector<std::string> FileStore::fetchUnreadableFolders(db::Connection& c, ListID list) {
    static const std::string sql =
        "SELECT unreadable FROM list WHERE id = ? AND state <> " + deletedState();
    std::optional<std::optional<std::string>> text =
        c.fetchOne<std::optional<std::string>>(sql, list.rawValue);
    if (!text) throw FileStoreError::listNotFound(list);
    if (!*text) return {};
    try {
        Json value = parseJson(**text);
        if (!value.is_array()) return {};
        std::vector<std::string> paths;
        for (const Json& item : value) {
            if (!item.is_string()) return {};
            paths.push_back(item.get<std::string>());
        }
        return paths;
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::string> FileStore::unreadableFolders(ListID list) {
    return performRead([&](db::Connection& c) { return fetchUnreadableFolders(c, list); });
}

}  // namespace kel
