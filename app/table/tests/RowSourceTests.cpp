// The row source's paging, cache, look-ahead and asynchronous reads, with
// reads the test delivers when it chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "app/table/RowSource.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

// The rows and the source under test share this list, so the ids a test makes are ones of the
// source's own list.
const ListID kList{7};

// The record number is also the row's index in rowSourceIDs, so a test can compare a record's id
// with the index it asked for.
RowID rowSourceRow(int64_t record) {
    return RowID(kList, uint32_t(record));
}

std::vector<RowID> rowSourceIDs(int count) {
    std::vector<RowID> ids;
    for (int i = 0; i < count; ++i) ids.push_back(rowSourceRow(i));
    return ids;
}

// A source whose reads wait in `reads` until delivered.
struct HeldReads {
    // The source's callback holds `this`, so a HeldReads must not be copied or moved. `reads` is
    // declared first and so exists before the source that fills it.
    std::vector<RowRead> reads;
    RowSource source{kList, [this](RowRead read) { reads.push_back(std::move(read)); }};

    // Delivers read `i` with a record for each of its ids.
    void deliver(size_t i) {
        // The read is moved out before it is delivered, since a delivery can start new reads and
        // the growing vector would move its elements. The emptied slot stays, so the indexes of
        // the other reads and the total count don't change.
        RowRead read = std::move(reads.at(i));
        std::vector<FileRecord> records;
        for (RowID id : read.ids)
            records.push_back(testing::fileRecord(int64_t(id.record()),
                                                  "/r/f" + std::to_string(id.record()), "/r"));
        read.deliver(std::move(records));
    }
    // Gives the first record of each read in the order they were asked for; -1 stands for a read
    // without ids, where front() would be undefined.
    std::vector<int> firstRows() const {
        std::vector<int> rows;
        for (const RowRead& read : reads)
            rows.push_back(read.ids.empty() ? -1 : int(read.ids.front().record()));
        return rows;
    }
};

// Indexes outside the rows, negative ones included, give null without leaving a placeholder. The
// scroll position and the direction are still noted, but the empty range asks for no page.
TEST(RowSourceTest, WithNoRowsNothingIsReadAndScrollingOnlyNotesTheDirection) {
    HeldReads h;
    h.source.visibleRange = [] { return std::pair{0, 0}; };
    for (int index : {-1, 0, 1, 50}) EXPECT_EQ(h.source.record(index), nullptr);
    h.source.didScroll(-40, 22);
    EXPECT_EQ(h.source.lastScrollY(), -40);
    EXPECT_EQ(h.source.direction(), -1.0);
    EXPECT_TRUE(h.reads.empty());
    EXPECT_TRUE(h.source.placeholderRows().empty());
}

// Pages hold 50 rows: index 120 lies in the page from 100, which the 130 rows cut to 30 ids. Index
// 121 finds that page already on its way, so it adds a placeholder but no read.
TEST(RowSourceTest, AMissReadsItsWholePageOnceAndLaterLookupsHit) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(130));
    EXPECT_EQ(h.source.record(120), nullptr);
    EXPECT_EQ(h.source.record(121), nullptr);
    ASSERT_EQ(h.reads.size(), 1u);
    EXPECT_EQ(h.reads[0].path, RowRead::Path::visible);
    EXPECT_EQ(h.reads[0].ids.front(), rowSourceRow(100));
    EXPECT_EQ(h.reads[0].ids.size(), 30u);
    std::vector<int> refilled;
    // These are set after the lookups because the source calls them when the page arrives, not
    // when a row is missed.
    h.source.isRowShown = [](int) { return true; };
    h.source.refillRows = [&](const std::vector<int>& rows) { refilled = rows; };
    h.deliver(0);
    EXPECT_EQ(refilled, (std::vector<int>{120, 121}));
    for (int index = 100; index < 130; ++index) {
        const FileRecord* record = h.source.record(index);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->id, index);
    }
    EXPECT_EQ(h.reads.size(), 1u);
}

// The cache goes by row id and not by index, so after the reversal index 0 finds record 49 without
// a read.
TEST(RowSourceTest, ANewOrderOfTheSameRowsKeepsTheCache) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(50));
    h.source.record(0);
    h.deliver(0);
    std::vector<RowID> reversed = rowSourceIDs(50);
    std::reverse(reversed.begin(), reversed.end());
    h.source.setIDs(reversed);
    for (int index = 0; index < 50; ++index) {
        ASSERT_NE(h.source.record(index), nullptr);
        EXPECT_EQ(h.source.record(index)->id, 49 - index);
    }
    EXPECT_EQ(h.reads.size(), 1u);
}

