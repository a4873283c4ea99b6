// The order of a view's rows (rows without a value last, then by id; name
// keys; folders first; the outline order of the path sort) and its totals.
#include <gtest/gtest.h>

#include "model/Calendar.h"
#include "store/types/RemovedRows.h"
#include "store/types/StoredBytes.h"
#include "store/views/ViewOrder.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::viewOf;

// Writes small lists whose order can be worked out by hand and compares the record numbers a view
// returns with literal sequences. A test first assigns the fixture's `list`, because `sorted`
// builds its view from that member before reading the numbers back. The totals tests ask the
// store's views directly, and the last test compares two ways of reading the same view, inside one
// read, before and after rows are removed and restored.
QuerySort by(ColumnID column, bool ascending = true) {
    return QuerySort{column, ascending};
}

class ViewOrderTest : public testing::ViewStoreTest {
  protected:
    std::vector<int64_t> sorted(std::vector<QuerySort> sort, bool foldersFirst = false) {
        ViewSpec view = viewOf(list);
        view.sort = std::move(sort);
        view.foldersFirst = foldersFirst;
        return numbers(view);
    }
    // Passing no seconds leaves the record undated, which gives a test a row without a value in
    // that column.
    static FileRecord withDate(FileRecord r, std::optional<double> seconds) {
        if (seconds)
            r.setValue(ColumnID::dateCreated,
                       CellValue::date(TimePoint::fromReferenceSeconds(*seconds)));
        return r;
    }
    ListID list;
};

TEST_F(ViewOrderTest, AbsentValuesLastThenIdInBothDirections) {
    list =
        testing::writeList(store, {fileRecord(1, "/r/a", "/r", 30), fileRecord(2, "/r/b", "/r"),
                                   fileRecord(3, "/r/c", "/r", 10), fileRecord(4, "/r/d", "/r", 30),
                                   fileRecord(5, "/r/e", "/r")});
    EXPECT_EQ(sorted({}), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sorted({by(ColumnID::size)}), (std::vector<int64_t>{3, 1, 4, 2, 5}));
    // Rows 1 and 4 tie at 30 and keep ascending ids, and rows 2 and 5, which have no size, stay
    // last instead of moving to the front as a plain reversal would have it.
    EXPECT_EQ(sorted({by(ColumnID::size, false)}), (std::vector<int64_t>{1, 4, 3, 2, 5}));
}

TEST_F(ViewOrderTest, SeveralKeys) {
    list = testing::writeList(store, {withDate(fileRecord(1, "/r/a", "/r", 5), 100),
                                      withDate(fileRecord(2, "/r/b", "/r"), 100),
                                      withDate(fileRecord(3, "/r/c", "/r", 9), std::nullopt),
                                      withDate(fileRecord(4, "/r/d", "/r", 1), 100),
                                      withDate(fileRecord(5, "/r/e", "/r", 7), 50)});
    // Row 5 has the earliest date. Rows 4, 1 and 2 share date 100 and go by size: 1, 5, then none.
    // Row 3 has a size of 9 but no date, so it ends the list.
    EXPECT_EQ(sorted({by(ColumnID::dateCreated), by(ColumnID::size)}),
              (std::vector<int64_t>{5, 4, 1, 2, 3}));
    // Missing values are last within each key: row 2 closes the date 100 group, and row 3 closes
    // the whole list, though both keys descend.
    EXPECT_EQ(sorted({by(ColumnID::dateCreated, false), by(ColumnID::size, false)}),
              (std::vector<int64_t>{1, 4, 2, 5, 3}));
}

