// The tracked folders and their snapshots: registering and finding a
// folder (by path, or by volume and file number when its drive is mounted
// elsewhere), reading and changing it, its scans (the lists whose
// tracked_folder_id names it), joining lists to it and detaching them,
// pruning beyond its retention, adopting plain lists, and the per-folder
// summaries of the sidebar. The members taking a connection run inside the
// caller's read or write; every other write is one write transaction, its
// checks included, so a failure changes nothing, and every other read is
// one read routed as Library reads.
//
// Deleting a folder with its scans and pruning mark lists as being
// deleted; the lists are then handed to the store's list deletion (given
// at construction: it evicts them from the caches and starts the
// background purge when asked).
//
// Threading: any thread; it holds nothing but the library, which guards
// itself, and the deletion callback, which does too. Errors: HistoryError,
// FileStoreError::listNotFound where a list is missing or being deleted,
// and the database's errors.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/db/Connection.h"
#include "store/library/Library.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct FolderIdentity;
struct TrackedFolder;
struct TrackedFolderSummary;

class History {
  public:
    // Hands lists just marked as being deleted on; starts the background
    // purge when `startPurge` is set. Called after the write that marked
    // them, never for no lists.
    using ListDeletion = std::function<void(const std::vector<ListID>& lists, bool startPurge)>;

    History(Library& library, ListDeletion deleteLists)
        : library_(library), deleteLists_(std::move(deleteLists)) {}

    // ---- Tracked folders (TrackedFolders.cpp, TrackedFolderSummaries.cpp,
    // TrackedFolderDeletion.cpp) ----

    // The identity of a path, as the application asks for it when a
    // folder's drive is mounted at another place.
    static std::optional<FolderIdentity> folderIdentity(const FilePath& path);

    // Finds the tracked folder a scan of `folder` with `profile` belongs to,
    // or registers a new one (name: the given one, else the folder's name;
    // retention raised to at least 2). A found folder is returned as stored,
    // except that a folder recognised by identity at a new path gets that path.
    TrackedFolder trackFolder(const FilePath& folder, const ScanProfile& profile,
                              const std::optional<std::string>& name,
                              const std::optional<db::Bytes>& bookmark, int64_t retention);
    // Inside the caller's write: the folder for a canonical path whose stored
    // profile is compatible with `profile` (no difference that changes the
    // listed files). On a removable volume, with an identity that has a
    // volume UUID, a row with the same UUID and inode wins over a row at the
    // path, and its stored path is brought up to date.
    static std::optional<TrackedFolder> findTrackedFolder(
        db::Connection& c, const FilePath& path, const ScanProfile& profile,
        const std::optional<FolderIdentity>& identity);
    // The lowest-id folder at the path with a compatible profile.
    static std::optional<TrackedFolder> findTrackedFolderByPath(db::Connection& c,
                                                                const FilePath& path,
                                                                const ScanProfile& profile);
    static TrackedFolder insertTrackedFolder(db::Connection& c, const FilePath& path,
                                             const ScanProfile& profile,
                                             const std::optional<std::string>& name,
                                             const std::optional<db::Bytes>& bookmark,
                                             int64_t retention, TimePoint created);

    TrackedFolder trackedFolder(TrackedFolderID folder);
    static TrackedFolder fetchTrackedFolder(db::Connection& c, TrackedFolderID folder);
    // Every folder at the URL's canonical path, whatever its profile, by id.
    std::vector<TrackedFolder> trackedFoldersAtPath(const FilePath& url);
    // One summary per folder, newest scan (or the folder's own creation
    // when it has none) first; equal dates put the higher id first.
    std::vector<TrackedFolderSummary> trackedFolderSummaries();
    // The same made from lists already read, so that a reload reads each
    // list once: `lists` are those of Lists::all() (every list not
    // being deleted, newest first), and the summaries are what the member
    // above would read with those lists stored. The folders' rows and the
    // library's sizes are read here; the lists are not.
    std::vector<TrackedFolderSummary> trackedFolderSummaries(const std::vector<KelvaneInfo>& lists);
    static std::vector<TrackedFolderSummary> fetchTrackedFolderSummaries(db::Connection& c,
                                                                         int64_t fileBytes,
                                                                         int64_t freeBytes);

    void renameTrackedFolder(TrackedFolderID folder, const std::string& name);
    // Values below 2 are stored as 2.
    void setTrackedFolderRetention(TrackedFolderID folder, int64_t retention);
    void setTrackedFolderProfile(TrackedFolderID folder, const ScanProfile& profile);
    // Stores the canonical form of `path`.
    void setTrackedFolderPath(TrackedFolderID folder, const FilePath& path);
    void setTrackedFolderBookmark(TrackedFolderID folder, const std::optional<db::Bytes>& bookmark);

    // Deletes the folder. Its scans stay as saved plain lists, or, with
    // `deleteScans`, are marked for deletion and returned (the background
    // purge starts when `startPurge` is set).
    std::vector<ListID> deleteTrackedFolder(TrackedFolderID folder, bool deleteScans,
                                            bool startPurge);

    // ---- Snapshots (Snapshots.cpp, ListAdoption.cpp) ----

    // The folder's snapshots, newest first; trackedFolderNotFound for a
    // folder that does not exist.
    std::vector<KelvaneInfo> snapshots(TrackedFolderID folder);
    // The folder's lists that are not being deleted, newest first (equal
    // dates: higher id first). Does not check that the folder exists.
    static std::vector<KelvaneInfo> fetchSnapshots(db::Connection& c, TrackedFolderID folder);
    // The newest finished snapshot (newer cancelled or running scans are
    // passed over), or nothing.
    std::optional<KelvaneInfo> latestFinishedSnapshot(TrackedFolderID folder);
    // Makes an existing list a snapshot of the folder after checking that it
    // scanned exactly that folder with settings that list the same files.
    void attachList(ListID list, TrackedFolderID folder);
    // Makes a new scan's list a snapshot of the folder without checking it.
    void linkList(ListID list, TrackedFolderID folder);
    void unlinkList(ListID list);
    // Marks the folder's unsaved finished or cancelled snapshots beyond its
    // retention (at least 2) as being deleted, oldest ones, and returns them.
    std::vector<ListID> applyRetention(TrackedFolderID folder, bool startPurge);
    // The folders the list's scan could not read; stored text that does
    // not decode gives none (store/library/ScanCoverage.h reads them).
    std::vector<std::string> unreadableFolders(ListID list);

    // Adopts the plain lists that scanned one folder as snapshots of
    // tracked folders, in one write: lists of one folder and the same
    // list-changing settings form a group, linked oldest first to the
    // compatible folder at that path, or to a new folder (the newest list's
    // profile, the oldest list's date, retention 10) when the group holds
    // at least max(1, minimumScans) lists. Returns the folders linked, in
    // the order their groups first occur. Applies no retention.
    std::vector<TrackedFolderID> trackList(int64_t minimumScans);

  private:
    Library& library_;
    ListDeletion deleteLists_;
};

}  // namespace kel
