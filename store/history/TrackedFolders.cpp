// Registering, finding, reading and changing tracked folders.
#include <algorithm>

#include "model/Json.h"
#include "model/Text.h"
#include "store/format/StorePath.h"
#include "store/history/FolderIdentity.h"
#include "store/history/History.h"
#include "store/history/TrackedFolder.h"
#include "store/types/HistoryError.h"
#include "store/types/ScanSettingDifference.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

// trackFolder (through insertTrackedFolder) and setTrackedFolderRetention raise smaller values to
// this one, so 1, 0 and negative numbers are stored as 2 while 10 stays 10.
constexpr int64_t kMinimumRetention = 2;

// One path can have several tracked folders, one per profile that lists
// other files; settings that only add details (checksums, folder sizes,
// folder rows) share a folder.
bool isCompatible(const ScanProfile& stored, const ScanProfile& requested) {
    return listingDifferences(compareScanSettings(stored, requested)).empty();
}

// Keeps the order of the query, so a caller that relies on id order must ask for it in its SQL. No
// rows give an empty vector.
std::vector<TrackedFolder> readFolders(db::StatementLease& s) {
    std::vector<TrackedFolder> out;
    while (s.step()) out.push_back(TrackedFolder::fromRow(s.row()));
    return out;
}

// Takes the vector by value and removes rows in place. The rest keep their order, which lets
// findTrackedFolder prefer the lowest id.
std::vector<TrackedFolder> compatibleFolders(std::vector<TrackedFolder> folders,
                                             const ScanProfile& profile) {
    std::erase_if(folders,
                  [&](const TrackedFolder& f) { return !isCompatible(f.profile, profile); });
    return folders;
}

// The statement of one of the five updates; a folder id without a row is
// trackedFolderNotFound.
template <class... A>
void updateTrackedFolder(db::Connection& c, std::string_view sql, TrackedFolderID folder,
                         const A&... arguments) {
    // The folder id is bound after the other arguments, so `WHERE id = ?` must hold the last
    // placeholder of the SQL.
    c.run(sql, arguments..., folder.rawValue);
    // SQLite counts the rows the WHERE clause matched, even if the new value equals the old one,
    // so setting the same name again does not throw.
    if (c.changes() == 0) throw HistoryError::trackedFolderNotFound(folder);
}

}  // namespace

// Lookup and insert share one write, so the decision to insert rests on the state the insert then
// changes. When a compatible folder is found it is returned with its stored name, bookmark and
// retention; the arguments of those names matter for a new row alone.
TrackedFolder History::trackFolder(const FilePath& folder, const ScanProfile& profile,
                                   const std::optional<std::string>& name,
                                   const std::optional<db::Bytes>& bookmark, int64_t retention) {
    FilePath path = canonicalFolderPath(folder);
    // The `kel::` prefix is needed: inside a member function the plain name would find
    // History::folderIdentity first.
    std::optional<FolderIdentity> identity = kel::folderIdentity(path);
    return library_.performWrite([&](db::Connection& c) {
        if (std::optional<TrackedFolder> found = findTrackedFolder(c, path, profile, identity))
            return *found;
        return insertTrackedFolder(c, path, profile, name, bookmark, retention, TimePoint::now());
    });
}

std::optional<TrackedFolder> History::findTrackedFolder(
    db::Connection& c, const FilePath& path, const ScanProfile& profile,
    const std::optional<FolderIdentity>& identity) {
    // Identity decides only for folders on removable volumes whose UUID is known; the rest are
    // matched by path. The check must come first, because the code below dereferences both
    // optionals.
    if (!isOnRemovableVolumePath(path) || !identity || !identity->volumeUUID)
        return findTrackedFolderByPath(c, path, profile);

    const std::string& uuid = *identity->volumeUUID;
    std::vector<TrackedFolder> rows;
    {
        // The block returns the statement before the UPDATE below runs on the same connection. The
        // file id is cast to int64_t exactly as insertTrackedFolder stores it, so large ids still
        // compare equal.
        db::StatementLease s = c.query(
            "SELECT * FROM tracked_folder WHERE path = ? OR (volume_uuid = ? AND file_id = ?) "
            "ORDER BY id",
            path, uuid, static_cast<int64_t>(identity->fileID));
        rows = compatibleFolders(readFolders(s), profile);
    }
    // Identity goes before path. If row 3 has this path but another volume, and row 5 has this
    // volume and file id under an old path, row 5 is returned and takes over the new path.
    for (const TrackedFolder& row : rows) {
        // The query also returns rows that match by path alone; they wait for the second loop. A
        // row without a UUID is skipped here too.
        if (row.volumeUUID != uuid || row.rootFileID != identity->fileID) continue;
        if (row.path == path) return row;
        // Moved within its volume, or the volume is mounted under another name.
        c.run("UPDATE tracked_folder SET path = ? WHERE id = ?", path, row.id.rawValue);
        // `row` was read before the UPDATE and still holds the old path, hence the second read.
        return fetchTrackedFolder(c, row.id);
    }
    // Accepts a row at the same path if its volume is unknown or the same, as when the folder was
    // created anew with another file id. A row with a different UUID is refused: it belongs to
    // another volume that was mounted under this name.
    for (const TrackedFolder& row : rows) {
        if (row.path == path && (!row.volumeUUID || *row.volumeUUID == uuid)) return row;
    }
    return std::nullopt;
}

