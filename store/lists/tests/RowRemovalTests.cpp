// Removing rows from stored lists and putting them back: every column comes
// back with its storage class, the name indexes, folder links, list counts
// and folder totals stay right after each step, and a removal or restore
// touching a list that is gone or going changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "store/db/Value.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/RemovedRows.h"
#include "store/types/StoredBytes.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::viewOf;
using Rows = std::vector<std::vector<db::Value>>;

// The record numbers of rows selected with their id first.
std::vector<int64_t> recordNumbersOfRows(const Rows& rows) {
    std::vector<int64_t> out;
    // The low 32 bits of a row id are the record number and the bits above them belong to the
    // list. Without the mask, equal records of two lists would give different numbers.
    for (const auto& row : rows) out.push_back(*row[0].integerValue() & 0xFFFFFFFF);
    return out;
}

// Run for small lists, whose counts and folder totals are counted again
// from all rows, and for large ones (lists with their own indexes), whose
// totals follow the changed rows: both must end where counting all rows
// ends.
class RowRemovalTest : public testing::ViewStoreTest, public ::testing::WithParamInterface<bool> {
  protected:
    // Opens the store itself and doesn't call the base SetUp, because the options have to be known
    // when the store is opened.
    void SetUp() override {
        // With the trigram table, so both full-text tables are kept right.
        FileStore::Options options = testing::testOptions();
        options.trigramIndex = true;
        // With a threshold of 1 even these short lists count as large, so both ways of keeping
        // totals run on the same data.
        if (GetParam()) options.indexThreshold = 1;
        store = FileStore::open(folder.file("Library.sqlite"), options);
    }

