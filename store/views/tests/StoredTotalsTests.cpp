// The totals of a whole list taken from its stored counters equal the
// totals counting its rows gives, for lists whose sizes mix storage classes,
// signs and magnitudes, before and after rows are removed, and while the list
// is still being written.
#include <gtest/gtest.h>

#include <limits>

#include "model/Calendar.h"
#include "store/folders/FolderTotals.h"
#include "store/views/ViewSQL.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;

// The totals by the statement that defines them.
ViewTotals countedTotals(FileStore& store, const ViewSpec& view) {
    return store.performRead([&](db::Connection& c) {
        // Goes through the same ViewSQL as the view, so filter and folder rows are applied by SQL
        // here and the result doesn't rest on the list's counters.
        ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
        db::Statement s =
            sql.select(c,
                       "count(*), total(flags & 4 <> 0), total(CASE WHEN flags & 4 = 0 THEN "
                       "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN "
                       "CAST(round(c_size) AS INTEGER) END) END)");
        s.step();
        db::Row r = s.row();
        // total() returns reals, and two sizes of the largest int64_t add up to more than the type
        // holds. A plain cast would be undefined there, so the conversion clamps.
        return ViewTotals{r.int64(0), saturatingInt64(r.real(1)), saturatingInt64(r.real(2))};
    });
}

// Makes one record per size, numbered from 1, with each fourth a folder row that is given its size
// too. For 5, none, 7, 100, 0, 3 the 100 falls on folder row 4, so the bytes to expect are 5 + 7 +
// 0 + 3 = 15.
std::vector<FileRecord> recordsWithSizes(const std::vector<std::optional<CellValue>>& sizes) {
    std::vector<FileRecord> out;
    int number = 1;
    for (const std::optional<CellValue>& size : sizes) {
        std::string path = "/r/d" + std::to_string(number % 3) + "/f" + std::to_string(number);
        FileRecord r =
            number % 4 == 0 ? folderRecord(number, path, "/r") : fileRecord(number, path, "/r");
        // An absent entry leaves the record without a size set here, which differs from a size of
        // 0.
        if (size) r.setValue(ColumnID::size, *size);
        out.push_back(std::move(r));
        ++number;
    }
    return out;
}

// Compares two ways to the same totals: what the store's views return and what countedTotals()
// counts from the rows.
class StoredTotalsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileStore::Options options = testing::testOptions();
        // Has even the lists of three rows used here indexed; the size test asserts this before it
        // compares.
        options.indexThreshold = 0;
        store = FileStore::open(folder.file("Library.sqlite"), options);
    }

    // Every kind of view of the whole list, and narrowed ones, against the
    // count.
    void expectCountedTotals(ListID list, const std::string& label) {
        for (bool folderRows : {true, false}) {
            for (bool foldersFirst : {false, true}) {
                // Built anew in each round because the filter set further down would otherwise
                // carry over.
                ViewSpec view = testing::viewOf(list);
                view.includeFolderRows = folderRows;
                // Changes the order of the rows and must leave the totals alone.
                view.foldersFirst = foldersFirst;
                EXPECT_EQ(store->views().viewTotals(view), countedTotals(*store, view))
                    << label << " folder rows " << folderRows;
                // A narrowed view can't be answered by counters of the whole list, so this checks
                // the other path with the same data.
                view.filter = QueryFilter::kind({FileKind::other});
                EXPECT_EQ(store->views().viewTotals(view), countedTotals(*store, view))
                    << label << " filtered";
            }
        }
    }

    // Declared before store so that it outlives it when the members are destroyed in reverse
    // order.
    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

TEST_F(StoredTotalsTest, EqualTheCountForEveryMixOfSizes) {
    // A double holds whole numbers exactly up to 2^53, twice this value. The case near the limit
    // adds up to 2^53 exactly; the one beyond it gives 2^53 + 3, which no double represents. In
    // the partial sum case three of them exceed the limit before the negative ones bring the sum
    // back to 2^52.
    constexpr int64_t large = int64_t(1) << 52;
    const struct {
        const char* label;
        std::vector<std::optional<CellValue>> sizes;
    } cases[] = {
        {"integers",
         {CellValue::integer(5), std::nullopt, CellValue::integer(7), CellValue::integer(100),
          CellValue::integer(0), CellValue::integer(3)}},
        {"no sizes", {std::nullopt, std::nullopt, std::nullopt}},
        {"negative", {CellValue::integer(5), CellValue::integer(-9), CellValue::integer(7)}},
        {"reals", {CellValue::integer(5), CellValue::real(10.6), CellValue::real(-0.0)}},
        {"texts", {CellValue::integer(5), CellValue::text("1000"), CellValue::integer(2)}},
        {"near the exact limit",
         {CellValue::integer(large), CellValue::integer(large - 1), CellValue::integer(1)}},
        {"beyond the exact limit",
         {CellValue::integer(large), CellValue::integer(large), CellValue::integer(3),
          CellValue::integer(5)}},
        {"a partial sum beyond the exact limit",
         {CellValue::integer(large), CellValue::integer(large), CellValue::integer(large),
          CellValue::integer(3), CellValue::integer(-large), CellValue::integer(-large)}},
        {"other classes",
         {CellValue::integer(5), CellValue::boolean(true),
          CellValue::date(TimePoint::fromReferenceSeconds(1000.5)), CellValue::integer(2)}},
        {"saturating",
         {CellValue::integer(std::numeric_limits<int64_t>::max()),
          CellValue::integer(std::numeric_limits<int64_t>::max()), CellValue::integer(1)}},
    };
    for (const auto& c : cases) {
        ListID list = testing::writeList(store, recordsWithSizes(c.sizes));
        // Ends the test if the list isn't indexed, since the comparison would then not cover the
        // state it is meant for.
        ASSERT_TRUE(store->lists().info(list).isIndexed) << c.label;
        expectCountedTotals(list, c.label);
    }
}