std::optional<TrackedFolder> History::findTrackedFolderByPath(db::Connection& c,
                                                              const FilePath& path,
                                                              const ScanProfile& profile) {
    // With several compatible rows at the path, the order makes the lowest id win on each call.
    db::StatementLease s = c.query("SELECT * FROM tracked_folder WHERE path = ? ORDER BY id", path);
    while (s.step()) {
        TrackedFolder folder = TrackedFolder::fromRow(s.row());
        if (isCompatible(folder.profile, profile)) return folder;
    }
    return std::nullopt;
}

TrackedFolder History::insertTrackedFolder(db::Connection& c, const FilePath& path,
                                           const ScanProfile& profile,
                                           const std::optional<std::string>& name,
                                           const std::optional<db::Bytes>& bookmark,
                                           int64_t retention, TimePoint created) {
    std::string profileText = sortedJsonText(profile.toJson());
    // Without an identity both columns stay empty, and the row can later be found by its path but
    // not by the identity part of the lookup.
    std::optional<FolderIdentity> identity = kel::folderIdentity(path);
    std::optional<std::string> volumeUUID;
    std::optional<int64_t> fileID;
    if (identity) {
        volumeUUID = identity->volumeUUID;
        fileID = static_cast<int64_t>(identity->fileID);
    }
    // Only a missing name falls back to the last path component; an empty string that was passed
    // in is kept. The path may hold bytes that are not UTF-8, so the fallback is converted
    // lossily.
    std::string folderName = name ? *name : lossyUtf8(storepath::pathName(path.bytes()));
    c.run(
        "INSERT INTO tracked_folder (name, path, bookmark, volume_uuid, file_id, profile, "
        "retention, created)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        folderName, path, bookmark, volumeUUID, fileID, profileText,
        std::max(retention, kMinimumRetention), created.referenceSeconds());
    // Reading the row back returns what was stored, such as a retention raised to the minimum. No
    // other insert may run on this connection before the row id is taken.
    return fetchTrackedFolder(c, TrackedFolderID(c.lastInsertRowID()));
}

// Takes the connection so that it can run inside a caller's read or write.
TrackedFolder History::fetchTrackedFolder(db::Connection& c, TrackedFolderID folder) {
    db::StatementLease s = c.query("SELECT * FROM tracked_folder WHERE id = ?", folder.rawValue);
    if (!s.step()) throw HistoryError::trackedFolderNotFound(folder);
    return TrackedFolder::fromRow(s.row());
}

TrackedFolder History::trackedFolder(TrackedFolderID folder) {
    return library_.performRead([&](db::Connection& c) { return fetchTrackedFolder(c, folder); });
}

// Returns the folders of all profiles at the path, without the compatibility filter, in id order.
// An untracked path gives an empty vector, not an error.
std::vector<TrackedFolder> History::trackedFoldersAtPath(const FilePath& url) {
    FilePath path = canonicalFolderPath(url);
    return library_.performRead([&](db::Connection& c) {
        db::StatementLease s =
            c.query("SELECT * FROM tracked_folder WHERE path = ? ORDER BY id", path);
        return readFolders(s);
    });
}

void History::renameTrackedFolder(TrackedFolderID folder, const std::string& name) {
    library_.performWrite([&](db::Connection& c) {
        updateTrackedFolder(c, "UPDATE tracked_folder SET name = ? WHERE id = ?", folder, name);
    });
}

void History::setTrackedFolderRetention(TrackedFolderID folder, int64_t retention) {
    library_.performWrite([&](db::Connection& c) {
        updateTrackedFolder(c, "UPDATE tracked_folder SET retention = ? WHERE id = ?", folder,
                            std::max(retention, kMinimumRetention));
    });
}

void History::setTrackedFolderProfile(TrackedFolderID folder, const ScanProfile& profile) {
    std::string profileText = sortedJsonText(profile.toJson());
    library_.performWrite([&](db::Connection& c) {
        updateTrackedFolder(c, "UPDATE tracked_folder SET profile = ? WHERE id = ?", folder,
                            profileText);
    });
}

void History::setTrackedFolderPath(TrackedFolderID folder, const FilePath& path) {
    // The lookups compare paths for equality, so the new path needs the same canonical form that
    // trackFolder searches for.
    FilePath canonical = canonicalFolderPath(path);
    library_.performWrite([&](db::Connection& c) {
        updateTrackedFolder(c, "UPDATE tracked_folder SET path = ? WHERE id = ?", folder,
                            canonical);
    });
}

void History::setTrackedFolderBookmark(TrackedFolderID folder,
                                       const std::optional<db::Bytes>& bookmark) {
    library_.performWrite([&](db::Connection& c) {
        updateTrackedFolder(c, "UPDATE tracked_folder SET bookmark = ? WHERE id = ?", folder,
                            bookmark);
    });
}

std::optional<FolderIdentity> History::folderIdentity(const FilePath& path) {
    // Without the qualifier this would call itself.
    return kel::folderIdentity(path);
}

}  // namespace kel
