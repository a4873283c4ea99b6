/*
 * Runs a DatabasePool, and once a read-only DatabaseQueue beside it, against a real SQLite file in
 * a temporary folder that is new for each test. The tests cover snapshots of reads, rollback of
 * failed writes, copying back and cutting the write-ahead log, waiting for another connection's
 * lock, the limit on readers, the preparation hook and nested calls. Where two threads must meet
 * in a fixed order, promises act as gates: the reader signals that it is inside its read, the test
 * writes or checkpoints, then lets the reader go on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include "store/db/DatabasePool.h"
#include "store/db/DatabaseQueue.h"
#include "testing/TemporaryFolder.h"

namespace kel::db {
namespace {

using namespace std::chrono_literals;

class DatabasePoolTest : public ::testing::Test {
  protected:
    // Opens the pool on the fixture's path and makes sure the table `t` exists. IF NOT EXISTS
    // matters to the tests that call this in a loop: later rounds open the same file, where the
    // table is already there.
    std::unique_ptr<DatabasePool> makePool(PoolConfiguration configuration = {}) {
        auto pool = std::make_unique<DatabasePool>(path, std::move(configuration));
        pool->write([](Connection& c) { c.execute("CREATE TABLE IF NOT EXISTS t (v INTEGER)"); });
        return pool;
    }
    static int64_t count(Connection& c) { return c.fetchValue<int64_t>("SELECT count(*) FROM t"); }

    // Must stay above `path`, whose initializer calls it: members are initialized in the order of
    // their declaration.
    kel::testing::TemporaryFolder folder;
    FilePath path = folder.file("library.sqlite");
};

TEST_F(DatabasePoolTest, OpensInWriteAheadLogMode) {
    auto pool = makePool();
    EXPECT_EQ(
        pool->read([](Connection& c) { return c.fetchValue<std::string>("PRAGMA journal_mode"); }),
        "wal");
    EXPECT_TRUE(pool->read([](Connection& c) { return c.isReadOnly(); }));
}

TEST_F(DatabasePoolTest, AReadKeepsItsSnapshotWhileAWriteCommits) {
    auto pool = makePool();
    // Declared before `reader`, so they outlive it: the future from std::async waits in its
    // destructor for the thread that uses them.
    std::promise<void> firstReadDone, writeDone;
    auto reader = std::async(std::launch::async, [&] {
        return pool->read([&](Connection& c) {
            int64_t before = count(c);
            firstReadDone.set_value();
            writeDone.get_future().wait();
            // This second count runs after the commit but inside the same read, so it must still
            // give 0.
            return std::pair(before, count(c));
        });
    });
    firstReadDone.get_future().wait();
    pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
    writeDone.set_value();
    EXPECT_EQ(reader.get(), (std::pair<int64_t, int64_t>(0, 0)));
    // A read that begins after the commit sees it.
    EXPECT_EQ(pool->read(count), 1);
}

// Unlike the test before, the body runs no statement until the write has committed. In SQLite a
// plain BEGIN takes no snapshot before the first statement that reads, so a count of 0 means that
// the pool fixed the snapshot before it called the body.
TEST_F(DatabasePoolTest, TheSnapshotIsTakenWhenTheReadBegins) {
    auto pool = makePool();
    std::promise<void> readStarted, writeDone;
    auto reader = std::async(std::launch::async, [&] {
        return pool->read([&](Connection& c) {
            readStarted.set_value();
            writeDone.get_future().wait();
            return count(c);  // the first statement of the body
        });
    });
    readStarted.get_future().wait();
    pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
    writeDone.set_value();
    EXPECT_EQ(reader.get(), 0);
}

TEST_F(DatabasePoolTest, AThrowingWriteRollsBackAndTheWriterStaysUsable) {
    auto pool = makePool();
    // Both inserts succeed before the exception, so a count of 0 afterwards proves the rollback,
    // and EXPECT_THROW proves that the body's own exception type reaches the caller.
    EXPECT_THROW(pool->write([](Connection& c) {
        c.run("INSERT INTO t VALUES (1)");
        c.run("INSERT INTO t VALUES (2)");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(pool->read(count), 0);
    // A failing statement rolls back the whole transaction too.
    EXPECT_THROW(pool->write([](Connection& c) {
        // This row is valid by itself; it has to vanish because the next statement names a table
        // that doesn't exist.
        c.run("INSERT INTO t VALUES (3)");
        c.run("INSERT INTO missing VALUES (4)");
    }),
                 DatabaseError);
    EXPECT_EQ(pool->read(count), 0);
    pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (5)"); });
    EXPECT_EQ(pool->read(count), 1);
    // Checked on the writer after two failed writes: no transaction is left open on it, and this
    // call starts none around its body.
    EXPECT_FALSE(pool->writeWithoutTransaction([](Connection& c) { return c.isInTransaction(); }));
}

// The database file's size: pages reach it only through a checkpoint.
int64_t fileBytes(const FilePath& path) {
    // The overload with an error code doesn't throw. A failure gives -1, which no real file has as
    // its size, so a missing log can't pass for one that was cut to 0 bytes.
    std::error_code error;
    const auto size = std::filesystem::file_size(path.bytes(), error);
    return error ? -1 : static_cast<int64_t>(size);
}

// Fills about 2,000 pages of the log in one transaction.
void fillLog(Connection& c) {
    c.execute("CREATE TABLE IF NOT EXISTS blob (b BLOB)");
    // A blob of 4000 bytes nearly fills a page of SQLite's default 4096 bytes. The tests therefore
    // expect at least 2000 * 4000 = 8,000,000 bytes more in whichever file received the pages.
    for (int i = 0; i < 2000; ++i) c.run("INSERT INTO blob VALUES (zeroblob(4000))");
}

TEST_F(DatabasePoolTest, TheLogIsCopiedBackOnTheCheckpointersThreadOnly) {
    auto pool = makePool();
    const int64_t empty = fileBytes(path);
    // Its commit asks for nothing, and no commit copies the log itself.
    pool->writeWithoutCheckpoint(fillLog);
    // Nothing should be pending here. Waiting all the same makes sure that a checkpoint started by
    // the commit would have shown in the size compared next.
    pool->waitForCheckpoints();
    EXPECT_EQ(fileBytes(path), empty);
    pool->requestCheckpoint();
    pool->waitForCheckpoints();
    EXPECT_GT(fileBytes(path), empty + 2000 * 4000);

    // A plain write past the threshold asks by itself.
    const int64_t before = fileBytes(path);
    pool->write(fillLog);
    pool->waitForCheckpoints();
    EXPECT_GT(fileBytes(path), before + 2000 * 4000);
    // A checkpoint of the caller's own right after one was asked for finds
    // the log free: the write waits for the background one to end.
    pool->write(fillLog);
    CheckpointResult r = pool->writeWithoutTransaction(
        [](Connection& c) { return c.checkpoint(CheckpointMode::truncate); });
    // SQLite reports 0 log frames when a truncating checkpoint succeeds, as the log is then empty;
    // one that was held up by another user of the log would not give 0 here.
    EXPECT_EQ(r.logFrames, 0);
}

TEST_F(DatabasePoolTest, ACheckpointAskedToEmptyTheLogCutsItOnceNoOneIsInIt) {
    auto pool = makePool();
    // SQLite names the write-ahead log after the database file, with "-wal" appended.
    const FilePath log(path.bytes() + "-wal");
    const int64_t empty = fileBytes(path);

    // A reader in the log: everything is copied, the log stays as it is,
    // and neither waits for the other.
    pool->writeWithoutCheckpoint(fillLog);
    std::promise<void> reading, checkpointed;
    auto reader = std::async(std::launch::async, [&] {
        // This read begins after fillLog has committed, so its snapshot lies at the end of the
        // log. That lets a checkpoint copy every page, but the log can't be cut while the snapshot
        // still depends on it.
        return pool->read([&](Connection& c) {
            reading.set_value();
            checkpointed.get_future().wait();
            return c.fetchValue<int64_t>("SELECT count(*) FROM blob");
        });
    });
    reading.get_future().wait();
    pool->requestCheckpointEmptyingLog();
    pool->waitForCheckpoints();
    EXPECT_GT(fileBytes(path), empty + 2000 * 4000);
    EXPECT_GT(fileBytes(log), 2000 * 4000);
    // Only now may the reader count. Its 2000 rows show that the checkpoint left its snapshot
    // intact.
    checkpointed.set_value();
    EXPECT_EQ(reader.get(), 2000);

    // No one in the log: it is copied and cut to nothing, and the next
    // write starts it again.
    pool->writeWithoutCheckpoint(fillLog);
    pool->requestCheckpointEmptyingLog();
    pool->waitForCheckpoints();
    EXPECT_EQ(fileBytes(log), 0);
    // The 2000 rows from each of the two fills are now read from the database file alone, as the
    // log is empty.
    EXPECT_EQ(pool->read(
                  [](Connection& c) { return c.fetchValue<int64_t>("SELECT count(*) FROM blob"); }),
              4000);
    pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
    EXPECT_GT(fileBytes(log), 0);
    EXPECT_EQ(pool->read(count), 1);

    // An ordinary request leaves the log's file as long as it was.
    pool->writeWithoutCheckpoint(fillLog);
    pool->requestCheckpoint();
    pool->waitForCheckpoints();
    EXPECT_GT(fileBytes(log), 2000 * 4000);
}

TEST_F(DatabasePoolTest, CheckpointsAndVacuumRunOutsideATransaction) {
    auto pool = makePool();
    pool->write([](Connection& c) {
        for (int i = 0; i < 100; ++i) c.run("INSERT INTO t VALUES (?)", i);
    });
    // SQLite refuses VACUUM inside a transaction, and `write` always runs its body in one. The
    // same statement works below through writeWithoutTransaction.
    EXPECT_THROW(pool->write([](Connection& c) { c.execute("VACUUM"); }), DatabaseError);
    CheckpointResult r = pool->writeWithoutTransaction([](Connection& c) {
        c.execute("VACUUM");
        return c.checkpoint(CheckpointMode::truncate);
    });
    EXPECT_EQ(r.logFrames, 0);
    EXPECT_EQ(pool->read(count), 100);
    // A body that leaves a transaction open and throws gets it rolled back.
    EXPECT_THROW(pool->writeWithoutTransaction([](Connection& c) {
        c.execute("BEGIN; INSERT INTO t VALUES (1);");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(pool->read(count), 100);
}

TEST_F(DatabasePoolTest, AWriteWaitsForAnotherConnectionsLockThenFailsWithBusy) {
    PoolConfiguration configuration;
    // In seconds: the write is expected to give up after about 200 ms.
    configuration.busyTimeout = 0.2;
    auto pool = makePool(configuration);

    auto other = Connection::open(path, {});
    // BEGIN IMMEDIATE takes the write lock at once and keeps it until COMMIT, so the pool's write
    // can't get in.
    other->execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (7);");
    auto start = std::chrono::steady_clock::now();
    try {
        pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
        FAIL() << "the write should not get the lock";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.isBusy()) << e.what();
        EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
    }
    // The bound lies below the 200 ms timeout to leave room for timer inaccuracy, yet is far above
    // what a write failing at once would take.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    other->execute("COMMIT");
    // The one row is the other connection's 7; the refused write left nothing behind.
    EXPECT_EQ(pool->read(count), 1);
}

TEST_F(DatabasePoolTest, AWriteGetsTheLockOnceTheOtherConnectionCommits) {
    PoolConfiguration configuration;
    // Far longer than the 50 ms for which the lock is held, so that a slow machine doesn't turn
    // the wait into a busy error.
    configuration.busyTimeout = 60;
    auto pool = makePool(configuration);
    auto other = Connection::open(path, {});
    other->execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (7);");
    // From here until `releaser.get()` the connection `other` belongs to the releasing thread; the
    // test's own thread must not use it in between.
    auto releaser = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        other->execute("COMMIT");
    });
    pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
    releaser.get();
    EXPECT_EQ(pool->read(count), 2);
}

TEST_F(DatabasePoolTest, NegativeOrNaNBusyTimeoutWaitsNotAtAll) {
    // NaN needs a case of its own: every ordering comparison with it is false, so a check such as
    // `timeout < 0` catches -1 but lets NaN through.
    for (double timeout : {-1.0, std::nan("")}) {
        PoolConfiguration configuration;
        configuration.busyTimeout = timeout;
        auto pool = makePool(configuration);
        auto other = Connection::open(path, {});
        other->execute("BEGIN IMMEDIATE");
        try {
            pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
            FAIL();
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.isBusy());
        }
        other->execute("ROLLBACK");
    }
}

TEST_F(DatabasePoolTest, ReadsUseAtMostTheConfiguredNumberOfConnections) {
    // A configured count of 0 still has to leave one reader, so the limits expected are 1 and 2.
    for (int configured : {0, 2}) {
        SCOPED_TRACE(configured);
        PoolConfiguration configuration;
        configuration.maximumReaderCount = configured;
        auto pool = makePool(configuration);
        int limit = std::max(1, configured);
        std::atomic<int> active{0}, peak{0};
        std::vector<std::future<void>> readers;
        for (int i = 0; i < 8; ++i) {
            readers.push_back(std::async(std::launch::async, [&] {
                pool->read([&](Connection& c) {
                    int now = ++active;
                    int seen = peak.load();
                    // Raises `peak` to `now` unless another thread has already put it as high. A
                    // failed exchange loads the current peak into `seen`: with now = 2 and a peak
                    // that has meanwhile become 3, the loop ends without lowering it.
                    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                    }
                    // Keeps each read open for a while, so that the eight threads overlap and a
                    // pool that opened too many readers would show in `peak`.
                    std::this_thread::sleep_for(5ms);
                    count(c);
                    --active;
                });
            }));
        }
        for (auto& r : readers) r.get();
        EXPECT_LE(peak.load(), limit);
        EXPECT_LE(pool->openReaderCount(), limit);
        EXPECT_EQ(pool->maximumReaderCount(), limit);
    }
}

TEST_F(DatabasePoolTest, ThePreparationHookRunsOnEveryConnection) {
    // Atomic because a reader can be opened, and the hook run, on the thread that asks for the
    // read.
    std::atomic<int> prepared{0};
    PoolConfiguration configuration;
    configuration.maximumReaderCount = 2;
    configuration.prepareConnection = [&](Connection& c) {
        ++prepared;
        // Both settings belong to a connection and are not stored in the file, so finding them on
        // a reader proves that the hook ran there. A negative cache size counts in KiB.
        c.execute("PRAGMA cache_size = -8192");
        c.createFunction(
            "answer", 0, SQLITE_DETERMINISTIC,
            [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 42); });
    };
    auto pool = makePool(configuration);
    // Readers open on demand: makePool has only written so far, so just one connection exists.
    EXPECT_EQ(prepared.load(), 1);  // the writer
    EXPECT_EQ(pool->write([](Connection& c) { return c.fetchValue<int64_t>("SELECT answer()"); }),
              42);
    std::promise<void> holdFirst;
    std::shared_future<void> hold = holdFirst.get_future().share();
    std::promise<void> firstIn;
    auto first = std::async(std::launch::async, [&] {
        return pool->read([&](Connection& c) {
            firstIn.set_value();
            hold.wait();
            return c.fetchValue<int64_t>("PRAGMA cache_size");
        });
    });
    firstIn.get_future().wait();
    // The second read can't share the first reader: a second one opens.
    EXPECT_EQ(pool->read([](Connection& c) { return c.fetchValue<int64_t>("SELECT answer()"); }),
              42);
    holdFirst.set_value();
    EXPECT_EQ(first.get(), -8192);
    // One writer and two readers.
    EXPECT_EQ(prepared.load(), 3);
    EXPECT_EQ(pool->openReaderCount(), 2);
}

TEST_F(DatabasePoolTest, AFailingPreparationHookFailsTheOpening) {
    PoolConfiguration configuration;
    configuration.prepareConnection = [](Connection& c) { c.execute("PRAGMA no_such_thing = ; "); };
    EXPECT_THROW(DatabasePool(path, configuration), DatabaseError);
}

TEST_F(DatabasePoolTest, NestedReadsShareTheirSnapshotAndNestedWritesAreRefused) {
    PoolConfiguration configuration;
    configuration.maximumReaderCount = 1;
    auto pool = makePool(configuration);
    // With one reader a nested read that waited for a free reader would hang.
    int64_t inner = pool->read([&](Connection& outer) {
        return pool->read([&](Connection& c) {
            // The nested read gets the very connection of the outer one, and with it the outer
            // snapshot.
            EXPECT_EQ(&c, &outer);
            return count(c);
        });
    });
    EXPECT_EQ(inner, 0);
    try {
        // The inner write has to be refused with an error of its own kind; if it waited for the
        // writer, it would wait for the write that encloses it.
        pool->write([&](Connection&) { pool->write([](Connection&) {}); });
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::nestedWrite);
    }
    // A write from inside a read uses the writer, not the reader.
    pool->read([&](Connection&) {
        pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
    });
    EXPECT_EQ(pool->read(count), 1);
}

TEST_F(DatabasePoolTest, AReadOnlyQueueReadsCommittedStateAndRefusesWrites) {
    // Comes first so that the file and its table exist before the read-only queue opens them.
    auto pool = makePool();
    ConnectionOptions options;
    options.readOnly = true;
    DatabaseQueue queue(path, options);
    EXPECT_EQ(queue.read(count), 0);
    pool->write([](Connection& c) { c.run("INSERT INTO t VALUES (1)"); });
    // The queue keeps no snapshot between reads: the same call gave 0 before the pool's commit.
    EXPECT_EQ(queue.read(count), 1);
    // A read nested in the queue's own read must run at once, as waiting for its turn would never
    // end.
    EXPECT_EQ(queue.read([&](Connection&) { return queue.read(count); }), 1);
    try {
        queue.write([](Connection& c) { c.run("INSERT INTO t VALUES (2)"); });
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_READONLY);
    }
}

}  // namespace
}  // namespace kel::db