    // Takes a connection so that it can also read inside an open write, as freshCounts needs:
    // there it must see changes that are about to be rolled back.
    static Rows select(db::Connection& c, const std::string& sql) {
        Rows rows;
        db::Statement s = c.prepare(sql);
        while (s.step()) {
            std::vector<db::Value> row;
            // Cells stay db::Value and aren't turned into text, so that a number and a text that
            // look alike don't pass for the same cell.
            for (int i = 0; i < s.row().columnCount(); ++i)
                row.push_back(db::Value::fromColumn(s.row(), i));
            rows.push_back(std::move(row));
        }
        return rows;
    }
    Rows select(const std::string& sql) {
        return store->performRead([&](db::Connection& c) { return select(c, sql); });
    }
    // The rows of a list are found by their range of ids. Sorting by id makes two results
    // comparable row by row, and recordNumbersOfRows relies on the id being the first column.
    static std::string fileRowsSQL(ListID list) {
        return "SELECT * FROM file WHERE " + listRangeCondition(list) + " ORDER BY id";
    }
    static std::string folderRowsSQL(ListID list) {
        return "SELECT * FROM folder WHERE list_id = " + std::to_string(list.rawValue) +
               " ORDER BY id";
    }
    // The counts of rows at each folder's date extremes, where kept.
    static std::string extremeRowsSQL(ListID list) {
        // The rows are picked by folder id alone: the ids of a list's folders lie between its
        // lower and upper bound, and BETWEEN includes both ends.
        return "SELECT * FROM folder_extreme WHERE folder_id BETWEEN " +
               std::to_string(listLowerBound(list)) + " AND " +
               std::to_string(listUpperBound(list)) + " ORDER BY folder_id";
    }
    static std::string listCountsSQL(ListID list) {
        return "SELECT file_count, folder_row_count, total_bytes, folder_count FROM list WHERE id "
               "= " +
               std::to_string(list.rawValue);
    }
    Rows fileRows(ListID list) { return select(fileRowsSQL(list)); }
    Rows folderRows(ListID list) { return select(folderRowsSQL(list)); }
    Rows listCounts(ListID list) { return select(listCountsSQL(list)); }
    // Counts and folder totals computed afresh from the rows, in a write
    // that is rolled back: what the list must hold after every step.
    struct Fresh {
        // Filled by the same SELECTs that read the stored values, so the two can be compared
        // directly.
        Rows counts;
        Rows folders;
        Rows extremes;
    };
    // Runs the full count inside a write, reads the result there and then throws, so that the
    // write is undone. The stored totals stay as the tested step left them, and a wrong total
    // isn't repaired by checking it.
    Fresh freshCounts(ListID list) {
        Fresh out;
        try {
            store->performWrite([&](db::Connection& c) {
                Lists::recountList(c, list);
                kel::Folders::computeFolderAggregates(c, list);
                // Read before the throw and into a variable outside the write, so the values
                // outlive the rollback.
                out = {select(c, listCountsSQL(list)), select(c, folderRowsSQL(list)),
                       select(c, extremeRowsSQL(list))};
                // performWrite has to end with an exception for its changes to be dropped;
                // returning normally would keep the recounted totals.
                throw std::runtime_error("roll back");
            });
        } catch (const std::runtime_error&) {
        }
        return out;
    }
    // Called after each step that changes rows. It compares what is stored with what a full count
    // gives, so it holds whichever way the totals were kept.
    void expectConsistent(ListID list) {
        EXPECT_EQ(select("PRAGMA integrity_check"), (Rows{{db::Value::text("ok")}}));
        // This FTS5 command raises an error when the index is damaged. With rank set to 1 it also
        // compares the index with the table it indexes, which finds entries left behind by removed
        // rows or missing for restored ones.
        EXPECT_NO_THROW(
            execute("INSERT INTO file_fts(file_fts, rank) VALUES ('integrity-check', 1)"));
        EXPECT_NO_THROW(
            execute("INSERT INTO file_tri(file_tri, rank) VALUES ('integrity-check', 1)"));
        const Fresh fresh = freshCounts(list);
        EXPECT_EQ(listCounts(list), fresh.counts);
        EXPECT_EQ(folderRows(list), fresh.folders);
        // Every folder's kept counts are those counted from the rows, or
        // none (a folder whose totals were last made without counting).
        const Rows kept = select(extremeRowsSQL(list));
        // Checked in one direction only: each kept row must be among the fresh ones, while a fresh
        // row without a kept one is no error.
        for (const auto& row : kept)
            EXPECT_NE(std::find(fresh.extremes.begin(), fresh.extremes.end(), row),
                      fresh.extremes.end())
                << "folder " << *row[0].integerValue();
    }
    // Goes through a view's name search and so sees the rows of the given list only, unlike
    // foundByTrigram, which searches the rows of all lists.
    std::vector<int64_t> found(ListID list, const std::string& word) {
        ViewSpec view = viewOf(list);
        view.nameSearch = ViewSpec::nameSearchFromText(word);
        return numbers(view);
    }
    // The text is put in quotes so that FTS5 takes it as one string. It needs at least three
    // characters, as a trigram index holds nothing shorter; "bet" is just long enough.
    std::vector<int64_t> foundByTrigram(const std::string& text) {
        return store->performRead([&](db::Connection& c) {
            return c.fetchColumn<int64_t>(
                "SELECT rowid & 4294967295 FROM file_tri WHERE file_tri MATCH ? ORDER BY rowid",
                "\"" + text + "\"");
        });
    }
};

