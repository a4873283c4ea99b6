// The open library: one SQLite database file holding every stored list,
// opened as a connection pool in write-ahead-log mode and migrated to the
// current schema (or, opened only to read, left exactly as it is). The
// store is shared by reference between every reader and writer of lists;
// its fields never change after opening, and the caches it owns guard
// themselves.
//
// It is the handle of the library: it opens it (store/library/Library.h:
// the pool, the main thread's connection, the roots cache, the routing of
// reads), owns it and the background purge of marked lists, keeps the
// library's maintenance (integrity, checkpoints, storage figures and
// compaction), and hands out the interfaces of the folders below it
// (folders(), views(), lists(), diff(), history()). The lists' interface
// makes the writers of store/write/; the history hands the lists it marks
// for deletion to the lists' deletion.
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
#include "store/diff/Diff.h"
#include "store/folders/Folders.h"
#include "store/history/History.h"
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
struct StorageInfo;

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
    // (store/folders/Folders.h, store/views/Views.h, store/lists/Lists.h,
    // store/diff/Diff.h, store/history/History.h)

    Folders& folders() { return folders_; }
    Views& views() { return views_; }
    Lists& lists() { return lists_; }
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
    Diff diff_;
    Lists lists_;
    History history_;
};

}  // namespace kel
