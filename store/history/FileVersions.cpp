/*
 * Builds the history of one file over the snapshots of a tracked folder. The work has two stages:
 * first a lookup, by path or by file number, gives one VersionRow per snapshot, oldest first; then
 * collectFileVersions loads the records and compares each with the one just before it. Between the
 * stages, fileVersions may rewrite older rows of a path lookup so that they follow a renamed file.
 * The order and the number of the rows matter throughout, since an index stands for the same
 * snapshot in every list.
 */
#include "store/history/FileVersions.h"

#include <algorithm>

#include "model/Text.h"
#include "store/diff/Diff.h"
#include "store/diff/DiffEngine.h"
#include "store/format/ListRoots.h"
#include "store/format/StorePath.h"
#include "store/history/History.h"
#include "store/history/TrackedFolder.h"
#include "store/library/ListRows.h"
#include "store/library/ScanCoverage.h"
#include "store/types/FileStoreError.h"
#include "store/types/HistoryError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/Views.h"

namespace kel {

namespace {

// The snapshot's root path without trailing slashes: its first root, else
// `fallback`.
std::string rootPathOf(const KelvaneInfo& snapshot, const FilePath& fallback) {
    const FilePath& root = snapshot.roots.empty() ? fallback : snapshot.roots.front();
    return storepath::stripTrailingSlashes(root.bytes());
}

// The snapshots of the folder, oldest first.
std::vector<KelvaneInfo> snapshotsOldestFirst(db::Connection& c, TrackedFolderID folder) {
    // The result is dropped on purpose: this call makes an unknown folder fail, whereas
    // fetchSnapshots does not check that the folder exists and would not report it.
    History::fetchTrackedFolder(c, folder);
    std::vector<KelvaneInfo> snapshots = History::fetchSnapshots(c, folder);
    // fetchSnapshots returns the newest first, but every comparison here looks from an older
    // snapshot to the next newer one.
    std::reverse(snapshots.begin(), snapshots.end());
    return snapshots;
}

// The exact path of a stored row: its URL column when it has one (paths
// whose text loses bytes), else its path text.
std::string exactRowPath(const db::Row& row, int urlColumn, int textColumn) {
    if (!row.isNull(urlColumn)) {
        if (std::optional<FilePath> url =
                storepath::pathFromFileURL(lossyUtf8(row.textView(urlColumn))))
            return storepath::stripTrailingSlashes(url->bytes());
    }
    return storepath::stripTrailingSlashes(readFileSystemBytes(row, textColumn));
}

// The row of the file at `fullPath` in one snapshot, or none.
std::optional<RowID> rowAtPath(db::Connection& c, ListID list, const std::string& fullPath) {
    const std::string folderPath = storepath::parentPath(fullPath);
    // The folder is matched by its exact bytes, so only the file's own name can be ambiguous in
    // the query below.
    std::optional<int64_t> folder =
        c.fetchOne<int64_t>("SELECT id FROM folder WHERE list_id = ? AND path = ?", list.rawValue,
                            FilePath(folderPath));
    if (!folder) return std::nullopt;
    // c_path holds the path as text (lossy for bytes that are not UTF-8);
    // when several rows share that text, the one whose exact path matches
    // wins, else the first.
    db::StatementLease s =
        c.query("SELECT id, url, c_path FROM file WHERE folder_id = ? AND c_path = ?", *folder,
                lossyUtf8(fullPath));
    // Kept as the fallback while the loop goes on looking for an exact match. With no rows at all
    // it stays empty and the file counts as absent.
    std::optional<RowID> first;
    while (s.step()) {
        const RowID id(s.row().int64(0));
        if (!first) first = id;
        if (exactRowPath(s.row(), 1, 2) == fullPath) return id;
    }
    return first;
}

bool lacksCell(const FileRecord& r, ColumnID column) {
    return !r.value(column).has_value();
}

// Whether the missing file at `path` was inside one of the folders the
// snapshot's scan could not read.
bool insideUnreadable(const std::string& path, const std::vector<std::string>& unreadable) {
    for (const std::string& folder : unreadable) {
        // An empty entry covers every path, and an entry equal to the path covers the file itself.
        if (folder.empty() || folder == path) return true;
        // The root needs its own case: the general test below expects a slash right after the
        // folder's text, which for "/" would be the second character of "/a/b".
        if (folder == "/" && path.starts_with("/")) return true;
        // The slash check keeps the match on whole path components: "/a/b" covers "/a/b/c" but not
        // "/a/bc".
        if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/')
            return true;
    }
    return false;
}

// The row of the older snapshot that their comparison pairs with `row` as
// moved, or none (no move found, or scans that can't be compared).
std::optional<RowID> movedFrom(Library& library, const KelvaneInfo& older, const KelvaneInfo& newer,
                               RowID row) {
    // The older list is the base and the newer one the target, so an entry's target is matched
    // with `row` and its base is the row returned. A HistoryError from the comparison ends as no
    // move; other exceptions pass through to the caller.
    try {
        const DiffResultPtr diff = Diff(library).compare(older.id, newer.id, DiffOptions());
        for (const ChangeEntry& e : diff->entries)
            if (e.change == ChangeType::moved && e.target() == row) return e.base();
    } catch (const HistoryError&) {
        // Scans the comparison refuses show the file as they list it.
    }
    return std::nullopt;
}

// Follows the file of `rows` (found by path) back through the moves the
// comparison of two snapshots finds where an older snapshot lacks it, so
// that a file the comparison calls renamed is not new in its history.
// Whether a move was followed.
bool followMovesBack(Library& library, TrackedFolderID folder, std::vector<VersionRow>& rows) {
    bool followed = false;
    // Visits the indexes from the last down to 1, so that i - 1 is always valid; with fewer than
    // two rows the body never runs. Going from new to old lets a later step build on rows that an
    // earlier step replaced, and so follow several renames.
    for (size_t i = rows.size(); i-- > 1;) {
        // Only a gap just before a found row is worth a comparison, which keeps the costly diffs
        // to the places where the file seems to appear.
        if (!rows[i].row || rows[i - 1].row) continue;
        const std::optional<RowID> before =
            movedFrom(library, rows[i - 1].snapshot, rows[i].snapshot, *rows[i].row);
        if (!before) continue;
        const std::optional<FileRecord> old = Views(library).record(*before);
        if (!old) continue;
        // The old path is taken relative to the older snapshot's own root, because the roots of
        // two snapshots may differ.
        const std::string root = rootPathOf(rows[i - 1].snapshot, old->scanRoot);
        const std::string relative = DiffEngine::relativePath(old->url.bytes(), root);
        std::vector<VersionRow> earlier =
            library.performRead([&](db::Connection& c) { return rowsByPath(c, folder, relative); });
        // A snapshot made or deleted in between: the older rows stay as found.
        if (earlier.size() != rows.size()) break;
        // Replaces all older rows, including ones already found, since those belong to whatever
        // file had the later name before the move. Say b.txt is only in snapshot 2, and a.txt in 0
        // and 1: at i = 2 the rows 0 and 1 become those of a.txt, and at i = 1 there is no gap
        // left.
        for (size_t j = 0; j < i; ++j) rows[j].row = earlier[j].row;
        // The row paired by the comparison takes precedence over what the path lookup found in
        // that snapshot.
        rows[i - 1].row = *before;
        followed = true;
    }
    return followed;
}

}  // namespace

std::vector<VersionRow> rowsByPath(db::Connection& c, TrackedFolderID folder,
                                   std::string_view relativePath) {
    std::vector<VersionRow> out;
    for (KelvaneInfo& snapshot : snapshotsOldestFirst(c, folder)) {
        VersionRow pair{std::move(snapshot), std::nullopt};
        if (std::optional<FilePath> root = ScanCoverage::singleFolderRoot(c, pair.snapshot)) {
            // A root of "/" already ends in the separator; joining it like other roots would give
            // "//name", which matches no stored path.
            const std::string full = root->bytes() == "/"
                                         ? "/" + std::string(relativePath)
                                         : root->bytes() + "/" + std::string(relativePath);
            pair.row = rowAtPath(c, pair.snapshot.id, full);
        }
        // Pushed even without a row, so that the result has one entry per snapshot and its indexes
        // stay aligned with those of another lookup.
        out.push_back(std::move(pair));
    }
    return out;
}

VersionRow rowByIdentity(db::Connection& c, const KelvaneInfo& snapshot, uint64_t fileID,
                         const std::optional<std::string>& volumeUUID, bool isLocalVolume) {
    VersionRow pair{snapshot, std::nullopt};
    // The outer optional says whether the list exists, the inner one whether its column is NULL.
    // Both cases are passed to the decoder as no text.
    std::optional<std::optional<std::string>> text = c.fetchOne<std::optional<std::string>>(
        "SELECT volumes FROM list WHERE id = ?", snapshot.id.rawValue);
    const std::vector<StoredVolume> volumes =
        StoredVolume::decodeArray(text ? *text : std::nullopt);
    if (!volumeUUID || volumes.empty()) return pair;
    auto found = std::find_if(volumes.begin(), volumes.end(), [&](const StoredVolume& v) {
        return v.uuid && *v.uuid == *volumeUUID && v.local == isLocalVolume;
    });
    if (found == volumes.end()) return pair;
    // A file row refers to its volume by position in the list's decoded array, so the index found
    // here is the value to look up in `vol`. It holds for this snapshot only and must be worked
    // out anew for each one.
    const int64_t volume = found - volumes.begin();
    // The range is spelt out so that the list's partial index on (inode,
    // vol) serves the lookup; two hits mean the number is not unique.
    db::StatementLease s = c.query("SELECT id FROM file WHERE " + listRangeCondition(snapshot.id) +
                                       " AND inode = ? AND vol = ? LIMIT 2",
                                   static_cast<int64_t>(fileID), volume);
    std::vector<int64_t> ids;
    while (s.step()) ids.push_back(s.row().int64(0));
    if (ids.size() == 1) pair.row = RowID(ids.front());
    return pair;
}

std::vector<VersionRow> rowsByIdentity(db::Connection& c, TrackedFolderID folder, uint64_t fileID,
                                       const std::optional<std::string>& volumeUUID,
                                       bool isLocalVolume) {
    std::vector<VersionRow> out;
    for (const KelvaneInfo& snapshot : snapshotsOldestFirst(c, folder))
        out.push_back(rowByIdentity(c, snapshot, fileID, volumeUUID, isLocalVolume));
    return out;
}

// The order of the tests decides the result: a file that both moved and changed its size is
// reported as moved, and checksums count only once size and date agree.
std::optional<ChangeType> versionChange(
    bool isFirst, const std::optional<FileRecord>& previous,
    const std::optional<FileRecord>& current, bool detectMoves,
    const std::function<std::vector<std::string>()>& unreadable) {
    if (isFirst) return std::nullopt;
    // `previous` is the snapshot just before, not the last one that had the file. A file present,
    // absent, absent, present therefore gives no change, removed, no change, added.
    if (!previous) return current ? std::optional(ChangeType::added) : std::nullopt;
    if (!current) {
        // The older path is the one tested, as the newer snapshot has none. The callback runs only
        // on this branch, so its database read is spared for files that are present.
        return insideUnreadable(previous->url.bytes(), unreadable()) ? ChangeType::unknown
                                                                     : ChangeType::removed;
    }
    if (detectMoves && previous->url != current->url) return ChangeType::moved;
    if (previous->size() != current->size()) return ChangeType::modified;
    if (previous->value(ColumnID::date) != current->value(ColumnID::date))
        return ChangeType::modified;
    // With equal size and date, a missing checksum on either side is no evidence of a change.
    if (lacksCell(*previous, ColumnID::sha256) || lacksCell(*current, ColumnID::sha256))
        return ChangeType::unchanged;
    return previous->value(ColumnID::sha256) == current->value(ColumnID::sha256)
               ? ChangeType::unchanged
               : ChangeType::modified;
}

std::vector<FileVersion> collectFileVersions(Library& library, const std::vector<VersionRow>& rows,
                                             bool detectMoves) {
    std::vector<FileVersion> out;
    // Required, not just faster: `previous` points into this vector, and a reallocation in
    // push_back would leave it dangling. One push per row stays within the reserved capacity.
    out.reserve(rows.size());
    const std::optional<FileRecord>* previous = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const VersionRow& pair = rows[i];
        FileVersion version{pair.snapshot, pair.row, std::nullopt, std::nullopt, std::nullopt};
        // A row whose record can't be found leaves `record` empty, and the comparison below then
        // treats the file as absent from this snapshot.
        if (pair.row) version.record = Views(library).record(*pair.row);
        if (version.record) {
            const std::string root = rootPathOf(pair.snapshot, FilePath("/"));
            version.path = FilePath(DiffEngine::relativePath(version.record->url.bytes(), root));
        }
        const std::optional<FileRecord> none;
        version.change =
            versionChange(i == 0, previous ? *previous : none, version.record, detectMoves, [&] {
                return library.performRead([&](db::Connection& c) {
                    return ScanCoverage::fetchUnreadableFolders(c, pair.snapshot.id);
                });
            });
        out.push_back(std::move(version));
        // Points at the stored element, because `version` has been moved from. It is set even when
        // the record is empty, so that a gap is seen by the next round.
        previous = &out.back().record;
    }
    return out;
}

