// Library storage figures and compaction.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "store/history/StorageInfo.h"
#include "store/types/StoredBytes.h"
#include "testing/HistoryTestSupport.h"

namespace kel {
namespace {

using testing::HistoryStoreTest;
using testing::ListSpec;

constexpr int64_t MiB = 1024 * 1024;

TEST(StorageInfo, CompactionThresholds) {
    struct Case {
        int64_t fileBytes, freeBytes, minimumFreeBytes;
        double minimumFreeFraction;
        bool due;
    };
    // Both minimums have to be met. 16 of 64 MiB is exactly 0.25 and passes; 20 of 100 MiB has
    // enough bytes but a fraction of 0.2; 30 of 100 MiB has the fraction but not the 40 MiB. Zero
    // minimums still need some free bytes.
    const Case cases[] = {
        {64 * MiB, 16 * MiB, 16 * MiB, 0.25, true},  // both minimums reached exactly
        {64 * MiB, 16 * MiB - 4096, 16 * MiB, 0.25, false},
        {100 * MiB, 20 * MiB, 16 * MiB, 0.25, false},  // a fifth free is too little
        {100 * MiB, 30 * MiB, 40 * MiB, 0.25, false},
        {4096 * 10, 4096, 0, 0, true},  // on request: any free page
        {4096 * 10, 0, 0, 0, false},    // no free pages: never
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        StorageInfo info{c.fileBytes, c.freeBytes, 0};
        EXPECT_EQ(info.meetsCompactionThresholds(c.minimumFreeBytes, c.minimumFreeFraction), c.due)
            << c.fileBytes << " " << c.freeBytes;
    }
    EXPECT_DOUBLE_EQ((StorageInfo{100 * MiB, 20 * MiB, 0}.freeFraction()), 0.2);
    // A file size of zero or less gives a fraction of 0, where a plain division would give
    // infinity or a negative number.
    EXPECT_EQ((StorageInfo{0, 5, 0}.freeFraction()), 0);
    EXPECT_EQ((StorageInfo{-1, 5, 0}.freeFraction()), 0);
    EXPECT_EQ((StorageInfo{1, 2, 3}), (StorageInfo{1, 2, 3}));
    EXPECT_NE((StorageInfo{1, 2, 3}).hash(), (StorageInfo{1, 2, 4}).hash());
}

TEST(StorageInfo, LogFileSize) {
    testing::TemporaryFolder t;
    FilePath database = t.file("Library.sqlite");
    EXPECT_EQ(StorageInfo::logFileBytes(database), 0);  // no -wal file
    testing::writeFile(FilePath(database.bytes() + "-wal"), std::string(123, 'x'));
    EXPECT_EQ(StorageInfo::logFileBytes(database), 123);
    // The file has to go first, because a directory can't be created under a name in use. A
    // directory has a size of its own, so the figure must depend on the kind of entry too.
    std::filesystem::remove(database.bytes() + "-wal");
    std::filesystem::create_directory(database.bytes() + "-wal");
    EXPECT_EQ(StorageInfo::logFileBytes(database), 0);  // not a file
}

class Storage : public HistoryStoreTest {
  protected:
    // A list of `rows` rows that is then removed, leaving free pages.
    void makeFreePages(int64_t rows) {
        ListSpec spec;
        spec.files = rows;
        // Tests read the free bytes right after this call without waiting for a purge, so the
        // pages must be free once discardList returns.
        store->lists().discardList(writeList(spec));
    }
    // Asks the file system and not SQLite, as an independent check of the page figures. A failure
    // gives -1, which can't match a real size.
    int64_t fileSize() {
        struct stat st;
        return ::stat(store->url().c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
    }
};

TEST_F(Storage, FiguresOfTheLibrary) {
    StorageInfo info = store->storageInfo();
    // The expected figures come from SQLite's own page counts, multiplied by the page size.
    int64_t pageSize = count("PRAGMA page_size");
    EXPECT_EQ(info.fileBytes, pageSize * count("PRAGMA page_count"));
    EXPECT_EQ(info.freeBytes, pageSize * count("PRAGMA freelist_count"));
    EXPECT_EQ(info.walBytes, StorageInfo::logFileBytes(store->url()));
    EXPECT_GT(info.fileBytes, 0);

    makeFreePages(3000);
    EXPECT_GT(store->storageInfo().freeBytes, 0);
}

TEST_F(Storage, CompactionRebuildsOnlyPastTheThresholds) {
    // Without free pages nothing is rebuilt, whatever the minimums.
    store->checkpoint(db::CheckpointMode::truncate);
    // Conditional because a new library may already contain free pages, and then this call could
    // rebuild it.
    if (store->storageInfo().freeBytes == 0) EXPECT_EQ(store->compact(0, 0), 0);

    // This list stays, so the count at the end can show that the rebuild kept the data.
    writeList(ListSpec{});
    makeFreePages(5000);
    StorageInfo before = store->storageInfo();
    ASSERT_GT(before.freeBytes, 0);
    // Each of these calls misses one minimum alone: one byte more than is free, then a fraction
    // that would need the whole file to be free.
    EXPECT_EQ(store->compact(before.freeBytes + 1, 0), 0);
    EXPECT_EQ(store->compact(0, 1.0), 0);
    EXPECT_EQ(store->storageInfo(), before);

    int64_t reclaimed = store->compact(0, 0);
    StorageInfo after = store->storageInfo();
    EXPECT_EQ(reclaimed, before.fileBytes - after.fileBytes);
    EXPECT_GT(reclaimed, 0);
    EXPECT_EQ(after.freeBytes, 0);
    EXPECT_EQ(after.walBytes, 0);  // the log was emptied
    // The size on disk agrees with the page count here because the log is empty; pages still in
    // the log would not yet have reached the database file.
    EXPECT_EQ(fileSize(), after.fileBytes);
    EXPECT_EQ(store->compact(0, 0), 0);
    EXPECT_EQ(store->lists().all().size(), 1u);
}

TEST_F(Storage, AFailedRebuildThrowsAndLeavesTheLibraryUsable) {
    makeFreePages(2000);
    StorageInfo before = store->storageInfo();
    ASSERT_GT(before.freeBytes, 0);

    // Another connection holds the write lock; the writer does not wait.
    auto other = db::Connection::open(store->url(), db::ConnectionOptions{});
    // BEGIN IMMEDIATE takes the write lock at once, before any write. The rebuild then can't get
    // it.
    other->execute("BEGIN IMMEDIATE");
    // The busy timeout belongs to a single connection, so it is set on the pool's writer. With 0
    // the blocked rebuild fails immediately instead of waiting for a lock that this same thread
    // holds.
    store->pool().writeWithoutTransaction(
        [](db::Connection& c) { sqlite3_busy_timeout(c.handle(), 0); });
    EXPECT_THROW(store->compact(0, 0), db::DatabaseError);
    // The lock must be released before the store writes again, or the checks below would fail too.
    other->execute("ROLLBACK");
    other.reset();
    store->pool().writeWithoutTransaction(
        [](db::Connection& c) { sqlite3_busy_timeout(c.handle(), 5000); });

    EXPECT_EQ(store->storageInfo().fileBytes, before.fileBytes);
    ListID list = writeList(ListSpec{});
    EXPECT_EQ(store->lists().info(list).id, list);
    // The failed attempt left the free pages in place, so a second one still has something to
    // reclaim.
    EXPECT_GT(store->compact(0, 0), 0);
}

}  // namespace
}  // namespace kel