TEST_F(StoredTotalsTest, FlagsStoredAsAnythingButIntegersCountAsSQLDoes) {
    std::vector<std::optional<CellValue>> sizes;
    // Twelve rows, of which 4, 8 and 12 are folder rows.
    for (int i = 0; i < 12; ++i) sizes.push_back(CellValue::integer(i * 3));
    ListID list = testing::writeList(store, recordsWithSizes(sizes));
    // Rows 2, 3 and 5 are file rows. SQL's & converts its operands to integers: 4.5 becomes 4 and
    // '12' becomes 12, both with bit 4 set, so those rows count as folders; 'x' becomes 0 and
    // stays a file.
    const std::pair<uint32_t, const char*> odd[] = {{2, "4.5"}, {3, "'12'"}, {5, "'x'"}};
    for (const auto& [record, flags] : odd) {
        // The changes add up: in the last round all three rows have odd flags.
        store->performWrite([&](db::Connection& c) {
            c.execute("UPDATE file SET flags = " + std::string(flags) +
                      " WHERE id = " + std::to_string(RowID(list, record).rawValue));
        });
        // Views that narrow the list: the list's counters, written before
        // the change, don't answer them.
        for (bool folderRows : {true, false}) {
            ViewSpec view = testing::viewOf(list);
            view.includeFolderRows = folderRows;
            view.filter = QueryFilter::kind({FileKind::other, FileKind::folder});
            EXPECT_EQ(store->views().viewTotals(view), countedTotals(*store, view)) << flags;
        }
    }
}

TEST_F(StoredTotalsTest, FollowRemovedRows) {
    std::vector<std::optional<CellValue>> sizes;
    for (int i = 0; i < 40; ++i) sizes.push_back(CellValue::integer(i * 11));
    ListID list = testing::writeList(store, recordsWithSizes(sizes));
    // Rows 3 and 17 are files of 22 and 176 bytes, row 4 is a folder row. The removal thus has to
    // lower all three totals: 3 rows, 1 folder and 198 bytes.
    std::vector<RowID> removed{RowID(list, 3), RowID(list, 4), RowID(list, 17)};
    store->lists().removeRecords(removed);
    expectCountedTotals(list, "after removal");
}

// The writer's list id can be queried before finish(), when the totals must cover the batch
// appended so far, and the same comparison must hold once the list is finished.
TEST_F(StoredTotalsTest, ListBeingWrittenCountsItsRows) {
    auto writer = store->lists().makeListWriter("List", std::nullopt, {FilePath("/r")},
                                                std::nullopt, std::nullopt, TimePoint::now());
    writer->appendBatch(recordsWithSizes({CellValue::integer(4), CellValue::integer(6)}));
    expectCountedTotals(writer->listID(), "scanning");
    writer->finish();
    expectCountedTotals(writer->listID(), "finished");
}

TEST_F(StoredTotalsTest, AWholeListReadsItsCountersInsteadOfItsRows) {
    ListID list =
        testing::writeList(store, recordsWithSizes({CellValue::integer(5), CellValue::integer(7),
                                                    std::nullopt, CellValue::integer(9)}));
    ViewSpec view = testing::viewOf(list);
    // The fourth record is a folder row, so its 9 bytes don't count: 4 rows, 1 folder, 5 + 7 = 12
    // bytes. Asserted first, so that the changed counters below are known to differ from the true
    // totals.
    ASSERT_EQ(store->views().viewTotals(view), (ViewTotals{4, 1, 12}));
    // Counters that no longer match the rows show which of the two answered.
    store->performWrite([&](db::Connection& c) {
        c.run(
            "UPDATE list SET file_count = 40, folder_row_count = 10, total_bytes = 120 WHERE "
            "id = ?",
            list.rawValue);
    });
    // The rows still add up to 4, 1 and 12, so this result can come from nowhere but the counters.
    EXPECT_EQ(store->views().viewTotals(view), (ViewTotals{40, 10, 120}));
    view.includeFolderRows = false;
    // Leaving out folder rows is also answered from the counters: 40 - 10 = 30 rows and no
    // folders. The bytes stay at 120 because folder rows add nothing to them.
    EXPECT_EQ(store->views().viewTotals(view), (ViewTotals{30, 0, 120}));
    // A filter has to bypass the counters, so the totals go back to what the rows give.
    view.filter = QueryFilter::kind({FileKind::other});
    EXPECT_EQ(store->views().viewTotals(view), countedTotals(*store, view));
}

}  // namespace
}  // namespace kel