std::vector<FileVersion> fileVersionsByPath(Library& library, std::string_view relativePath,
                                            TrackedFolderID folder) {
    if (relativePath.starts_with("/")) relativePath.remove_prefix(1);
    const std::string path = storepath::stripTrailingSlashes(relativePath);
    std::vector<VersionRow> rows =
        library.performRead([&](db::Connection& c) { return rowsByPath(c, folder, path); });
    // Every row was looked up at the same relative path, so move detection stays off.
    return collectFileVersions(library, rows, false);
}

std::vector<FileVersion> fileVersionsByIdentity(Library& library, TrackedFolderID folder,
                                                uint64_t fileID,
                                                const std::optional<std::string>& volumeUUID,
                                                bool isLocalVolume) {
    std::vector<VersionRow> rows = library.performRead([&](db::Connection& c) {
        return rowsByIdentity(c, folder, fileID, volumeUUID, isLocalVolume);
    });
    // A file number stays with the file when its path changes, so here differing paths do mean a
    // move.
    return collectFileVersions(library, rows, true);
}

std::vector<FileVersion> fileVersions(Library& library, RowID row) {
    const ListID list = row.list();
    const KelvaneInfo info =
        library.performRead([&](db::Connection& c) { return ListRows::listInfo(c, list); });
    if (!info.trackedFolderID) throw HistoryError::notAFolderScan(list);
    std::optional<FileRecord> record = Views(library).record(row);
    if (!record) throw FileStoreError::listNotFound(list);
    // Identity is used only with a local volume that has a UUID, as rowByIdentity finds nothing
    // without one. All other files go by path.
    if (record->identity && record->identity->hasLocalVolumeUUID()) {
        return fileVersionsByIdentity(library, *info.trackedFolderID, record->identity->fileID,
                                      record->identity->volumeUUID, true);
    }
    const std::string root = rootPathOf(info, record->scanRoot);
    const std::string relative = DiffEngine::relativePath(record->url.bytes(), root);
    std::vector<VersionRow> rows = library.performRead(
        [&](db::Connection& c) { return rowsByPath(c, *info.trackedFolderID, relative); });
    // Move detection is on only if a move was really followed. Otherwise the relative path is the
    // same in every snapshot, and full paths that differ through the folder's root alone must not
    // read as a move.
    const bool followed = followMovesBack(library, *info.trackedFolderID, rows);
    return collectFileVersions(library, rows, followed);
}

std::string versionChangeWord(const FileVersion& version, const FileVersion* previous) {
    if (!version.change) return {};
    const bool bothRecorded = previous && previous->record && version.record;
    switch (*version.change) {
        case ChangeType::moved:
            // Only the parent folders are compared, through comparisonKey: "docs/a" to "docs/b" is
            // a rename, "docs/a" to "old/a" a move. If a path is missing on either side, the
            // answer is "Moved".
            if (bothRecorded && previous->path && version.path &&
                comparisonKey(folderOfPath(previous->path->bytes())) ==
                    comparisonKey(folderOfPath(version.path->bytes())))
                return "Renamed";
            return "Moved";
        case ChangeType::modified:
            // Only the date changed, the contents are the same.
            if (bothRecorded && previous->record->size() == version.record->size() &&
                !lacksCell(*previous->record, ColumnID::sha256) &&
                previous->record->value(ColumnID::sha256) ==
                    version.record->value(ColumnID::sha256))
                return "Touched";
            // Also reached when the sizes match but the older record has no checksum, since equal
            // contents can't be shown then.
            return "Modified";
        default:
            return std::string(title(*version.change));
    }
}

}  // namespace kel