TEST_F(ViewOrderTest, NamesByTheirKeys) {
    list = testing::writeList(store,
                              {fileRecord(1, "/r/file10", "/r"), fileRecord(2, "/r/File2", "/r"),
                               fileRecord(3, "/r/dup", "/r"), fileRecord(4, "/r/x/dup", "/r"),
                               fileRecord(5, "/r/file2", "/r")});
    // Digits compare as numbers, so file2 comes before file10. Row 5 comes before row 2 despite
    // its higher id, so file2 and File2 have different keys, while the two dup rows tie and go by
    // id.
    EXPECT_EQ(sorted({by(ColumnID::name)}), (std::vector<int64_t>{3, 4, 5, 2, 1}));
    // Equal keys stay in ascending id order when descending too.
    EXPECT_EQ(sorted({by(ColumnID::name, false)}), (std::vector<int64_t>{1, 2, 5, 3, 4}));
}

TEST_F(ViewOrderTest, FoldersFirst) {
    list = testing::writeList(store,
                              {fileRecord(1, "/r/a", "/r", 9), folderRecord(2, "/r/d", "/r"),
                               fileRecord(3, "/r/d/b", "/r", 1), folderRecord(4, "/r/e", "/r")});
    EXPECT_EQ(sorted({}, true), (std::vector<int64_t>{2, 4, 1, 3}));
    // The folders have no size, yet they lead: missing values go last only within the folders and
    // within the files.
    EXPECT_EQ(sorted({by(ColumnID::size)}, true), (std::vector<int64_t>{2, 4, 3, 1}));
    ViewSpec files = viewOf(list);
    files.includeFolderRows = false;
    files.foldersFirst = true;
    // With folder rows left out, putting folders first has nothing to move.
    EXPECT_EQ(numbers(files), (std::vector<int64_t>{1, 3}));
}

TEST_F(ViewOrderTest, PathOrderIsTheOutline) {
    list = testing::writeList(store,
                              {folderRecord(1, "/r", "/r"), fileRecord(2, "/r/z.txt", "/r"),
                               folderRecord(3, "/r/b", "/r"), fileRecord(4, "/r/b/2.txt", "/r"),
                               fileRecord(5, "/r/b/10.txt", "/r"), folderRecord(6, "/r/a", "/r"),
                               fileRecord(7, "/r/a/x", "/r"), fileRecord(8, "/r/A.txt", "/r"),
                               folderRecord(9, "/r/b/c", "/r"), fileRecord(10, "/r/b/c/k", "/r")});
    // Each folder's row, its own files by name, then its subfolders.
    const std::vector<int64_t> outline = {1, 8, 2, 6, 7, 3, 4, 5, 9, 10};
    EXPECT_EQ(sorted({by(ColumnID::path)}), outline);
    // The outline already places each folder, so asking for folders first must not pull rows 6, 3
    // and 9 to the top.
    EXPECT_EQ(sorted({by(ColumnID::path)}, true), outline);
    // Descending is the exact reverse here, so a folder's row follows everything inside it: 10, 9,
    // 5, and so on down to 1.
    EXPECT_EQ(sorted({by(ColumnID::path, false)}),
              std::vector<int64_t>(outline.rbegin(), outline.rend()));
    ViewSpec scoped = viewOf(list);
    scoped.sort = {by(ColumnID::path)};
    scoped.includeFolderRows = false;
    scoped.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::endsWith, QueryValue::text(".txt"));
    // Filtering drops rows without disturbing the outline; the .txt files keep their places from
    // the full sequence.
    EXPECT_EQ(numbers(scoped), (std::vector<int64_t>{8, 2, 4, 5}));
}

TEST_F(ViewOrderTest, RowsOutsideEveryFolderComeFirstInPathOrder) {
    list = testing::writeList(store, {fileRecord(1, "/r/b", "/r"), fileRecord(2, "/r/a", "/r")});
    // Detaches row 1 from its folder behind the store's back. Were it still in /r, its name b
    // would sort after a and the result would be 2, 1.
    execute("UPDATE file SET folder_id = NULL WHERE id = " +
            std::to_string(RowID(list, 1).rawValue));
    EXPECT_EQ(sorted({by(ColumnID::path)}), (std::vector<int64_t>{1, 2}));
}

