/*
 * Drives a GalleryPager against an in-memory library and checks which reads it starts, what it
 * caches and when it answers. A typical test hands over row ids, asks for positions, turns the
 * event loop while the reads run on pool threads, and then compares the item states with the
 * library's logs. Two logs are kept because record() goes to the page reader first, while
 * prefetch() and readRecords() go to the store. Holding the library pins reads in flight, so the
 * states between a request and its answer can be checked without relying on timing.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/layouts/GalleryPager.h"

namespace kel {
namespace {

const ListID kList(7);

// Record numbers equal positions, so a test can compare a position with a record id directly:
// position 125 holds record 125.
std::vector<RowID> rowsOf(int64_t count) {
    std::vector<RowID> rows;
    for (int64_t i = 0; i < count; ++i) rows.emplace_back(kList, uint32_t(i));
    return rows;
}

// The id holds the record number without its list, so the pager has to add its own list to find
// the row a record belongs to.
FileRecord recordOf(RowID row) {
    FileRecord record;
    record.id = row.record();
    record.url = FilePath("/pictures/" + std::to_string(row.record()) + ".jpg");
    return record;
}

// A library stand-in: logs every read, refuses reads on the main thread
// (the test fails), can hold reads until released, fail chosen calls and
// leave rows out.
struct FakeLibrary {
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    std::vector<std::vector<int64_t>> pageReads;
    std::vector<std::vector<int64_t>> storeReads;
    // Zero-based indexes into storeReads: {1} makes the second store call throw. Page reads are
    // not affected.
    std::set<size_t> failingStoreCalls;
    std::set<int64_t> removedRecords;
    // Counts calls that are inside read(), held ones included; mostRunning keeps the highest value
    // reached.
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<int> mainThreadReads{0};
    // Taken when the fixture is built, which happens on the thread that runs the test body.
    QThread* mainThread = QThread::currentThread();

    std::vector<FileRecord> read(std::span<const RowID> rows, bool viaPage) {
        // Only counted here, since this may run on any thread; TearDown() turns a count above zero
        // into a test failure.
        if (QThread::currentThread() == mainThread) ++mainThreadReads;
        const int now = ++running;
        int seen = mostRunning.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, so with now = 3 and
        // another thread storing 4, the next check 3 > 4 ends the loop and the higher value stays.
        while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
        }
        std::unique_lock lock(mutex);
        std::vector<int64_t> asked;
        for (RowID row : rows) asked.push_back(row.record());
        auto& log = viaPage ? pageReads : storeReads;
        // The size before the push is this call's index. The mutex is held, so two calls can't get
        // the same one.
        const size_t call = log.size();
        // Logged before the wait, so a held read already shows up in readCount().
        log.push_back(asked);
        // Waiting gives up the mutex, which lets further reads enter and lets release() change the
        // flag.
        released.wait(lock, [&] { return !holding; });
        // Lowered before the possible throw, so a failing call doesn't leave the count raised.
        --running;
        if (!viaPage && failingStoreCalls.count(call)) throw std::runtime_error("read failed");
        std::vector<FileRecord> records;
        // Removed rows are skipped without an error, so the answer can be shorter than the
        // request; the rest keep the order asked.
        for (RowID row : rows)
            if (!removedRecords.count(row.record())) records.push_back(recordOf(row));
        return records;
    }
    void hold() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        // Several reads can be held at once, so all are woken. The inner scope has already
        // unlocked the mutex they need to go on.
        released.notify_all();
    }
    size_t readCount() {
        std::lock_guard lock(mutex);
        return pageReads.size() + storeReads.size();
    }
    // The callbacks capture this, so the library has to outlive any pool work that uses them.
    GalleryPager::Reads reads(bool withPage = true) {
        GalleryPager::Reads r;
        if (withPage) r.page = [this](std::span<const RowID> rows) { return read(rows, true); };
        r.store = [this](std::span<const RowID> rows) { return read(rows, false); };
        return r;
    }
};

// Half open: range(120, 130) gives 120 to 129.
std::vector<int64_t> range(int64_t first, int64_t last) {
    std::vector<int64_t> values;
    for (int64_t i = first; i < last; ++i) values.push_back(i);
    return values;
}

class GalleryPagerTest : public ::testing::Test {
  protected:
    // Twice the pager's limit of four reads, so a cap seen in a test comes from the pager and not
    // from the pool.
    void SetUp() override { pool_.setMaxThreadCount(8); }
    // The order matters: a test may end with reads still held, and waitForDone() would then block
    // forever without the release. The events are turned next to deliver what those reads posted,
    // and the counter is checked once no read can change it.
    void TearDown() override {
        library_.release();
        pool_.waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(library_.mainThreadReads.load(), 0);
    }
    // Turns the event loop until the pager has nothing in flight.
    void settle(GalleryPager& pager) {
        // A timeout fails the test but returns from settle() only; the test body goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pager.runningReads() == 0 && pager.waitingReads() == 0; }, 5000));
    }

    // Declared before the pool, so it is destroyed after it; the pool's destructor waits for its
    // threads, which may still be using the library.
    FakeLibrary library_;
    QThreadPool pool_;
};

TEST_F(GalleryPagerTest, PositionsOutsideTheIdsReadNothing) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(10));
    // -1 and 10 are the nearest positions outside the valid 0 to 9.
    EXPECT_EQ(pager.record(-1).state, GalleryPager::ItemState::outside);
    EXPECT_EQ(pager.record(10).state, GalleryPager::ItemState::outside);
    settle(pager);
    EXPECT_EQ(library_.readCount(), 0u);
}

TEST_F(GalleryPagerTest, AMissReadsItsWholePageOnceInTheBackground) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    // The last page is a short one: 125 / 60 = 2, so it starts at 120 and is cut at 130, the end
    // of the ids.
    pager.replaceIDs(rowsOf(130));
    QSignalSpy arrived(&pager, &GalleryPager::recordsArrived);
    EXPECT_EQ(pager.record(125).state, GalleryPager::ItemState::pending);
    EXPECT_EQ(pager.record(121).state, GalleryPager::ItemState::pending);  // same page in flight
    settle(pager);
    ASSERT_EQ(library_.pageReads.size(), 1u);
    EXPECT_EQ(library_.pageReads[0], range(120, 130));
    ASSERT_EQ(arrived.count(), 1);
    const auto positions = arrived.at(0).at(0).value<QList<qint64>>();
    EXPECT_EQ(positions.front(), 120);
    EXPECT_EQ(positions.back(), 129);
    const GalleryPager::Item item = pager.record(121);
    ASSERT_EQ(item.state, GalleryPager::ItemState::ready);
    EXPECT_EQ(item.record->id, 121);
    settle(pager);
    // Answering from the cache in the calls above started no further read.
    EXPECT_EQ(library_.readCount(), 1u);
}

TEST_F(GalleryPagerTest, PagesAreSixtyItems) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(200));
    // 59 is the last position of the first page and 60 the first of the second, so the two calls
    // pin the boundary from both sides.
    pager.record(59);
    settle(pager);
    pager.record(60);
    settle(pager);
    ASSERT_EQ(library_.pageReads.size(), 2u);
    EXPECT_EQ(library_.pageReads[0], range(0, 60));
    EXPECT_EQ(library_.pageReads[1], range(60, 120));
}

TEST_F(GalleryPagerTest, APageReaderFailureFallsBackToTheStore) {
    GalleryPager::Reads reads = library_.reads();
    // Replaces only the page reader; the store still goes to the library, so its log shows the
    // fallback read.
    reads.page = [](std::span<const RowID>) -> std::vector<FileRecord> {
        throw std::runtime_error("no reader");
    };
    GalleryPager pager(reads, kList, &pool_);
    pager.replaceIDs(rowsOf(10));
    pager.record(3);
    settle(pager);
    EXPECT_EQ(library_.storeReads.size(), 1u);
    EXPECT_EQ(pager.record(3).state, GalleryPager::ItemState::ready);
}

TEST_F(GalleryPagerTest, PrefetchReadsEachMissingPageOnce) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(300));
    // Held so that both pages are still in flight when the calls below ask for them again.
    library_.hold();
    // 0 and 59 share page 0 and 60 opens page 1: three positions, two reads.
    const std::vector<int64_t> first{0, 59, 60};
    pager.prefetch(first);
    EXPECT_EQ(pager.inFlight().size(), 2u);
    const std::vector<int64_t> again{0};
    pager.prefetch(again);
    EXPECT_EQ(pager.inFlight().size(), 2u);
    // 300 is one past the last id.
    const std::vector<int64_t> beyond{300, 1000, -1};
    pager.prefetch(beyond);
    EXPECT_EQ(pager.inFlight().size(), 2u);
    library_.release();
    settle(pager);
    EXPECT_EQ(library_.storeReads.size(), 2u);
    EXPECT_TRUE(pager.inFlight().empty());
}

TEST_F(GalleryPagerTest, APageWithItsEndsCachedIsNotPrefetched) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(120));
    // Two records out of sixty are enough for prefetch() to skip the page, because they are its
    // first and last.
    pager.insert({recordOf(RowID(kList, 0)), recordOf(RowID(kList, 59))});
    const std::vector<int64_t> positions{10};
    pager.prefetch(positions);
    settle(pager);
    EXPECT_EQ(library_.readCount(), 0u);
    // record() looks at the row itself, so the gap that prefetch() passed over is still a miss and
    // starts a read.
    EXPECT_EQ(pager.record(10).state, GalleryPager::ItemState::pending);
    settle(pager);
    EXPECT_EQ(pager.record(10).state, GalleryPager::ItemState::ready);
}

TEST_F(GalleryPagerTest, APageOfOldIdsLeavesTheCacheUnchanged) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(60));
    library_.hold();
    QSignalSpy arrived(&pager, &GalleryPager::recordsArrived);
    const std::vector<int64_t> positions{0};
    pager.prefetch(positions);
    pager.record(1);  // the page is in flight: no second read
    // The ids are equal to the old ones, yet the call starts a new generation and forgets the page
    // in flight. The held read then belongs to generation 1, and its result must be dropped
    // without a signal.
    pager.replaceIDs(rowsOf(60));
    EXPECT_EQ(pager.generation(), 2);
    EXPECT_TRUE(pager.inFlight().empty());
    library_.release();
    settle(pager);
    EXPECT_EQ(pager.cachedCount(), 0u);
    EXPECT_EQ(arrived.count(), 0);
    EXPECT_EQ(library_.readCount(), 1u);
}

TEST_F(GalleryPagerTest, RecordsAreKeptUnderTheirOwnRowID) {
    // With no page reader set, record() reads through the store.
    GalleryPager::Reads reads;
    reads.store = [](std::span<const RowID> rows) {
        std::vector<FileRecord> records;
        // The answer is shifted: asked for rows 0 to 4, the store returns 1000 to 1004. Filing
        // records by their place in the request would wrongly put 1002 under row 2.
        for (RowID row : rows) records.push_back(recordOf(RowID(kList, row.record() + 1000)));
        return records;
    };
    GalleryPager pager(reads, kList, &pool_);
    pager.replaceIDs(rowsOf(5));
    pager.record(2);
    settle(pager);
    EXPECT_EQ(pager.cached(RowID(kList, 2)), nullptr);
    ASSERT_NE(pager.cached(RowID(kList, 1002)), nullptr);
    // The read finished without row 2, so the row is absent and no longer pending.
    EXPECT_EQ(pager.record(2).state, GalleryPager::ItemState::absent);
}

TEST_F(GalleryPagerTest, RowsTheLibraryNoLongerHoldsShowEmptyWithoutRereading) {
    // Set before the first read, which therefore returns nine records for ten rows.
    library_.removedRecords = {4};
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(10));
    pager.record(4);
    settle(pager);
    EXPECT_EQ(pager.record(4).state, GalleryPager::ItemState::absent);
    EXPECT_EQ(pager.record(5).state, GalleryPager::ItemState::ready);
    settle(pager);
    EXPECT_EQ(library_.readCount(), 1u);
}

TEST_F(GalleryPagerTest, TrimKeepsAWindowAroundTheVisibleItems) {
    // All ranges are half open. Trimming starts above 6000 cached records and keeps first - 1500
    // up to last + 1500, cut to the ids: 1000 - 1500 is held at 0, and 10000 + 1500 at 10000.
    const struct {
        int64_t cachedFirst, cachedLast;  // positions cached before trimming
        int64_t first, last;              // the visible items
        int64_t keptFirst, keptLast;
    } cases[] = {
        {0, 6000, 3000, 3040, 0, 6000},           // at the limit nothing is cut
        {0, 6001, 3000, 3040, 1500, 4540},        // above it, 1500 on each side
        {0, 6001, 1000, 1040, 0, 2540},           // the window is held at 0
        {3999, 10000, 9990, 10000, 8490, 10000},  // and at the end
        {0, 6001, 20000, 20040, 0, 0},            // beyond the rows nothing stays
    };
    const std::vector<RowID> rows = rowsOf(10000);
    for (const auto& c : cases) {
        GalleryPager pager(library_.reads(), kList, &pool_);
        pager.replaceIDs(rows);
        std::vector<FileRecord> records;
        for (int64_t i = c.cachedFirst; i < c.cachedLast; ++i)
            records.push_back(recordOf(rows[size_t(i)]));
        pager.insert(records);
        pager.trim(c.first, c.last);
        // The right count together with a hit for each row of the window proves that nothing
        // outside it was kept.
        EXPECT_EQ(int64_t(pager.cachedCount()), c.keptLast - c.keptFirst) << c.first;
        for (int64_t i = c.keptFirst; i < c.keptLast; ++i)
            ASSERT_NE(pager.cached(rows[size_t(i)]), nullptr) << c.first << " " << i;
    }
}

TEST_F(GalleryPagerTest, SelectionsReadInChunksAndSkipAFailedOne) {
    // Index 1 is the second chunk, which relies on the chunks being read one after another.
    library_.failingStoreCalls = {1};
    GalleryPager pager(library_.reads(), kList, &pool_);
    std::vector<RowID> rows = rowsOf(1200);
    // Reversed so that the result shows whether the order asked for is kept, and not the order of
    // the ids.
    std::reverse(rows.begin(), rows.end());
    pager.replaceIDs(rows);
    // The optional tells "not answered yet" from an answer with no records.
    std::optional<std::vector<FileRecord>> result;
    pager.readRecords(rows, [&](std::vector<FileRecord> records) { result = std::move(records); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    ASSERT_EQ(library_.storeReads.size(), 3u);
    EXPECT_EQ(library_.storeReads[0].size(), 500u);
    EXPECT_EQ(library_.storeReads[1].size(), 500u);
    EXPECT_EQ(library_.storeReads[2].size(), 200u);
    // The chunks hold ids 1199 to 700, 699 to 200 and 199 to 0. Losing the middle one leaves 500 +
    // 200 records, with 199 following directly on 700.
    ASSERT_EQ(result->size(), 700u);
    for (size_t i = 0; i < 500; ++i) EXPECT_EQ((*result)[i].id, 1199 - int64_t(i));
    for (size_t i = 500; i < 700; ++i) EXPECT_EQ((*result)[i].id, 199 - int64_t(i - 500));
    EXPECT_TRUE(library_.pageReads.empty());
}

TEST_F(GalleryPagerTest, ASelectionOfCachedRowsReadsNothing) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    const std::vector<RowID> rows = rowsOf(3);
    pager.replaceIDs(rows);
    pager.insert({recordOf(rows[0]), recordOf(rows[2])});
    std::optional<std::vector<FileRecord>> result;
    pager.readRecords({rows[2], rows[0]},
                      [&](std::vector<FileRecord> records) { result = std::move(records); });
    EXPECT_FALSE(result.has_value());  // always answered later, never inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    ASSERT_EQ(result->size(), 2u);
    // Row 2 was asked for first, so it comes first.
    EXPECT_EQ((*result)[0].id, 2);
    EXPECT_EQ(library_.readCount(), 0u);
}

TEST_F(GalleryPagerTest, EvictedRowsAreReadAgain) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    const std::vector<RowID> rows = rowsOf(10);
    pager.replaceIDs(rows);
    pager.record(3);
    settle(pager);
    const std::vector<RowID> gone{rows[3]};
    pager.evict(gone);
    // An evicted row counts as unread, not as absent, so the next request reads its page again.
    EXPECT_EQ(pager.record(3).state, GalleryPager::ItemState::pending);
    settle(pager);
    EXPECT_EQ(library_.pageReads.size(), 2u);
}

TEST_F(GalleryPagerTest, TheMainThreadKeepsAnsweringWhileAReadIsHeld) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(100));
    library_.hold();
    QSignalSpy arrived(&pager, &GalleryPager::recordsArrived);
    for (int i = 0; i < 200; ++i) {
        // i % 60 stays within the first page, so the 200 calls share one held read and later one
        // arrival.
        EXPECT_EQ(pager.record(i % 60).state, GalleryPager::ItemState::pending);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(arrived.count(), 0);
    library_.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 1; }, 5000));
    EXPECT_EQ(pager.record(30).state, GalleryPager::ItemState::ready);
}

TEST_F(GalleryPagerTest, AtMostFourReadsRunAtOnce) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(60 * 12));
    library_.hold();
    std::vector<int64_t> positions;
    for (int64_t page = 0; page < 12; ++page) positions.push_back(page * 60);
    pager.prefetch(positions);
    // The counts are right as soon as prefetch() returns: 12 pages make four running reads and
    // eight waiting.
    EXPECT_EQ(pager.runningReads(), 4);
    EXPECT_EQ(pager.waitingReads(), 8u);
    // The pager counts a read before its thread gets going; this waits until four are really
    // inside the library.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library_.running.load() == 4; }, 5000));
    library_.release();
    settle(pager);
    EXPECT_EQ(library_.storeReads.size(), 12u);
    EXPECT_LE(library_.mostRunning.load(), 4);
}

TEST_F(GalleryPagerTest, WaitingPagesOfOldIdsAreNotRead) {
    GalleryPager pager(library_.reads(), kList, &pool_);
    pager.replaceIDs(rowsOf(60 * 10));
    library_.hold();
    std::vector<int64_t> positions;
    for (int64_t page = 0; page < 10; ++page) positions.push_back(page * 60);
    pager.prefetch(positions);
    pager.replaceIDs(rowsOf(60 * 10));
    library_.release();
    settle(pager);
    // Four reads had started before the ids were replaced; the six waiting ones were dropped.
    EXPECT_EQ(library_.storeReads.size(), 4u);
}

TEST_F(GalleryPagerTest, AReadForAGonePagerAppliesNothing) {
    // Held by pointer so that the test can destroy the pager in the middle of its reads.
    auto pager = std::make_unique<GalleryPager>(library_.reads(), kList, &pool_);
    pager->replaceIDs(rowsOf(100));
    library_.hold();
    pager->record(1);
    std::optional<std::vector<FileRecord>> result;
    pager->readRecords(rowsOf(3), [&](std::vector<FileRecord> r) { result = std::move(r); });
    // One read is for the page of position 1, the other for the selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library_.running.load() == 2; }, 5000));
    // The library is still held here, so a pager that waited for its reads on destruction would
    // hang.
    pager.reset();
    library_.release();
    pool_.waitForDone();
    // Gives a late answer the chance to arrive, so that the check below means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.has_value());
}

}  // namespace
}  // namespace kel