TEST(RowSourceTest, APageOfAnEarlierViewIsCachedButRefillsNothing) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(100));
    h.source.isRowShown = [](int) { return true; };
    int refills = 0;
    h.source.refillRows = [&](const std::vector<int>&) { ++refills; };
    h.source.record(60);
    // Setting ids begins a new view even when they are the same ones. The placeholder at 60 is
    // forgotten, so the late page has no row to refill, but its records are still good and go into
    // the cache.
    h.source.setIDs(rowSourceIDs(100));
    h.deliver(0);
    EXPECT_EQ(refills, 0);
    EXPECT_TRUE(h.source.placeholderRows().empty());
    EXPECT_TRUE(h.source.cache().contains(rowSourceRow(60)));
    EXPECT_NE(h.source.record(60), nullptr);
}

// 3,750 records fit, and the next one trims the cache to 3,000. By last use the order is then 1 to
// 3749, 0, 3750; keeping the last 3,000 leaves 3750, 0 and the 2,998 from 752 to 3749, so 751 is
// the newest to go.
TEST(RowSourceTest, TheRecordPastTheLimitTrimsToTheMostRecentlyUsed) {
    RowCache cache(RowSource::kCacheLimit, RowSource::kCacheCapacity);
    for (int i = 0; i < 3750; ++i) cache.store(rowSourceRow(i), FileRecord{});
    EXPECT_EQ(cache.size(), 3750u);
    cache.find(rowSourceRow(0));  // used last but one
    cache.store(rowSourceRow(3750), FileRecord{});
    EXPECT_EQ(cache.size(), 3000u);
    EXPECT_TRUE(cache.contains(rowSourceRow(0)));
    EXPECT_TRUE(cache.contains(rowSourceRow(3750)));
    EXPECT_FALSE(cache.contains(rowSourceRow(1)));
    EXPECT_TRUE(cache.contains(rowSourceRow(752)));
    EXPECT_FALSE(cache.contains(rowSourceRow(751)));
}

// From 11,000 to 10,000 at 22 a row is 45 whole rows, and three times that is 135. Up from row 500
// this reaches row 365, in the page from 350, so three pages follow the visible one.
TEST(RowSourceTest, ScrollingUpReadsTheVisiblePageThenThePagesAboveNearestFirst) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(10000));
    h.source.visibleRange = [] { return std::pair{500, 530}; };
    h.source.didScroll(11000, 22);
    h.reads.clear();
    // The cleared reads were never delivered. Setting the ids anew makes the source forget them,
    // so it can ask for page 500 again.
    h.source.setIDs(rowSourceIDs(10000));
    h.source.didScroll(11000, 22);  // no movement keeps the direction
    EXPECT_EQ(h.source.direction(), 1.0);
    h.reads.clear();
    h.source.setIDs(rowSourceIDs(10000));
    h.source.didScroll(10000, 22);  // up 45 rows: 135 rows ahead
    EXPECT_EQ(h.source.direction(), -1.0);
    EXPECT_EQ(h.source.lookaheadRows(), 135);
    EXPECT_EQ(h.firstRows(), (std::vector<int>{500, 450, 400, 350}));
    EXPECT_EQ(h.source.inFlight().size(), 4u);
}

// Four pages are in flight at most here, so the rest of the look-ahead waits for a free place.
TEST(RowSourceTest, ScrollingDownReadsAheadNearestFirstAndAFinishedPageStartsTheNext) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(10000));
    std::pair<int, int> visible{500, 530};
    // The visible rows come from this callback and not from the scroll position: 4,400 is row 200,
    // yet the reads begin at 500.
    h.source.visibleRange = [&] { return visible; };
    h.source.didScroll(22 * 200, 22);  // down: pages 10.. ahead
    const size_t before = h.reads.size();
    EXPECT_EQ(before, 4u);
    EXPECT_EQ(h.firstRows(), (std::vector<int>{500, 550, 600, 650}));
    // Free the reads: the next wanted pages follow, still ahead first.
    h.deliver(0);
    // Page 500 has arrived, and the place it frees goes to the nearest page not yet asked for,
    // after 550, 600 and 650.
    EXPECT_EQ(h.firstRows().back(), 700);
}