TEST_F(ViewOrderTest, Totals) {
    FileRecord real = fileRecord(3, "/r/c", "/r");
    real.setValue(ColumnID::size, CellValue::real(10.6));
    FileRecord text = fileRecord(4, "/r/e", "/r");
    text.setValue(ColumnID::size, CellValue::text("1000"));
    FileRecord folder = folderRecord(5, "/r/d", "/r");
    folder.setValue(ColumnID::size, CellValue::integer(500));
    list = testing::writeList(
        store, {fileRecord(1, "/r/a", "/r", 100), fileRecord(2, "/r/b", "/r"), real, text, folder});
    ViewSpec view = viewOf(list);
    // The 111 bytes come from 100 and 10.6, rounded. The text "1000" adds nothing although it
    // looks like a number, and neither do the folder's 500 bytes, so leaving out folder rows
    // changes the counts but not the bytes.
    EXPECT_EQ(store->views().viewTotals(view), (ViewTotals{5, 1, 111}));
    view.includeFolderRows = false;
    EXPECT_EQ(store->views().viewTotals(view), (ViewTotals{4, 0, 111}));
    view.filter = QueryFilter::kind({FileKind::video});
    EXPECT_EQ(store->views().viewTotals(view), (ViewTotals{0, 0, 0}));
    EXPECT_TRUE(store->views().viewIDs(view).empty());
}

TEST_F(ViewOrderTest, TotalsSaturate) {
    // The true sum doesn't fit in 64 bits; it has to stop at the maximum rather than wrap to a
    // negative number.
    list = testing::writeList(
        store, {fileRecord(1, "/r/a", "/r", INT64_MAX), fileRecord(2, "/r/b", "/r", INT64_MAX)});
    EXPECT_EQ(store->views().viewTotals(viewOf(list)).bytes, INT64_MAX);
}

// A view narrowed by a name search alone is read from the full-text index;
// it gives the rows the table gives, in id order, through removals and
// restores, for searches of one or more words, and of punctuation alone
// (which the index can't answer).
TEST_F(ViewOrderTest, NameSearchAloneReadsTheFullTextIndex) {
    std::vector<FileRecord> records;
    const char* const names[] = {"beach day.jpg", "Beach.png",       "day-trip.jpg",
                                 "notes.txt",     "beachhouse.heic", "x_y.jpg"};
    for (int i = 1; i <= 60; ++i)
        records.push_back(fileRecord(
            i, "/r/d" + std::to_string(i % 3) + "/" + std::to_string(i) + names[i % 6], "/r", i));
    list = testing::writeList(store, records);
    // No ids are written out: the test asks only that both readings agree, so it can run unchanged
    // after each change to the list.
    auto expectAsTheTable = [&](const std::string& when) {
        for (const char* text : {"beach", "BEACH DAY", "jpg", "day", "_", "nothing"}) {
            ViewSpec view = viewOf(list);
            view.nameSearch = ViewSpec::nameSearchFromText(text);
            store->performRead([&](db::Connection& c) {
                const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
                std::optional<std::vector<RowID>> searched = nameSearchOrderedIDs(c, view, sql);
                // Punctuation alone needs the names themselves.
                EXPECT_EQ(searched.has_value(), std::string(text) != "_") << when << text;
                if (searched) EXPECT_EQ(*searched, sqlOrderedIDs(c, view, sql)) << when << text;
            });
        }
    };
    expectAsTheTable("written: ");
    // Rows 1, 6 and 7 are named after Beach.png, beach day.jpg and Beach.png. The captured value
    // has to be kept, because the restore below works from it.
    RemovedRows removed = store->lists().captureRemovedRows(
        std::vector<RowID>{RowID(list, 1), RowID(list, 6), RowID(list, 7)});
    expectAsTheTable("removed: ");
    store->lists().restoreRemovedRows(removed);
    expectAsTheTable("restored: ");
}

}  // namespace
}  // namespace kel