// Cells of every storage class: integers, reals, texts, tagged blobs,
// NULLs, a URL that can't be rebuilt, a missing name, an identity.
std::vector<FileRecord> mixedRecords() {
    FileRecord alpha = fileRecord(2, "/r/d/alpha.txt", "/r", 10, FileKind::text);
    // Half a second is included so that a date cut to whole seconds on its way out and back would
    // be noticed.
    alpha.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(1000.5)));
    alpha.setValue(ColumnID::tags, CellValue::boolean(true));  // a tagged blob in a text column
    alpha.setValue(ColumnID::alphaChannel, CellValue::boolean(false));
    alpha.identity = FileIdentity{77, std::string("0B5E-1A2C"), true};
    FileRecord beta = fileRecord(3, "/r/d/beta.jpg", "/r", std::nullopt, FileKind::image);
    beta.setValue(ColumnID::size, CellValue::real(20.4));
    beta.values.erase(ColumnID::name);  // the writer fills the name in
    beta.setValue(ColumnID::path, CellValue::text("/elsewhere/beta.jpg"));  // URL kept whole
    FileRecord gamma = fileRecord(4, "/r/gamma.txt", "/r", 5, FileKind::text);
    // Replaces the size 5 given above, so gamma has a size that can't be added up.
    gamma.setValue(ColumnID::size, CellValue::text("five"));
    // Record 1 gives the folder /r/d a row of its own, while /r/d/e has none and is known only
    // through delta's path. Both kinds of folder must come through a removal.
    return {folderRecord(0, "/r", "/r"),
            folderRecord(1, "/r/d", "/r"),
            alpha,
            beta,
            gamma,
            fileRecord(5, "/r/d/e/delta.txt", "/r", 7, FileKind::text)};
}

TEST_P(RowRemovalTest, RemoveUndoRedoGiveBackEveryColumn) {
    ListID list = testing::writeList(store, mixedRecords());
    // Taken before anything is removed; each restore below has to lead back to exactly these rows.
    const Rows files = fileRows(list), folders = folderRows(list), counts = listCounts(list);
    expectConsistent(list);

    const std::vector<RowID> ids{RowID(list, 1), RowID(list, 2), RowID(list, 3),
                                 RowID(list, 99)};  // no row 99: ignored
    // Despite its name this call also removes the rows, and returns what is needed to put them
    // back.
    RemovedRows removed = store->lists().captureRemovedRows(ids);
    ASSERT_EQ(removed.count(), 3u);
    EXPECT_EQ(removed.ids, (std::vector<RowID>{RowID(list, 1), RowID(list, 2), RowID(list, 3)}));
    // Only the columns holding a value in one of the rows are kept; the
    // others were NULL in every one.
    const std::vector<std::string> all = store->performRead([](db::Connection& c) {
        // The names come in table order, the same order in which SELECT * returns the cells, so
        // the index i below means the same column in both.
        return c.fetchColumn<std::string>("SELECT name FROM pragma_table_info('file')");
    });
    EXPECT_LT(removed.columns.size(), all.size());
    Rows kept, dropped;
    // The rows are sorted by id and start with record 0, so the second to fourth are the removed
    // records 1, 2 and 3.
    for (auto row = files.begin() + 1; row != files.begin() + 4; ++row) {
        kept.emplace_back();
        for (size_t i = 0; i < all.size(); ++i) {
            const bool isKept = std::find(removed.columns.begin(), removed.columns.end(), all[i]) !=
                                removed.columns.end();
            // A column left out of the capture must have been NULL in each removed row, otherwise
            // restoring would lose a value.
            if (isKept)
                kept.back().push_back((*row)[i]);
            else
                EXPECT_TRUE((*row)[i].isNull()) << all[i];
        }
    }
    EXPECT_EQ(removed.rows, kept);
    EXPECT_EQ(removed.folderLinks.size(), 1u);  // the folder /r/d and its row
    EXPECT_EQ(recordNumbersOfRows(fileRows(list)), (std::vector<int64_t>{0, 4, 5}));
    EXPECT_TRUE(found(list, "alpha").empty());
    EXPECT_TRUE(foundByTrigram("bet").empty());
    // The folder outlives its row, because delta still lies below it; only the link to the removed
    // row is cleared.
    EXPECT_EQ(store->folders().folderAtPath(list, FilePath("/r/d"))->rowID, std::nullopt);
    // Records 0, 4 and 5 are left. One of them is a folder, and only delta's 7 bytes count.
    EXPECT_EQ(store->lists().info(list).rowCount, 3);
    EXPECT_EQ(store->lists().info(list).folderRowCount, 1);
    EXPECT_EQ(store->lists().info(list).totalBytes, 7);  // gamma's text size adds nothing
    expectConsistent(list);

    store->lists().restoreRemovedRows(removed);
    EXPECT_EQ(fileRows(list), files);
    EXPECT_EQ(folderRows(list), folders);
    EXPECT_EQ(listCounts(list), counts);
    EXPECT_EQ(found(list, "alpha"), (std::vector<int64_t>{2}));
    EXPECT_EQ(foundByTrigram("bet"), (std::vector<int64_t>{3}));
    expectConsistent(list);

    // Removing the same rows again must give an equal capture, so that undo and redo can follow
    // each other any number of times.
    RemovedRows redone = store->lists().captureRemovedRows(ids);
    EXPECT_EQ(redone, removed);
    expectConsistent(list);
    store->lists().restoreRemovedRows(redone);
    EXPECT_EQ(fileRows(list), files);
    EXPECT_EQ(folderRows(list), folders);
    expectConsistent(list);
}

