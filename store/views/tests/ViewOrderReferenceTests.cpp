// The orders a view computes (in memory, or read from a list's own
// indexes) are the orders of the SQL statements that define them, for
// random sorts over lists whose columns mix storage classes, ties and
// missing values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/Calendar.h"
#include "store/types/StoredBytes.h"
#include "store/views/ViewSQL.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

// Checks the ids that `viewIDs` returns against ids read by plain SQL that spells out the wanted
// order. Two stores, one indexing its lists and one not, share one database file, and each batch
// of generated records is written once through each. `reference` runs over the unindexed copy, and
// both copies must then match it by record number, since their row ids differ. The later tests
// reuse the fixture for a partial index and for the path sort, where the unindexed store's answer
// is the expected one.
std::vector<FileRecord> mixedRecords(bool withFolders) {
    std::mt19937 random(5);
    auto pick = [&](uint32_t n) { return random() % n; };
    const char* const names[] = {"a", "B", "a", "file2", "file10", "Zeta", "é", "", "ß"};
    std::vector<FileRecord> out;
    for (int i = 1; i <= 1200; ++i) {
        bool folder = withFolders && pick(10) == 0;
        // Eight distinct names times three suffixes give at most 24 names for 1200 rows, so name
        // sorts are full of ties that only the id can settle.
        std::string name = std::string(names[pick(std::size(names))]) + std::to_string(pick(3));
        std::string path = "/r/d" + std::to_string(pick(5)) + "/" + name + "_" + std::to_string(i);
        FileRecord r =
            folder ? testing::folderRecord(i, path, "/r") : testing::fileRecord(i, path, "/r");
        // The name is set apart from the path's last part, which ends in `_i`; a name taken from
        // there would differ in every row and never tie.
        r.setValue(ColumnID::name, CellValue::text(name));
        // Case 0 leaves the row without a size from here, and cases 4 to 6 fall to the default, so
        // about three rows in seven get an integer.
        switch (pick(7)) {
            case 0:
                break;
            case 1:
                r.setValue(ColumnID::size, CellValue::real(double(pick(50)) + 0.5));
                break;
            case 2:
                r.setValue(ColumnID::size, CellValue::text(std::to_string(pick(50))));
                break;
            case 3:
                // Negative zero compares equal to the integer 0 that the default case can draw, so
                // these rows tie across storage classes and must fall back to id order.
                r.setValue(ColumnID::size, CellValue::real(-0.0));
                break;
            default:
                r.setValue(ColumnID::size, CellValue::integer(pick(50)));
        }
        if (pick(4))
            r.setValue(ColumnID::date,
                       CellValue::date(TimePoint::fromReferenceSeconds(pick(20) * 1000.0)));
        if (pick(3) == 0)
            r.setValue(ColumnID::comments, CellValue::boolean(pick(2)));
        else if (pick(2))
            r.setValue(ColumnID::comments, CellValue::real(pick(9) / 2.0));
        out.push_back(std::move(r));
    }
    return out;
}

class ViewOrderReferenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both stores open the same file, so a list written through one is a separate list, with
        // its own id, beside those written through the other.
        indexed =
            FileStore::open(folder.file("Library.sqlite"), testing::listIndexingOptions(true));
        unindexed =
            FileStore::open(folder.file("Library.sqlite"), testing::listIndexingOptions(false));
    }

    // The ids by the statements that define the order: per segment, a
    // single key other than name as two statements (values ordered by the
    // column and id, then rows without a value by id), otherwise one
    // ordered by every key's terms and id.
    std::vector<int64_t> reference(const ViewSpec& view) {
        return unindexed->performRead([&](db::Connection& c) {
            // The row condition comes from `ViewSQL`, so only the order is spelled out by hand
            // here.
            ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
            std::vector<int64_t> out;
            // Each run appends to `out`, so the order of the calls is part of the result. `extra`
            // has to start with AND because it continues the view's condition.
            auto run = [&](const std::string& extra, const std::string& order) {
                db::Statement s = sql.select(c, "id", extra + " ORDER BY " + order);
                while (s.step()) out.push_back(int64_t(RowID(s.row().int64(0)).record()));
            };
            // A segment is finished, rows without a value included, before the next one starts, so
            // a folder with no size still precedes a file that has one. SQLite binds & tighter
            // than = and <>, unlike C++, so the tests need no parentheses.
            std::vector<std::string> segments =
                view.foldersFirst
                    ? std::vector<std::string>{" AND flags & 4 <> 0", " AND flags & 4 = 0"}
                    : std::vector<std::string>{""};
            for (const std::string& segment : segments) {
                if (view.sort.size() == 1 && view.sort[0].column != ColumnID::name) {
                    std::string c = "c_" + std::string(rawValue(view.sort[0].column));
                    // DESC applies to the column alone and ids still ascend within a tie: sizes
                    // 30, 10, 30 for ids 1, 3, 4 give 1, 4, 3.
                    run(segment + " AND " + c + " IS NOT NULL",
                        c + (view.sort[0].ascending ? "" : " DESC") + ", id");
                    run(segment + " AND " + c + " IS NULL", "id");
                    continue;
                }
                std::string terms;
                for (const QuerySort& key : view.sort) {
                    std::string direction = key.ascending ? "" : " DESC";
                    if (key.column == ColumnID::name) {
                        terms += "name_key" + direction + ", ";
                    } else {
                        std::string c = "c_" + std::string(rawValue(key.column));
                        // The IS NULL term is 0 for a value and 1 for none, and it ascends even
                        // when the column descends, which keeps missing values last. Size
                        // descending then date gives `(c_size IS NULL), c_size DESC, (c_date IS
                        // NULL), c_date, id`.
                        terms += "(" + c + " IS NULL), " + c + direction + ", ";
                    }
                }
                run(segment, terms + "id");
            }
            return out;
        });
    }

    // Declared before the stores, so it is destroyed after them and they let go of the database
    // file first.
    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> indexed, unindexed;
};

