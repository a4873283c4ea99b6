// The open library: one SQLite database file holding every stored list,
// opened as a connection pool in write-ahead-log mode and migrated to the
// current schema (or, opened only to read, left exactly as it is). The
// store is shared by reference between every reader and writer of lists;
// its fields never change after opening, and the caches it owns guard
// themselves.
//
// It is the handle of the library: it opens it (store/library/Library.h:
// the pool, the main thread's connection, the roots cache, the routing of
// reads), owns it and the background purge of marked lists, and hands out
// the interfaces of the folders below it (folders(), views(), lists(); the
// lists' interface makes the writers of store/write/). The folders above
// it (history/, diff/) still define groups of its members.
//
// Reads that are not bound to a connection run on the main thread's own
// read-only connection when called on the main thread (so the interface
// never queues behind background reads), otherwise as one read of the pool.
// Every write is one write transaction of the pool's single writer.
#pragma once

// What the declarations below need whole; everything else is declared
// ahead. StoreTypes.h brings the store's vocabulary (identifiers, list and
// folder records, FilePath, Json, ScanProfile, TimePoint) with <cstdint>,
// <map>, <optional>, <string> and <vector>; RootsCache.h (through
// Library.h) brings FileRecord.
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "model/Cancellation.h"
#include "store/folders/Folders.h"
#include "store/library/Library.h"
#include "store/library/ListRows.h"
#include "store/lists/Lists.h"
#include "store/types/StoreTypes.h"
#include "store/views/Views.h"

namespace kel {

namespace db {
class Migrator;
class Value;
}  // namespace db

class BackgroundPurge;
struct DiffOptions;
struct DiffResult;
struct FolderIdentity;
struct StorageInfo;
struct TrackedFolder;
struct TrackedFolderSummary;

// Where the bodies are: each section below names the folder of store/
// that holds its members, one file per group of members.
class FileStore : public std::enable_shared_from_this<FileStore> {
  public:
    using Options = StoreOptions;

    // ---- Opening, locations and read routing (store/FileStore.cpp) ----

    // The options the application opens its library with.
    static Options applicationOptions() { return Options{}; }

    // How far a migration of the library has come: its identifier and the
    // part done, 0 to 1. Only migrations that take long on a large library
    // report (building indexes over every stored row); called on the
    // opening thread.
    using MigrationProgress = std::function<void(std::string_view migration, double done)>;

    // Opens (creating when missing) the library at `path`, migrating it
    // when it is older than this build. Throws FileStoreError (notALibrary,
    // unsupportedSchema, readOnlyLibrary) or the database's error.
    static std::shared_ptr<FileStore> open(const FilePath& path, const Options& options,
                                           MigrationProgress progress = {});
    // Opens the existing library at `path` only to read it: nothing is
    // written to the file or created beside it that the library's own
    // readers would not share (store/db/ReadOnlyOpening.h), no migration
    // runs, and every write fails with the database's readOnly error. On a
    // full disk, where the log's index can't be made, the file is read
    // creating nothing at all.
    // Throws FileStoreError (notALibrary, unsupportedSchema, outdatedLibrary
    // when a migration is due) or the database's error.
    static std::shared_ptr<FileStore> openToRead(const FilePath& path, const Options& options);
    // Whether another connection holds the existing library at `path` in a
    // write transaction right now (a kelvane command writing it): opening
    // it for writing would wait for that to end. Answers at once; false
    // when the file is missing or can't be looked at that way (open()
    // then reports why).
    static bool isBeingWritten(const FilePath& path);
    // A new library in a private temporary folder, removed (database, -wal
    // and -shm files) when the last reference goes.
    static std::shared_ptr<FileStore> temporary(const Options& options);
    // The same in a given folder (tests).
    static std::shared_ptr<FileStore> temporaryIn(const FilePath& folder, const Options& options);

    // $XDG_DATA_HOME/Kelvane/Library.sqlite (default ~/.local/share/...).
    static FilePath defaultLibraryPath();
    // The folder temporary stores live in: KelvaneKit inside
    // $XDG_RUNTIME_DIR, or inside a private per-user folder of the system's
    // temporary directory that is checked for its owner and mode. Created
    // when missing; throws std::system_error when it can't be made safe.
    static FilePath temporaryFolder();

    // Reads made on the thread marked here go to the store's main-thread
    // connection. The application marks its user-interface thread once.
    static void designateMainThread() { Library::designateMainThread(); }

    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    const FilePath& url() const { return url_; }
    const Options& options() const { return options_; }
    bool isTemporary() const { return library_->isTemporary(); }
    bool isReadOnly() const { return library_->isReadOnly(); }
    bool hasMainThreadConnection() const { return uiQueue_ != nullptr; }
    RootsCache& rootsCache() { return roots_; }
    db::DatabasePool& pool() { return *pool_; }
    // What every folder's interface reads and writes through.
    Library& library() { return *library_; }

    // ---- The interfaces of the folders below the store ----
    // (store/folders/Folders.h, store/views/Views.h, store/lists/Lists.h)

    Folders& folders() { return folders_; }
    Views& views() { return views_; }
    Lists& lists() { return lists_; }

    // True when the library has the trigram full-text table; errors give
    // false.
    bool hasTrigramIndex();