// Index entries must follow the rows really inserted, not the rows listed in the capture.
TEST_P(RowRemovalTest, RestoringTwiceIndexesEachRowOnce) {
    ListID list = testing::writeList(store, mixedRecords());
    RemovedRows removed = store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, 2)});
    store->lists().restoreRemovedRows(removed);
    // The second restore finds every id taken: nothing is inserted, and
    // nothing may be indexed again.
    store->lists().restoreRemovedRows(removed);
    EXPECT_EQ(found(list, "alpha"), (std::vector<int64_t>{2}));
    EXPECT_EQ(foundByTrigram("alpha"), (std::vector<int64_t>{2}));
    expectConsistent(list);
}

TEST_P(RowRemovalTest, AFolderLinkedAgainKeepsItsLink) {
    ListID list = testing::writeList(store, mixedRecords());
    RemovedRows removed = store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, 1)});
    // Removing row 1 cleared the folder's link but left the folder, so it can still be found by
    // its path.
    const FolderID d = store->folders().folderAtPath(list, FilePath("/r/d"))->id;
    // Stands for something else having linked the folder in the meantime, here to row 5.
    execute("UPDATE folder SET row_id = " + std::to_string(RowID(list, 5).rawValue) +
            " WHERE id = " + std::to_string(d.rawValue));
    store->lists().restoreRemovedRows(removed);
    // Row 1 comes back, but a link is only put back where there is none. Overwriting it would undo
    // the later change.
    EXPECT_EQ(store->folders().folder(d).rowID, RowID(list, 5));
}

TEST_P(RowRemovalTest, RestoringIntoAListGoneOrGoingIsRefused) {
    ListID going = testing::writeList(store, mixedRecords());
    ListID gone = testing::writeList(store, mixedRecords());
    // Both captures are made while the lists are still whole, so the refusals below come from the
    // state of the lists and not from the captures.
    RemovedRows fromGoing = store->lists().captureRemovedRows(std::vector<RowID>{RowID(going, 2)});
    RemovedRows fromGone = store->lists().captureRemovedRows(std::vector<RowID>{RowID(gone, 2)});
    // One list is only marked as being deleted and still has its rows; the other is discarded
    // altogether. Both must give the same error.
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(going.rawValue));
    store->lists().discardList(gone);

    const Rows goingRows = fileRows(going);
    for (const RemovedRows* removed : {&fromGoing, &fromGone}) {
        try {
            store->lists().restoreRemovedRows(*removed);
            FAIL() << "restored into a list that is gone or being deleted";
        } catch (const FileStoreError& e) {
            EXPECT_STREQ(e.what(), FileStoreError::listNotFound(removed->ids[0].list()).what());
        }
    }
    EXPECT_EQ(fileRows(going), goingRows);
    // Rows put back here would belong to no list, so none may be found in the gone list's range.
    EXPECT_TRUE(fileRows(gone).empty());
    EXPECT_EQ(select("PRAGMA integrity_check"), (Rows{{db::Value::text("ok")}}));
    EXPECT_NO_THROW(execute("INSERT INTO file_fts(file_fts, rank) VALUES ('integrity-check', 1)"));
}