TEST_F(ViewOrderReferenceTest, RandomSorts) {
    for (bool withFolders : {true, false}) {
        std::vector<FileRecord> records = mixedRecords(withFolders);
        ListID withIndexes = testing::writeList(indexed, records);
        ListID without = testing::writeList(unindexed, records);
        // Without these two checks, a list that silently went unindexed would make the second
        // comparison below a repeat of the first.
        ASSERT_TRUE(indexed->lists().info(withIndexes).isIndexed);
        ASSERT_FALSE(unindexed->lists().info(without).isIndexed);

        std::mt19937 random(withFolders ? 3 : 4);
        const ColumnID columns[] = {ColumnID::size, ColumnID::name, ColumnID::date,
                                    ColumnID::comments, ColumnID::pixelWidth};
        for (int round = 0; round < 60; ++round) {
            ViewSpec view = testing::viewOf(without);
            // The first 20 rounds alternate between no key and one key, and the odd ones walk the
            // five columns twice: round 1 takes size, round 3 name, round 11 size again. Later
            // rounds draw zero to two keys, possibly the same column twice.
            size_t keys = round < 20 ? round % 2 : random() % 3;
            for (size_t k = 0; k < keys; ++k)
                view.sort.push_back(QuerySort{columns[round < 20 ? (round / 2) % 5 : random() % 5],
                                              random() % 2 == 0});
            view.foldersFirst = random() % 3 == 0;
            view.includeFolderRows = random() % 3 != 0;
            if (random() % 4 == 0) view.filter = QueryFilter::kind({FileKind::other});
            std::vector<int64_t> expected = reference(view);
            std::string sorts;
            for (const QuerySort& s : view.sort)
                sorts += std::string(rawValue(s.column)) + (s.ascending ? " " : " desc ");
            ASSERT_EQ(testing::recordNumbers(unindexed->views().viewIDs(view)), expected) << sorts;
            // Only the list changes; `expected` was read from the unindexed copy and holds for
            // both because it contains record numbers.
            view.list = withIndexes;
            ASSERT_EQ(testing::recordNumbers(indexed->views().viewIDs(view)), expected)
                << sorts << "(indexed list)";
        }
    }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

TEST_F(ViewOrderReferenceTest, AnIndexThatCannotServeTheViewIsLeftAlone) {
    ListID list = testing::writeList(unindexed, mixedRecords(false));
    const std::string id = std::to_string(list.rawValue);
    unindexed->performWrite([&](db::Connection& c) {
        // SQLite can use a partial index only for queries whose condition implies the index's own,
        // so one limited to `id < 0` can't stand for a whole list, whatever its name. Both
        // directions must still match the reference.
        c.execute("CREATE INDEX file_size_L" + id + " ON file(c_size) WHERE id < 0");
    });
    for (bool ascending : {true, false}) {
        ViewSpec view = testing::viewOf(list);
        view.sort = {QuerySort{ColumnID::size, ascending}};
        EXPECT_EQ(testing::recordNumbers(unindexed->views().viewIDs(view)), reference(view));
    }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// Rows three levels deep with repeated and differently cased names, and
// (when asked) rows that stand for some of the folders holding them.
std::vector<FileRecord> nestedRecords(bool withFolderRows) {
    std::mt19937 random(11);
    auto pick = [&](uint32_t n) { return random() % n; };
    // The last entry is an e followed by a combining accent, another spelling of é.
    const char* const names[] = {"a", "B", "a", "file2", "file10", "Zeta", "é", "ß", "e\u0301"};
    std::vector<FileRecord> out;
    int64_t next = 1;
    if (withFolderRows) {
        // These take ids 1 to 4, ahead of all the files; the size check in the test below counts
        // on there being four.
        for (const char* folder : {"/r/d1", "/r/d1/e2", "/r/d0", "/r/d2/e0"})
            out.push_back(testing::folderRecord(next++, folder, "/r"));
    }
    for (int i = 0; i < 900; ++i) {
        std::string name = names[pick(std::size(names))];
        std::string path = "/r/d" + std::to_string(pick(3));
        if (pick(3)) path += "/e" + std::to_string(pick(3));
        // Nothing makes the path unique: 12 folders and 8 distinct names allow 96 paths for 900
        // files, so many rows share a path and differ only by id.
        path += "/" + name;
        FileRecord r = testing::fileRecord(next++, path, "/r");
        r.setValue(ColumnID::name, CellValue::text(name));
        out.push_back(std::move(r));
    }
    return out;
}

TEST_F(ViewOrderReferenceTest, PathOrderOfAnIndexedListIsTheSortedOrder) {
    for (bool withFolderRows : {false, true}) {
        std::vector<FileRecord> records = nestedRecords(withFolderRows);
        ListID withIndexes = testing::writeList(indexed, records);
        ListID without = testing::writeList(unindexed, records);
        ASSERT_TRUE(indexed->lists().info(withIndexes).isIndexed);
        ASSERT_GT(indexed->folders()
                      .subtreeFolders(
                          indexed->folders().folderAtPath(withIndexes, FilePath("/r")).value().id)
                      .size(),
                  5u);
        for (bool ascending : {true, false}) {
            for (bool folderRows : {true, false}) {
                ViewSpec view = testing::viewOf(without);
                view.sort = {QuerySort{ColumnID::path, ascending}};
                view.includeFolderRows = folderRows;
                // `reference` has no form for the outline and would sort by the bare path column,
                // so the unindexed store supplies the expected order.
                std::vector<int64_t> expected =
                    testing::recordNumbers(unindexed->views().viewIDs(view));
                // With folder rows written, 904 rows are expected when the view includes them and
                // 900 when it doesn't.
                ASSERT_EQ(expected.size(),
                          folderRows || !withFolderRows ? records.size() : records.size() - 4);
                view.list = withIndexes;
                EXPECT_EQ(testing::recordNumbers(indexed->views().viewIDs(view)), expected)
                    << withFolderRows << ascending << folderRows;
            }
        }
    }
}

}  // namespace
}  // namespace kel
