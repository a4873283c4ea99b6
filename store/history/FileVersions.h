// A file followed through every snapshot of its tracked folder: for each
// snapshot, oldest first, the file's row and record there (when it is
// there), its path relative to that snapshot's root, and how it changed
// since the snapshot before.
//
// The file is followed by its identity (file number on a local volume with a
// UUID) when its record has one, otherwise by its path relative to the
// folder. Paths are bytes: folder paths are matched exactly (TEXT when UTF-8,
// BLOB otherwise), and files by their stored path text, the exact bytes
// deciding between rows that share that text.
//
// Threading: each operation blocks its caller and runs a sequence of
// separate reads routed as Library reads (the list, the record,
// the rows of all snapshots in one read, then one read per found row and
// per removed-or-unknown check); no transaction spans them, so a write
// landing between them can show in the result.
//
// Errors: FileStoreError::listNotFound (the row's list is missing or being
// deleted, the row has no record, or a snapshot vanished before its
// unreadable folders were read), HistoryError::notAFolderScan (the row's
// list belongs to no tracked folder), HistoryError::trackedFolderNotFound,
// and database errors. No partial list is returned.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FileRecord.h"
#include "store/db/Connection.h"
#include "store/types/ChangeType.h"
#include "store/types/StoreIdentifiers.h"
#include "store/types/StoreTypes.h"

namespace kel {

class Library;

struct FileVersion {
    KelvaneInfo snapshot;
    std::optional<RowID> row;          // absent when the file was not found there
    std::optional<FileRecord> record;  // absent without a row or a stored record
    std::optional<FilePath> path;      // relative to the snapshot's root; absent without a record
    // Since the previous version; absent for the first version and when the
    // file is in neither of the two snapshots.
    std::optional<ChangeType> change;

    bool operator==(const FileVersion&) const = default;
};

// A snapshot with the file's row in it, when found.
struct VersionRow {
    KelvaneInfo snapshot;
    std::optional<RowID> row;

    bool operator==(const VersionRow&) const = default;
};

// The versions of the file of `row` (the inspector's entry). A file
// followed by its path is followed back through the moves that comparing
// two snapshots finds (by content), one comparison where an older snapshot
// lacks the file, so that its history and the comparison agree.
std::vector<FileVersion> fileVersions(Library& library, RowID row);
// The versions of the file at `relativePath` inside the tracked folder (a
// leading "/" is dropped, trailing ones are stripped). Moves are not
// followed.
std::vector<FileVersion> fileVersionsByPath(Library& library, std::string_view relativePath,
                                            TrackedFolderID folder);
// The versions of the file with that number on that volume; moves are
// reported.
std::vector<FileVersion> fileVersionsByIdentity(Library& library, TrackedFolderID folder,
                                                uint64_t fileID,
                                                const std::optional<std::string>& volumeUUID,
                                                bool isLocalVolume);

// Inside one read: the folder's snapshots, oldest first, each with the row
// at the relative path (a snapshot that is not the scan of one folder has
// none).
std::vector<VersionRow> rowsByPath(db::Connection& c, TrackedFolderID folder,
                                   std::string_view relativePath);
// Inside one read: the folder's snapshots, oldest first, each with
// rowByIdentity.
std::vector<VersionRow> rowsByIdentity(db::Connection& c, TrackedFolderID folder, uint64_t fileID,
                                       const std::optional<std::string>& volumeUUID,
                                       bool isLocalVolume);
// The one row of the snapshot with that file number on the stored volume
// with that UUID and locality; none when the UUID is absent, no volume
// matches, or the number is on no row or on more than one.
VersionRow rowByIdentity(db::Connection& c, const KelvaneInfo& snapshot, uint64_t fileID,
                         const std::optional<std::string>& volumeUUID, bool isLocalVolume);

// One version per pair, in the pairs' order, each with its record, path
// and change since the one before.
std::vector<FileVersion> collectFileVersions(Library& library, const std::vector<VersionRow>& rows,
                                             bool detectMoves);

// The change between two versions, by the first rule that applies: none
// for the first version or when neither has a record; added; unknown when
// the file went missing inside a folder the snapshot could not read
// (`unreadable` is read only then); removed; moved (only with
// `detectMoves`, when the paths differ); modified by size, by modification
// date, or by checksums when both have one; otherwise unchanged.
std::optional<ChangeType> versionChange(
    bool isFirst, const std::optional<FileRecord>& previous,
    const std::optional<FileRecord>& current, bool detectMoves,
    const std::function<std::vector<std::string>()>& unreadable);

// The word a comparison of the two scans shows for the change of `version`
// since `previous` (the version before, or none): "Renamed" for a move
// within its folder, "Moved" for one to another, "Touched" for a modification
// of the date alone (equal sizes and checksums), else the change's title;
// empty without a change.
std::string versionChangeWord(const FileVersion& version, const FileVersion* previous);

}  // namespace kel