TEST_P(RowRemovalTest, RemovalAcrossListsIsOneTransaction) {
    ListID three = testing::writeList(store, mixedRecords());
    ListID five = testing::writeList(store, mixedRecords());
    // One call takes rows from two lists, and each list's counts and folder totals have to follow
    // its own rows.
    store->lists().removeRecords(
        std::vector<RowID>{RowID(three, 2), RowID(three, 5), RowID(five, 4)});
    EXPECT_EQ(recordNumbersOfRows(fileRows(three)), (std::vector<int64_t>{0, 1, 3, 4}));
    EXPECT_EQ(recordNumbersOfRows(fileRows(five)), (std::vector<int64_t>{0, 1, 2, 3, 5}));
    expectConsistent(three);
    expectConsistent(five);

    const Rows before = fileRows(three), counts = listCounts(three);
    // Marks the second list as being deleted, so that a call naming rows of both lists has to
    // fail.
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(five.rawValue));
    try {
        // The row of the intact list is named first. Had it been removed before the other list was
        // checked, the comparisons below would show it missing.
        store->lists().removeRecords(std::vector<RowID>{RowID(three, 3), RowID(five, 5)});
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_STREQ(e.what(), FileStoreError::listNotFound(five).what());
    }
    EXPECT_THROW(
        store->lists().captureRemovedRows(std::vector<RowID>{RowID(three, 3), RowID(five, 5)}),
        FileStoreError);
    // Neither of the two refused calls may have touched the intact list: its rows, counts and name
    // search are as before.
    EXPECT_EQ(fileRows(three), before);
    EXPECT_EQ(listCounts(three), counts);
    EXPECT_EQ(found(three, "beta"), (std::vector<int64_t>{3}));
}

TEST_P(RowRemovalTest, TotalsAndFolderTotalsAfterRemoval) {
    ListID list = testing::writeList(
        store, {folderRecord(0, "/r", "/r"), fileRecord(1, "/r/a/x", "/r", 100, FileKind::image),
                fileRecord(2, "/r/a/y", "/r", 20, FileKind::image),
                fileRecord(3, "/r/a/b/z", "/r", 3, FileKind::text),
                fileRecord(4, "/r/w", "/r", 1000, FileKind::other)});
    // Takes x (100 bytes) out of /r/a and z (3 bytes) out of /r/a/b. That leaves y with 20 bytes
    // in /r/a and w with 1000 in /r.
    store->lists().removeRecords(std::vector<RowID>{RowID(list, 1), RowID(list, 3)});
    expectConsistent(list);
    const FolderNode a = *store->folders().folderAtPath(list, FilePath("/r/a"));
    EXPECT_EQ(a.aggregates->totalFiles, 1);
    EXPECT_EQ(a.aggregates->totalBytes, 20);
    // The folder /r/a/b still counts, though its last file is gone.
    EXPECT_EQ(a.aggregates->totalFolders, 1);
    EXPECT_EQ(store->folders().folderAtPath(list, FilePath("/r"))->aggregates->totalBytes, 1020);
    ViewTotals totals = store->views().viewTotals(viewOf(list));
    // Three rows are left, /r, y and w; one of them is a folder, and the bytes are 20 + 1000.
    EXPECT_EQ(totals, (ViewTotals{3, 1, 1020}));
    EXPECT_EQ(store->lists().info(list).totalBytes, 1020);
}

TEST_P(RowRemovalTest, ListTotalsSaturate) {
    const int64_t largest = std::numeric_limits<int64_t>::max();
    // The sizes add up to more than an int64_t can hold, so the stored total stops at the largest
    // value. Taking 1 away from that would give largest - 1, yet the two files left still exceed
    // the limit, so the total must stay at largest.
    ListID list = testing::writeList(
        store, {fileRecord(1, "/r/a", "/r", largest), fileRecord(2, "/r/b", "/r", 10),
                fileRecord(3, "/r/c", "/r", 1)});
    store->lists().removeRecords(std::vector<RowID>{RowID(list, 3)});
    EXPECT_EQ(store->lists().info(list).totalBytes, largest);
    EXPECT_EQ(store->lists().info(list).rowCount, 2);
}

