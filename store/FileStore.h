// The open library: one SQLite database file holding every stored list,
// opened as a connection pool in write-ahead-log mode and migrated to the
// current schema (or, opened only to read, left exactly as it is). The
// store is shared by reference between every reader and writer of lists;
// its fields never change after opening, and the caches it owns guard
// themselves.
//
// It is the handle of the library: it opens it (store/library/Library.h:
// the pool, the main thread's connection, the roots cache, the routing of
// reads), owns it and the background purge, keeps the library's
// maintenance (integrity, checkpoints, storage figures and compaction), and
// hands out the interfaces of the folders below it (folders(), views(),
// diff(), history()); the history hands the lists it marks for deletion
// back to the store's list deletion. The folders above it (lists/, write/)
// still define groups of its members.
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
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "model/Cancellation.h"
#include "store/diff/Diff.h"
#include "store/folders/Folders.h"
#include "store/history/History.h"
#include "store/library/Library.h"
#include "store/library/ListRows.h"
#include "store/types/StoreTypes.h"
#include "store/views/Views.h"

namespace kel {

namespace db {
class Migrator;
class Value;
}  // namespace db

class BackgroundPurge;
struct FileQuery;
struct KelvaneDocument;
class ListWriter;
struct RemovedRows;
struct StorageInfo;
struct ViewSpec;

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
    // (store/folders/Folders.h, store/views/Views.h, store/diff/Diff.h,
    // store/history/History.h)

    Folders& folders() { return folders_; }
    Views& views() { return views_; }
    Diff& diff() { return diff_; }
    History& history() { return history_; }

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

    // ---- Lists (store/lists/ListRecords.cpp; the writer in store/write/) ----

    // All lists not being deleted, newest first (equal dates: highest id first).
    std::vector<KelvaneInfo> lists();
    KelvaneInfo info(ListID list);
    void rename(ListID list, const std::string& name);
    void setSaved(ListID list, bool saved);
    // Deletes the list now, in one write, with everything it holds.
    void discardList(ListID list);
    // Marks the list as being deleted and starts the background purge.
    void deleteList(ListID list);
    // The start-up clean-up, run before any scan starts: marks every unsaved
    // plain list and every unsaved interrupted scan of a tracked folder,
    // except those in `keep` (a list left scanning is never kept, and a saved
    // one becomes cancelled). Returns the marked lists. Callers compute
    // `keep` from lists() and do not run the clean-up when that read failed.
    std::vector<ListID> discardUnsavedLists(const std::set<ListID>& keep, bool purge);

    // Makes the writer of a new list (the list row is inserted at once).
    std::unique_ptr<ListWriter> makeListWriter(const std::string& name,
                                               const std::optional<ScanProfile>& profile,
                                               const std::vector<FilePath>& roots,
                                               const std::optional<Json>& query,
                                               const std::optional<std::string>& generator,
                                               TimePoint created);

    // ---- Deleting (store/lists/ListDeletion.cpp) ----

    // Purges every list marked for deletion before returning; the first
    // error is thrown and the rest is left for a later purge.
    void purgeDeletedLists(int64_t batchSize);
    void purgeList(ListID list, int64_t batchSize);
    static std::optional<ListID> nextDeletedList(db::Connection& c);
    // Inside the caller's write: all given lists or none.
    static void deleteListsNow(db::Connection& c, const std::vector<ListID>& lists);
    static std::vector<std::pair<std::string, int64_t>> perListIndexes(db::Connection& c);
    static void dropListIndexes(ListID list, db::Connection& c);
    static void dropOrphanListIndexes(db::Connection& c);
    // The list's index in per-list index names ("file_size_L12" → 12).
    static std::optional<int64_t> listOfIndexName(std::string_view name);

    // Starts (or nudges) the background purge of marked lists.
    void scheduleListDeletion();
    // Evicts the given lists from the caches and, when asked and there is at
    // least one, starts the background purge. Nothing happens for no lists.
    // (History hands the lists it marks to this.)
    void scheduleListDeletion(const std::vector<ListID>& lists, bool startPurge);
    // Waits until no background purge is pending or running (tests, quit).
    void waitForBackgroundPurge();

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

    // The library's storage figures (store/history/StorageInfo.h).
    StorageInfo storageInfo();
    // Rebuilds the database file without its free pages when the free space
    // reaches both minimums, then empties the log. Returns the bytes the
    // file shrank by (0 when nothing was done or it did not shrink).
    int64_t compact(int64_t minimumFreeBytes, double minimumFreeFraction);