    // The migrator with every migration of the schema, in order; "trigram"
    // only when asked for (store/migrations/Migrations.cpp).
    static db::Migrator migrator(bool trigramIndex, MigrationProgress progress = {});

    // One read, routed as described above; the body's errors pass through.
    template <class F>
    auto performRead(F&& body) -> std::invoke_result_t<F&, db::Connection&> {
        return library_->performRead(std::forward<F>(body));
    }
    // One write transaction of the pool's writer.
    template <class F>
    auto performWrite(F&& body) -> std::invoke_result_t<F&, db::Connection&> {
        return library_->performWrite(std::forward<F>(body));
    }

    // ---- Maintenance (store/Maintenance.cpp) ----

    // PRAGMA quick_check and the full-text integrity checks; throws the
    // first problem, repairs nothing.
    void integrityCheck();
    // What SQLite's full integrity check finds wrong in the file, at most
    // `limit` lines; empty when the library is whole. Only reads.
    std::vector<std::string> integrityProblems(int limit = 100);
    // A checkpoint of the log on a connection held outside a transaction.
    static db::CheckpointResult walCheckpoint(db::Connection& c, db::CheckpointMode mode);
    // A checkpoint on the writer; errors are dropped.
    void checkpoint(db::CheckpointMode mode);
    bool nameKeysAreCurrent(ListID list);
    void rebuildNameKeys(ListID list, std::optional<NameSortKey::Kind> kind);

    // Identifier of the current locale, as stored with name keys.
    static std::string currentLocaleIdentifier();

    // ---- Tracked folders and snapshots (store/history/) ----
    //
    // A tracked folder's scans are its snapshots: lists whose
    // tracked_folder_id names it. Every write below is one write
    // transaction, its checks included, so a failure changes nothing.
    // Reads follow the read routing above. Errors: HistoryError, and
    // FileStoreError::listNotFound where a list is missing or being deleted.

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
    static std::vector<TrackedFolderSummary> fetchTrackedFolderSummaries(db::Connection& c,
                                                                         int64_t fileBytes,
                                                                         int64_t freeBytes);
    // The folder's lists that are not being deleted, newest first (equal
    // dates: higher id first). Does not check that the folder exists.
    static std::vector<KelvaneInfo> fetchSnapshots(db::Connection& c, TrackedFolderID folder);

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
    // Evicts the given lists from the caches and, when asked and there is at
    // least one, starts the background purge. Nothing happens for no lists.
    // (Lists::scheduleListDeletion, store/lists/ListDeletion.cpp)
    void scheduleListDeletion(const std::vector<ListID>& lists, bool startPurge);

    // The folder's snapshots, newest first; trackedFolderNotFound for a
    // folder that does not exist.
    std::vector<KelvaneInfo> snapshots(TrackedFolderID folder);
    // The newest finished snapshot (newer cancelled or running scans are
    // passed over), or nothing.
    std::optional<KelvaneInfo> latestFinishedSnapshot(TrackedFolderID folder);
    // The one folder a list scanned (trailing slashes stripped), or nothing
    // for a query result, several roots, or dropped files.
    static std::optional<FilePath> singleFolderRoot(db::Connection& c, const KelvaneInfo& list);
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
    // not decode gives none.
    std::vector<std::string> unreadableFolders(ListID list);
    static std::vector<std::string> fetchUnreadableFolders(db::Connection& c, ListID list);

    // Adopts the plain lists that scanned one folder as snapshots of
    // tracked folders, in one write (store/history/ListAdoption.cpp): lists
    // of one folder and the same list-changing settings form a group,
    // linked oldest first to the compatible folder at that path, or to a
    // new folder (the newest list's profile, the oldest list's date,
    // retention 10) when the group holds at least max(1, minimumScans)
    // lists. Returns the folders linked, in the order their groups first
    // occur. Applies no retention.
    std::vector<TrackedFolderID> trackList(int64_t minimumScans);

    // ---- Comparing two scans (store/diff/FileStoreDiff.cpp) ----
    std::shared_ptr<const DiffResult> diff(ListID base, ListID target, const DiffOptions& options);

    // ---- Library storage (store/history/StorageInfo.cpp) ----

    StorageInfo storageInfo();
    // Rebuilds the database file without its free pages when the free space
    // reaches both minimums, then empties the log. Returns the bytes the
    // file shrank by (0 when nothing was done or it did not shrink).
    int64_t compact(int64_t minimumFreeBytes, double minimumFreeFraction);

  private:
    FileStore(FilePath url, Options options, bool isTemporary);
    void openDatabase(bool readOnly = false, MigrationProgress progress = {},
                      bool createsNothing = false);

    std::shared_ptr<Library> library_;
    // The library's fields, by the names the members below use.
    const FilePath& url_;
    const Options& options_;
    std::unique_ptr<db::DatabasePool>& pool_;
    std::unique_ptr<db::DatabaseQueue>& uiQueue_;
    RootsCache& roots_;

    // The background purge of marked lists (store/library/BackgroundPurge.h),
    // shared with the writers the store made; made before the lists'
    // interface, which holds it.
    std::shared_ptr<BackgroundPurge> purge_;

    Folders folders_;
    Views views_;
    Lists lists_;
};

}  // namespace kel