TEST_P(RowRemovalTest, NothingToRemoveOrRestore) {
    ListID list = testing::writeList(store, mixedRecords());
    // Started after the list was written, so that only statements of the calls below are seen.
    testing::WriterTrace trace(*store);
    store->lists().removeRecords({});
    EXPECT_EQ(store->lists().captureRemovedRows({}), RemovedRows{});
    // Capturing an unknown row of an existing list gives an empty result and, as the trace shows,
    // writes nothing. removeRecords goes further in the same case, as seen below.
    RemovedRows none = store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, 99)});
    EXPECT_EQ(none.count(), 0u);
    store->lists().restoreRemovedRows(RemovedRows{});
    EXPECT_TRUE(trace.statements().empty());

    // Only unknown ids still check, recount and re-total their list.
    store->lists().removeRecords(std::vector<RowID>{RowID(list, 99)});
    EXPECT_EQ(trace.count("UPDATE list SET file_count"), 1u);
    // The list itself is checked too, so a missing one is an error even though there would be no
    // row to remove.
    EXPECT_THROW(store->lists().removeRecords(std::vector<RowID>{RowID(ListID(999), 1)}),
                 FileStoreError);
}

TEST_P(RowRemovalTest, RowsThatDoNotFitTheTableAreRefused) {
    ListID list = testing::writeList(store, mixedRecords());
    RemovedRows removed = store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, 2)});
    RemovedRows renamed = removed;
    // A name with a quote in it that is no column of the table. Restoring has to fail with a
    // database error.
    renamed.columns[3] = "flags\"; DROP TABLE list; --";
    EXPECT_THROW(store->lists().restoreRemovedRows(renamed), db::DatabaseError);
    RemovedRows short_ = removed;
    // Leaves the row one value shorter than the list of columns.
    short_.rows[0].pop_back();
    EXPECT_THROW(store->lists().restoreRemovedRows(short_), db::DatabaseError);
    // The refused restores put nothing back, and the untouched capture still works after them.
    EXPECT_TRUE(found(list, "alpha").empty());
    store->lists().restoreRemovedRows(removed);
    EXPECT_EQ(found(list, "alpha"), (std::vector<int64_t>{2}));
}

TEST_P(RowRemovalTest, NegativeSizesOrAListStillScanningAreCountedWhole) {
    std::vector<FileRecord> records = mixedRecords();
    // A negative size makes even a large list count all its rows again, instead of following just
    // the changed ones.
    records.push_back(fileRecord(6, "/r/d/minus", "/r", -40));
    ListID list = testing::writeList(store, records);
    testing::WriterTrace trace(*store);
    RemovedRows removed = store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, 2)});
    store->lists().restoreRemovedRows(removed);
    // One full count for the removal and one for the restore, whether the list is small or large.
    EXPECT_EQ(trace.count("UPDATE list SET folder_count"), 2u);
    expectConsistent(list);
    // Now the row with the negative size goes itself, and the totals must be right without it as
    // well.
    store->lists().removeRecords(std::vector<RowID>{RowID(list, 6)});
    expectConsistent(list);

    auto writer = store->lists().makeListWriter("Scanning", std::nullopt, {FilePath("/r")},
                                                std::nullopt, std::nullopt, TimePoint::now());
    writer->appendBatch(mixedRecords());
    // Gives the unfinished list folder totals, so that the removal has something to bring up to
    // date while the writer is still open.
    writer->updateAggregates();
    const ListID scanning = writer->listID();
    // Drops the statements of the steps above, so that the next count is that of the one removal.
    trace.clear();
    store->lists().removeRecords(std::vector<RowID>{RowID(scanning, 5)});
    EXPECT_EQ(trace.count("UPDATE list SET folder_count"), 1u);
    expectConsistent(scanning);
    writer->cancel(false);
}