// A jump of 200 rows would give 600 at three times the distance but is held to 360; one of 5 rows
// would give 15 and is raised to 30.
TEST(RowSourceTest, TheLookAheadFollowsTheSpeedOfScrolling) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(100000));
    h.source.visibleRange = [] { return std::pair{0, 30}; };
    h.source.didScroll(200 * 22, 22);
    EXPECT_EQ(h.source.lookaheadRows(), 360);
    h.source.didScroll(205 * 22, 22);
    EXPECT_EQ(h.source.lookaheadRows(), 30);
}

TEST(RowSourceTest, APlaceholderScrolledAwayIsDroppedAndReadAgainWhenShown) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(5000));
    bool shown = true;
    h.source.isRowShown = [&](int) { return shown; };
    int refills = 0;
    h.source.refillRows = [&](const std::vector<int>&) { ++refills; };
    h.source.record(3);
    EXPECT_EQ(h.source.placeholderRows(), (std::set<int>{3}));
    shown = false;
    // Delivered by hand, because HeldReads::deliver would make a record for each id and this read
    // must come back empty.
    RowRead first = std::move(h.reads[0]);
    first.deliver({});  // a failed read: nothing arrives, nothing is reported
    EXPECT_EQ(refills, 0);
    EXPECT_TRUE(h.source.placeholderRows().empty());
    EXPECT_TRUE(h.source.visibleInFlight().empty());
    // Shown again: read anew.
    EXPECT_EQ(h.source.record(3), nullptr);
    EXPECT_EQ(h.reads.size(), 2u);
}

// 1,200 ids split into 500, 500 and 200. The chunks arrive as 2, 0, 1, and the callback must wait
// for the last of them and still give the records in the order wanted, 1199 down to 0.
TEST(RowSourceTest, ReadingTwelveHundredRecordsTakesThreeChunksAndKeepsTheOrder) {
    HeldReads h;
    std::vector<RowID> wanted = rowSourceIDs(1200);
    std::reverse(wanted.begin(), wanted.end());
    std::vector<FileRecord> got;
    bool done = false;
    h.source.readRecords(wanted, [&](std::vector<FileRecord> records) {
        got = std::move(records);
        done = true;
    });
    ASSERT_EQ(h.reads.size(), 3u);
    EXPECT_EQ(h.reads[0].ids.size(), 500u);
    EXPECT_EQ(h.reads[1].ids.size(), 500u);
    EXPECT_EQ(h.reads[2].ids.size(), 200u);
    for (const RowRead& read : h.reads) EXPECT_EQ(read.path, RowRead::Path::direct);
    h.deliver(2);
    h.deliver(0);
    EXPECT_FALSE(done);
    h.deliver(1);
    ASSERT_TRUE(done);
    ASSERT_EQ(got.size(), 1200u);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].id, int64_t(1199 - i));
}

TEST(RowSourceTest, CachedRecordsAnswerAtOnceAndOneRecordReadsItsSiblingsPage) {
    HeldReads h;
    h.source.setIDs(rowSourceIDs(50));
    h.source.record(0);
    h.deliver(0);
    std::optional<FileRecord> hit;
    // A cached record is handed over before the call returns, so no siblings are needed and the
    // count of reads stays at 1.
    h.source.recordForID(rowSourceRow(10), {}, 0, [&](std::optional<FileRecord> r) { hit = r; });
    ASSERT_TRUE(hit);
    EXPECT_EQ(h.reads.size(), 1u);
    std::vector<RowID> siblings;
    for (int i = 100; i < 230; ++i) siblings.push_back(rowSourceRow(i));
    std::optional<FileRecord> read;
    // Record 160 is at position 60 of the siblings, in the page of positions 50 to 99, which are
    // records 150 to 199. The siblings needn't be among the source's rows, which end at 49 here.
    h.source.recordForID(rowSourceRow(160), siblings, 60,
                         [&](std::optional<FileRecord> r) { read = r; });
    ASSERT_EQ(h.reads.size(), 2u);
    EXPECT_EQ(h.reads[1].ids.front(), rowSourceRow(150));
    EXPECT_EQ(h.reads[1].ids.size(), 50u);
    h.deliver(1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, 160);
    EXPECT_TRUE(h.source.cache().contains(rowSourceRow(199)));
}

}  // namespace
}  // namespace kel
