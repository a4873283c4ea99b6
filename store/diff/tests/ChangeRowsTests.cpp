// Pages of filtered changes with the records of both sides: paging by
// offset and limit over passing entries only, records read per list and
// filed by row, removed rows leaving a side absent, and pages past the end.
#include "store/diff/ChangeRows.h"
#include "store/diff/DiffOptions.h"
#include "store/history/tests/SnapshotRowsSupport.h"

namespace kel {
namespace {

using testing::HistoryStoreTest;
using testing::SnapshotRow;
using testing::SnapshotSpec;
using testing::writeSnapshot;

// SetUp runs before each test and writes and compares both lists anew, so a test may discard a
// list without disturbing the others.
class ChangeRowsTest : public HistoryStoreTest {
  protected:
    void SetUp() override {
        // The override replaces the base version, so that one is called by hand, before the store
        // is used.
        HistoryStoreTest::SetUp();
        // Against the target below, keep.txt is the same, gone1 and gone2 are missing, grow.txt
        // goes from 100 to 250 bytes with a new date, and new1 and new2 are added. That makes five
        // changes.
        base = writeSnapshot(store, {{{"keep.txt", 10, 1},
                                      {"gone1.txt", 20, 1},
                                      {"gone2.txt", 30, 1},
                                      {"grow.txt", 100, 1}},
                                     "/r",
                                     100});
        target = writeSnapshot(
            store,
            {{{"keep.txt", 10, 1}, {"grow.txt", 250, 2}, {"new1.txt", 5, 1}, {"new2.txt", 6, 1}},
             "/r",
             200});
        result = store->diff().compare(base, target, DiffOptions{});
    }

    static std::vector<std::string> paths(const std::vector<ChangeRow>& rows) {
        std::vector<std::string> out;
        for (const ChangeRow& r : rows) out.push_back(std::string(r.entry.path()));
        return out;
    }

    ListID base, target;
    // The result lives in memory and keeps its entries after a list is discarded; it is the
    // records of the items that are then no longer found.
    DiffResultPtr result;
};

TEST_F(ChangeRowsTest, PagesOverPassingEntries) {
    const ChangeFilter all = ChangeFilter::defaultFilter();
    ASSERT_EQ(matchCount(*result, all), 5);
    // Five passing entries in pages of two give 2, 2 and 1; the last page is short rather than an
    // error.
    EXPECT_EQ(paths(store->diff().changeRows(*result, all, 0, 2)),
              (std::vector<std::string>{"gone1.txt", "gone2.txt"}));
    EXPECT_EQ(paths(store->diff().changeRows(*result, all, 2, 2)),
              (std::vector<std::string>{"grow.txt", "new1.txt"}));
    EXPECT_EQ(paths(store->diff().changeRows(*result, all, 4, 2)),
              (std::vector<std::string>{"new2.txt"}));
    // A limit below 1 takes one entry.
    EXPECT_EQ(store->diff().changeRows(*result, all, 0, 0).size(), 1u);

    ChangeFilter added = all;
    added.changes = {ChangeType::added};
    // The offset counts passing entries. Offset 1 skips new1.txt, the first added file; counted
    // over all entries it would skip gone1.txt and return both new files.
    EXPECT_EQ(paths(store->diff().changeRows(*result, added, 1, 50)),
              (std::vector<std::string>{"new2.txt"}));
}

TEST_F(ChangeRowsTest, RecordsOfBothSides) {
    ChangeFilter modified = ChangeFilter::defaultFilter();
    modified.changes = {ChangeType::modified};
    std::vector<ChangeRow> rows = store->diff().changeRows(*result, modified, 0, 10);
    ASSERT_EQ(rows.size(), 1u);
    // Both sides are asserted before they are dereferenced, since either can be absent.
    ASSERT_TRUE(rows[0].base && rows[0].target);
    EXPECT_EQ(rows[0].base->size(), 100);
    EXPECT_EQ(rows[0].target->size(), 250);
    EXPECT_EQ(rows[0].base->url.bytes(), "/r/grow.txt");
    // With both sides present record() gives the target, hence 250 and not 100.
    EXPECT_EQ(rows[0].record()->size(), 250);
}

TEST_F(ChangeRowsTest, RemovedEntriesReadOnlyTheBaseList) {
    ChangeFilter removed = ChangeFilter::defaultFilter();
    removed.changes = {ChangeType::removed};
    // The target list is gone: a page of removed items never needs it.
    store->lists().discardList(target);
    std::vector<ChangeRow> rows = store->diff().changeRows(*result, removed, 0, 10);
    ASSERT_EQ(rows.size(), 2u);
    for (const ChangeRow& row : rows) {
        EXPECT_FALSE(row.target);
        ASSERT_TRUE(row.base);
        // Without a target record() falls back to the base, so a removed file still has something
        // to show.
        EXPECT_EQ(row.record(), row.base);
    }
    EXPECT_EQ(rows[1].base->size(), 30);
}

TEST_F(ChangeRowsTest, RowsThatNoLongerExistLeaveTheirSideAbsent) {
    // With the target list gone the page still has five rows. grow.txt keeps its base record and
    // loses the target, and new1.txt has neither, because it was not in the base list.
    store->lists().discardList(target);
    std::vector<ChangeRow> rows =
        store->diff().changeRows(*result, ChangeFilter::defaultFilter(), 0, 10);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].entry.path(), "grow.txt");
    EXPECT_TRUE(rows[2].base);
    EXPECT_FALSE(rows[2].target);
    EXPECT_FALSE(rows[3].base || rows[3].target);
}

TEST_F(ChangeRowsTest, OffsetPastTheEndReadsNothing) {
    // Offset 5 equals the number of passing entries and is the first one past the end; 500 lies
    // far beyond and must also give an empty page.
    EXPECT_TRUE(store->diff().changeRows(*result, ChangeFilter::defaultFilter(), 5, 10).empty());
    EXPECT_TRUE(store->diff().changeRows(*result, ChangeFilter::defaultFilter(), 500, 10).empty());
    ChangeFilter none = ChangeFilter::defaultFilter();
    none.changes.clear();
    EXPECT_TRUE(store->diff().changeRows(*result, none, 0, 10).empty());
}

TEST_F(ChangeRowsTest, PagesByPositionReadTheirEntriesInTheGivenOrder) {
    // Entries: gone1, gone2, grow, new1, new2 (path order).
    const std::vector<uint32_t> positions{4, 0, 2, 99};
    // The positions index the entries of the result directly, without a filter. Their order is
    // kept, and 99, which lies past the end, is skipped, so four positions give three rows.
    std::vector<ChangeRow> rows = store->diff().changeRows(*result, positions);
    EXPECT_EQ(paths(rows), (std::vector<std::string>{"new2.txt", "gone1.txt", "grow.txt"}));
    ASSERT_TRUE(rows[0].target && !rows[0].base);
    EXPECT_EQ(rows[0].target->size(), 6);
    ASSERT_TRUE(rows[1].base && !rows[1].target);
    EXPECT_EQ(rows[2].base->size(), 100);
    EXPECT_EQ(rows[2].target->size(), 250);
    EXPECT_TRUE(store->diff().changeRows(*result, std::span<const uint32_t>{}).empty());
}

}  // namespace
}  // namespace kel