TEST_P(RowRemovalTest, LargeListsTotalOnlyTheChangedFolders) {
    ListID list = testing::writeList(store, mixedRecords());
    testing::WriterTrace trace(*store);
    RemovedRows removed =
        store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, 5), RowID(list, 4)});
    store->lists().restoreRemovedRows(removed);
    // The traced statement marks a count over the whole list. A small list makes it twice, once
    // for the removal and once for the restore; a large one must do without it.
    EXPECT_EQ(trace.count("UPDATE list SET folder_count"), GetParam() ? 0u : 2u);
    expectConsistent(list);
}

// Files of one folder and of its subfolder at the same newest and oldest
// dates, taken out and put back one by one: the newest and oldest dates
// (and every other total) follow, and a large list reads no folder's rows
// again until the last row at an extreme goes.
TEST_P(RowRemovalTest, DateExtremesFollowEachRowTakenOutAndPutBack) {
    // The files differ in size and date, while the kind is the same for all, so that they share
    // one set of totals in a folder.
    auto dated = [](int64_t number, const std::string& path, int64_t size, double seconds) {
        FileRecord r = fileRecord(number, path, "/r", size, FileKind::image);
        r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(seconds)));
        return r;
    };
    // Folder /r/w holds a and b at 300, c at 200 and d at 100; its subfolder s holds e at 300 and
    // f at 100. Record 8 has no date and so can't be at an extreme.
    ListID list =
        testing::writeList(store, {folderRecord(0, "/r", "/r"), folderRecord(1, "/r/w", "/r"),
                                   dated(2, "/r/w/a", 10, 300), dated(3, "/r/w/b", 20, 300),
                                   dated(4, "/r/w/c", 30, 200), dated(5, "/r/w/d", 40, 100),
                                   dated(6, "/r/w/s/e", 50, 300), dated(7, "/r/w/s/f", 60, 100),
                                   fileRecord(8, "/r/w/g", "/r", 70, FileKind::text)});
    struct Step {
        int64_t record;
        bool rereads;  // only the last row at an extreme of a folder makes it read its rows
    };
    // c is at no extreme, a leaves b and e at 300, and g has no date. Removing e takes the last
    // 300 from s; removing b then takes the last 300 from /r/w. d goes without reading because f
    // is still at 100, and f is the last dated row of all. A folder's extremes thus include the
    // rows of its subfolders.
    const Step steps[] = {{4, false}, {2, false}, {8, false}, {6, true},
                          {3, true},  {5, false}, {7, true}};
    std::vector<RemovedRows> removed;
    testing::WriterTrace trace(*store);
    for (const Step& step : steps) {
        // Each step is judged by its own statements, so those of the step before have to go first.
        trace.clear();
        removed.push_back(
            store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, step.record)}));
        ASSERT_EQ(removed.back().count(), 1u);
        // Checked for large lists only, since small ones count from all their rows at every step.
        if (GetParam())
            EXPECT_EQ(trace.count("GROUP BY folder_id, kind") > 0, step.rereads)
                << "removing " << step.record;
        expectConsistent(list);
    }
    EXPECT_EQ(store->folders().folderAtPath(list, FilePath("/r/w"))->aggregates->totalFiles, 0);
    // Put back in reverse, so that each capture meets the list as it was right after that capture
    // was made.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        trace.clear();
        store->lists().restoreRemovedRows(*it);
        // A row coming back can only equal an extreme or go beyond it, which is seen by comparing
        // dates, so no folder has to read its rows again.
        if (GetParam()) EXPECT_EQ(trace.count("GROUP BY folder_id, kind"), 0u);
        expectConsistent(list);
    }
    EXPECT_EQ(select(folderRowsSQL(list)), freshCounts(list).folders);
}

// Runs each test with false and with true. The value has the same meaning as in SetUp, so "Large"
// in a test's name means the low index threshold.
INSTANTIATE_TEST_SUITE_P(SmallAndLargeLists, RowRemovalTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Large" : "Small";
                         });

}  // namespace
}  // namespace kel