    // ---- Lists made from rows, list documents (store/lists/ListsFromRows.cpp,
    // DocumentImport.cpp, DocumentExport.cpp) ----
    // (model/ListDocument.h defines the document; callers of document()
    // include store/views/ViewSpec.h.)

    // Saves the chosen rows of `list` (with everything below chosen folders
    // when asked) as a new saved list with the source's profile and
    // generator, the source's roots that hold the rows, and `query` (an
    // empty query when none is given). Returns the new list.
    ListID makeList(const std::string& name, ListID list, std::span<const RowID> rows,
                    const std::optional<FileQuery>& query, bool includeFolderContents,
                    int64_t batchSize);
    // Adds the chosen rows of `source` whose paths `target` does not hold
    // yet. The target is never changed in place: a new list with its rows,
    // name, settings and saved state followed by the added rows replaces
    // it, and the old one is deleted only after the new one is complete.
    // Returns the new list, or `target` itself when nothing was added.
    // notAPlainList when the target is a folder's scan or isn't finished.
    ListID addRecords(std::span<const RowID> rows, ListID source, ListID target,
                      bool includeFolderContents, int64_t batchSize);
    // The records of the chosen rows that belong to `list` (each once, with
    // the rows below chosen folders that are not packages when asked), by
    // ascending record number; rows that no longer exist are left out.
    std::vector<FileRecord> recordsForRows(ListID list, std::span<const RowID> rows,
                                           bool includeFolderContents);
    // The roots, in their order, that are the scan root of some record.
    static std::vector<FilePath> rootsHolding(const std::vector<FileRecord>& records,
                                              const std::vector<FilePath>& roots);

    // Writes the document's items as a new list (named `name`, else after
    // its first root, else "Imported") in writes of `batchSize` records (1
    // when below 1). A document whose items leave their roots is refused
    // before anything is written; any later failure removes the half-written
    // list and passes the error on.
    ListID importDocument(const KelvaneDocument& document, const std::optional<std::string>& name,
                          int64_t batchSize);
    // The list (every row, folder rows included) or one view of it (its
    // rows in its order) as a document with the list's roots, profile,
    // query and creation date; the generator given, else the list's.
    // std::invalid_argument for a view of another list.
    KelvaneDocument document(ListID list, const std::optional<ViewSpec>& view,
                             const std::optional<std::string>& generator);

    // ---- Removing rows (store/lists/RowRemoval.cpp) ----
    // Each write is one write transaction, all or nothing.

    // Removes rows of one or more lists from the library (files on disk
    // are untouched), keeping the name indexes, folder links, list counts
    // and folder totals right. A list that is missing or being deleted
    // fails the whole call with listNotFound. Ids without a row are ignored.
    void removeRecords(std::span<const RowID> ids);
    // The same, handing back the removed rows whole for restoreRemovedRows
    // (undo); capturing again with the same ids is the redo. Rows are
    // captured in one read and removed in the next write.
    RemovedRows captureRemovedRows(std::span<const RowID> ids);
    // Puts removed rows back. Only rows whose id is free are inserted, and
    // only those are indexed and relinked; a list that is missing or being
    // deleted fails the whole call with listNotFound.
    void restoreRemovedRows(const RemovedRows& removed);
    // The steps of both, inside the caller's write.
    static void removeRows(db::Connection& c, const std::map<ListID, std::vector<RowID>>& groups);
    static void restoreRows(db::Connection& c, const RemovedRows& removed,
                            const std::set<ListID>& lists);
    // file_count, folder_row_count and total_bytes from the list's rows.
    static void recountList(db::Connection& c, ListID list);

  private:
    FileStore(FilePath url, Options options, bool isTemporary);
    void openDatabase(bool readOnly = false, MigrationProgress progress = {},
                      bool createsNothing = false);
    void backgroundPurgeLoop();

    std::shared_ptr<Library> library_;
    // The library's fields, by the names the members below use.
    const FilePath& url_;
    const Options& options_;
    std::unique_ptr<db::DatabasePool>& pool_;
    std::unique_ptr<db::DatabaseQueue>& uiQueue_;
    RootsCache& roots_;

    Folders folders_;
    Views views_;
    Diff diff_;
    History history_;

    // The background purge: one worker thread, started on first use and
    // joined when the store goes; it stops between batches
    // (store/BackgroundPurge.h).
    std::unique_ptr<BackgroundPurge> purge_;
};

}  // namespace kel
