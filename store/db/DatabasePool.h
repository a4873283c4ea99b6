// A connection pool over one database file in write-ahead-log mode: one
// writer connection used under one lock, and up to a bounded number of
// reader connections. In WAL mode readers never block the writer, and a read
// transaction keeps seeing the state committed when it began.
//
// - write: one BEGIN IMMEDIATE transaction on the writer, committed when the
//   body returns and rolled back when it throws.
// - writeWithoutCheckpoint: the same, but its commit asks for no checkpoint:
//   a writer appending many transactions in a row asks on its own schedule.
// - writeWithoutTransaction: the writer outside a transaction, for
//   checkpoints and VACUUM (which cannot run inside one). It begins once
//   the background checkpoint has ended, and its commits ask for none.
// - read: one transaction on a reader; the snapshot is taken when the read
//   begins, so everything the body reads is from one committed state.
//
// No commit copies the write-ahead log back into the database: once the
// log holds kCheckpointFrames pages a commit asks the pool's background
// checkpointer, which copies it on a connection of its own while writes go
// on. Only writeWithoutTransaction ever waits for a checkpoint, but for a
// write that begins while a checkpoint asked to empty the log cuts the
// file, which it waits for (busy timeout).
//
// A read-only pool has no writer: it never switches the journal mode or
// creates the file, its readers open as ReadOnlyOpening.h chooses, and
// every write fails with DatabaseError::readOnly.
//
// A connection is never used by two threads at once. A read nested in a
// read on the same thread reuses the outer read's connection and snapshot;
// a write nested in a write on the same thread is refused (it would wait
// for itself).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "model/FilePath.h"
#include "store/db/BackgroundCheckpointer.h"
#include "store/db/Connection.h"

namespace kel::db {

struct PoolConfiguration {
    // Most reader connections; values below 1 count as 1.
    int maximumReaderCount = 5;
    // Seconds to wait for a lock before SQLITE_BUSY; negative and NaN are 0.
    double busyTimeout = 0;
    // Runs on every connection the pool opens (writer and readers) before its
    // first use: pragmas, SQL functions. An exception fails the opening.
    std::function<void(Connection&)> prepareConnection;
    size_t statementCacheCapacity = 64;
    // No writer: the file must exist and is only read.
    bool readOnly = false;
    // With readOnly: nothing is made beside the file, not even the log's
    // index (the disk is full): the shared mode where a log exists, else
    // the immutable one (ReadOnlyOpening.h).
    bool createsNothing = false;
};

class DatabasePool {
  public:
    // Opens the writer now (creating the file when missing and switching it
    // to WAL mode); readers open on demand. Throws DatabaseError, the
    // readOnly kind when the file can't be written. A read-only pool opens
    // no writer.
    DatabasePool(FilePath path, PoolConfiguration configuration);
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    const FilePath& path() const { return path_; }
    int maximumReaderCount() const { return maximumReaders_; }
    // Reader connections opened so far.
    int openReaderCount() const;
    bool isReadOnly() const { return configuration_.readOnly; }
    // The options a read-only connection of this pool's database opens
    // with (the readers', and those of connections the caller keeps).
    const ConnectionOptions& readerOptions() const { return readerOptions_; }

    // Log pages past which a commit asks for a checkpoint (SQLite's own
    // automatic threshold).
    static constexpr int kCheckpointFrames = 1000;

    template <class F>
    auto write(F&& body) -> std::invoke_result_t<F&, Connection&>;
    template <class F>
    auto writeWithoutCheckpoint(F&& body) -> std::invoke_result_t<F&, Connection&>;
    template <class F>
    auto writeWithoutTransaction(F&& body) -> std::invoke_result_t<F&, Connection&>;
    // Asks the background checkpointer for a passive checkpoint; nothing
    // for a read-only pool. Never throws.
    void requestCheckpoint();
    // The same, and the log is emptied once all of it is copied, when that
    // waits for no writer or reader (BackgroundCheckpointer). Never throws.
    void requestCheckpointEmptyingLog();
    // Waits until the checkpoints asked for so far have run.
    void waitForCheckpoints();
    template <class F>
    auto read(F&& body) -> std::invoke_result_t<F&, Connection&>;

  private:
    // Holds the writer; with `askNoCheckpoint` its commits ask for none.
    class WriterGuard {
      public:
        WriterGuard(DatabasePool& pool, bool askNoCheckpoint);
        ~WriterGuard();
        Connection& connection() const { return *pool_.writer_; }

      private:
        DatabasePool& pool_;
        std::unique_lock<std::mutex> lock_;
    };
    class ReaderLease {
      public:
        explicit ReaderLease(DatabasePool& pool);
        ~ReaderLease();
        Connection& connection() const { return *connection_; }
        // True when this thread was already reading from the pool: the
        // outer read's connection and transaction are reused.
        bool isNested() const { return nested_; }

      private:
        DatabasePool& pool_;
        Connection* connection_ = nullptr;
        bool nested_ = false;
    };

    std::unique_ptr<Connection> openConnection(bool readOnly);
    static void beginSnapshot(Connection& c);

    FilePath path_;
    PoolConfiguration configuration_;
    int maximumReaders_;
    ConnectionOptions readerOptions_;

    // The writer's commit hook: asks for a checkpoint past the threshold.
    static int logGrew(void* pool, sqlite3* db, const char* name, int frames);

    std::mutex writerMutex_;
    std::unique_ptr<Connection> writer_;
    bool checkpointsHeld_ = false;                          // under writerMutex_
    std::unique_ptr<BackgroundCheckpointer> checkpointer_;  // with the writer

    mutable std::mutex readersMutex_;
    std::condition_variable readerReturned_;
    std::vector<std::unique_ptr<Connection>> readers_;  // every reader opened
    std::vector<Connection*> idleReaders_;
    int openingReaders_ = 0;  // readers being opened outside the lock
};

template <class F>
auto DatabasePool::write(F&& body) -> std::invoke_result_t<F&, Connection&> {
    WriterGuard guard(*this, false);
    return guard.connection().inTransaction(TransactionKind::immediate, body);
}

template <class F>
auto DatabasePool::writeWithoutCheckpoint(F&& body) -> std::invoke_result_t<F&, Connection&> {
    WriterGuard guard(*this, true);
    return guard.connection().inTransaction(TransactionKind::immediate, body);
}

template <class F>
auto DatabasePool::writeWithoutTransaction(F&& body) -> std::invoke_result_t<F&, Connection&> {
    WriterGuard guard(*this, true);
    // A checkpoint of the body's own is refused while another one holds
    // the log; with the writer held no commit asks for a new one.
    waitForCheckpoints();
    Connection& c = guard.connection();
    try {
        return body(c);
    } catch (...) {
        // Never hand the writer on with a transaction the body left open.
        if (c.isInTransaction()) sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

template <class F>
auto DatabasePool::read(F&& body) -> std::invoke_result_t<F&, Connection&> {
    ReaderLease lease(*this);
    Connection& c = lease.connection();
    if (lease.isNested()) return body(c);
    return c.inTransaction(TransactionKind::deferred, [&](Connection& connection) {
        beginSnapshot(connection);
        return body(connection);
    });
}

}  // namespace kel::db
