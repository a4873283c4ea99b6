/*
 * Checks how new stored lists are made from chosen rows of an existing one, and how such rows are
 * added to a list that is already there. The fixture writes one source list, and the tests pick
 * rows from it by number and hand them to recordsForRows, makeList or addRecords, then read the
 * outcome back through the views and the list info. When there is something to add, addRecords
 * builds a new list in place of its target, so a test has to go on with the returned id. Traces of
 * the writer's statements show batch sizes and the order of the steps.
 */
#include <gtest/gtest.h>

#include "store/history/TrackedFolder.h"
#include "store/lists/tests/WriteBatches.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"
#include "testing/HistoryTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::storeErrorOf;

// Keeps the order of the records, so comparing the result checks their order and repeats as well
// as which ones are there.
std::vector<int64_t> rowNumbersOf(const std::vector<FileRecord>& records) {
    std::vector<int64_t> out;
    for (const FileRecord& r : records) out.push_back(r.id);
    return out;
}

std::vector<std::string> rowPathsOf(const std::vector<FileRecord>& records) {
    std::vector<std::string> out;
    for (const FileRecord& r : records) out.push_back(r.url.bytes());
    return out;
}

// The order of the roots is kept, because the tests expect a certain order and not just a set.
std::vector<std::string> rootsOf(const KelvaneInfo& info) {
    std::vector<std::string> out;
    for (const FilePath& r : info.roots) out.push_back(r.bytes());
    return out;
}

// The source tree: 0 is /r, 1 is /r/a with 2 (x.txt) and 3 (/r/a/b) in it, 4 is y.txt in /r/a/b, 5
// is /r/z.txt, 6 is the package /r/P.app with 7 inside it, and 8 is /s/g.txt under the second
// root.
class ListsFromRows : public testing::ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        // A folder record marked as a package, with record 7 beneath it, so that choosing a
        // package can be told from choosing a plain folder.
        FileRecord package = folderRecord(6, "/r/P.app", "/r");
        package.isPackage = true;
        package.kind = FileKind::application;
        FileRecord grouped = fileRecord(8, "/s/g.txt", "/s", 5);
        // The group number 3 also occurs in the targets that writeTarget makes. A copy that kept
        // it while adding would put g.txt into one group with /t/f3.
        grouped.setValue(ColumnID::duplicateGroup, CellValue::integer(3));
        ScanProfile profile;
        profile.name = "Source profile";
        // The profile and generator are given so that a list made from this one can be checked for
        // having taken them over.
        auto writer =
            store->lists().makeListWriter("Source", profile, {FilePath("/r"), FilePath("/s")},
                                          std::nullopt, "Kelvane 4", TimePoint::now());
        writer->appendBatch({folderRecord(0, "/r", "/r"), folderRecord(1, "/r/a", "/r"),
                             fileRecord(2, "/r/a/x.txt", "/r", 10), folderRecord(3, "/r/a/b", "/r"),
                             fileRecord(4, "/r/a/b/y.txt", "/r", 20),
                             fileRecord(5, "/r/z.txt", "/r", 30), package,
                             fileRecord(7, "/r/P.app/Contents", "/r", 40), grouped});
        // Kept in the fixture, because the writer ends with this function and row() needs the id
        // as its default list.
        source = writer->listID();
        writer->finish();
    }

    // Only puts an id together and looks nothing up, so tests can also name rows that don't exist,
    // such as row(99).
    RowID row(uint32_t n, std::optional<ListID> list = std::nullopt) const {
        return RowID(list.value_or(source), n);
    }
    // The list asked is source whatever ids are passed in, which is how rows of another list can
    // be shown to be left out.
    std::vector<int64_t> chosen(std::vector<RowID> rows, bool contents) {
        return rowNumbersOf(store->lists().recordsForRows(source, rows, contents));
    }
    // A finished plain list "Target" with files 1…n under /t.
    ListID writeTarget(int n, bool saved = true) {
        // File i gets size i and duplicate group i. With n = 10 that is /t/f1 to /t/f10 in groups
        // 1 to 10, so each row can be recognized after it was copied into a new list.
        std::vector<FileRecord> records;
        for (int i = 1; i <= n; ++i) {
            FileRecord r = fileRecord(i, "/t/f" + std::to_string(i), "/t", i);
            r.setValue(ColumnID::duplicateGroup, CellValue::integer(i));
            records.push_back(r);
        }
        // The name and the saved state are set after writing, and both are expected again on the
        // list that replaces this one.
        ListID id = testing::writeList(store, records, "/t");
        store->lists().rename(id, "Target");
        store->lists().setSaved(id, saved);
        return id;
    }
    // Searches the whole set of lists, so that a missing list is a plain false and needs no error
    // handling in the tests.
    bool exists(ListID list) {
        for (const KelvaneInfo& info : store->lists().all())
            if (info.id == list) return true;
        return false;
    }

    // Set again for each test, since googletest makes a new fixture object every time; a test may
    // therefore delete this list.
    ListID source;
};

TEST_F(ListsFromRows, ChosenRowsEachOnceFromTheirOwnListOnly) {
    // Record number 2 exists in both lists. If the other list's row were taken too, the result
    // would hold 2 twice.
    const ListID other = testing::writeList(store, {fileRecord(2, "/o/x", "/o")}, "/o");
    // Asked for as 5, 2, 5, the rows come back as 2, 5: in the order of their numbers, with the
    // repeat dropped and the unknown row 99 ignored.
    EXPECT_EQ(chosen({row(5), row(2), row(5), row(2, other), row(99)}, false),
              (std::vector<int64_t>{2, 5}));
    EXPECT_TRUE(chosen({}, true).empty());
    // Without contents a folder is only itself.
    EXPECT_EQ(chosen({row(1)}, false), (std::vector<int64_t>{1}));
}

TEST_F(ListsFromRows, FoldersBringTheirContentsOncePackagesOnlyThemselves) {
    // Row 1 already brings 2, 3 and 4. Rows 4 and 3 are chosen directly as well, and still come
    // only once.
    EXPECT_EQ(chosen({row(1), row(4), row(3)}, true), (std::vector<int64_t>{1, 2, 3, 4}));
    // Record 7 lies inside the package but isn't brought along.
    EXPECT_EQ(chosen({row(6)}, true), (std::vector<int64_t>{6}));
    // The package rule holds for a chosen package only: with /r chosen, record 7 comes too, as
    // part of what lies under /r. Record 8 stays out, being under /s.
    EXPECT_EQ(chosen({row(0)}, true), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ListsFromRows, RootsHoldingKeepsTheRootsOrder) {
    // The first record spells its root "/s/", yet it must count for the root "/s". The records
    // name /s before /r while the result has /r first, and /q is dropped because no record belongs
    // to it.
    std::vector<FileRecord> records = {fileRecord(1, "/s/a", "/s/"), fileRecord(2, "/r/b", "/r")};
    const std::vector<FilePath> roots = {FilePath("/q"), FilePath("/r"), FilePath("/s")};
    const std::vector<FilePath> held = Lists::rootsHolding(records, roots);
    EXPECT_EQ(held, (std::vector<FilePath>{FilePath("/r"), FilePath("/s")}));
}

TEST_F(ListsFromRows, AMadeListHoldsTheChosenRecordsAndIsSaved) {
    const ListID made = store->lists().makeList(
        "Picked", source, std::vector<RowID>{row(1), row(8)}, std::nullopt, true, 2000);
    const KelvaneInfo info = store->lists().info(made);
    EXPECT_EQ(info.name, "Picked");
    EXPECT_TRUE(info.isSaved);
    EXPECT_EQ(info.state, KelvaneInfo::State::finished);
    // With no query given, the list holds the JSON of a default FileQuery and not nothing.
    // Generator and profile come from the source list.
    EXPECT_EQ(info.query, FileQuery().toJson());
    EXPECT_EQ(info.generator, std::optional<std::string>("Kelvane 4"));
    ASSERT_TRUE(info.profile);
    EXPECT_EQ(info.profile->name, "Source profile");
    EXPECT_EQ(rootsOf(info), (std::vector<std::string>{"/r", "/s"}));

    // Whole records, numbers, cells and duplicate groups included.
    EXPECT_EQ(store->views().allRecords(made),
              store->lists().recordsForRows(source, std::vector<RowID>{row(1), row(8)}, true));
    // The records keep their source numbers, with the gap between 4 and 8 left open; only
    // addRecords gives new numbers.
    EXPECT_EQ(rowNumbersOf(store->views().allRecords(made)), (std::vector<int64_t>{1, 2, 3, 4, 8}));

    // A given query is stored; only the roots that hold rows are kept.
    FileQuery query;
    // Sorting makes this query differ from the default one, so storing the default by mistake
    // would show.
    query.sort = {QuerySort{ColumnID::size, false}};
    const ListID sized =
        store->lists().makeList("Sized", source, std::vector<RowID>{row(5)}, query, false, 1);
    ASSERT_TRUE(store->lists().info(sized).query);
    EXPECT_EQ(FileQuery::fromJson(*store->lists().info(sized).query), query);
    EXPECT_EQ(rootsOf(store->lists().info(sized)), (std::vector<std::string>{"/r"}));

    // An empty choice makes an empty saved list without roots.
    const ListID empty = store->lists().makeList("Empty", source, {}, std::nullopt, true, 2000);
    EXPECT_TRUE(store->lists().info(empty).isSaved);
    EXPECT_TRUE(store->lists().info(empty).roots.empty());
    EXPECT_TRUE(store->views().allRecords(empty).empty());

    // An unknown source list is an error that names the list, unlike an unknown row, which is just
    // left out.
    EXPECT_EQ(*storeErrorOf([&] {
        store->lists().makeList("X", ListID(99), std::vector<RowID>{RowID(ListID(99), 1)},
                                std::nullopt, false, 10);
    }),
              FileStoreError::listNotFound(ListID(99)));
}

TEST_F(ListsFromRows, AMadeListIsWrittenInSlicesOfTheBatchSize) {
    // Choosing row 0 brings the eight records 0 to 7. A batch size of 3 cuts them into 3, 3 and 2;
    // a batch size of 0 acts like 1 and gives eight writes of one record.
    for (int64_t batch : {0, 3}) {
        // Made anew in each pass, so that it holds the writes of that pass alone.
        testing::WriterTrace trace(*store);
        store->lists().makeList("Sliced", source, std::vector<RowID>{row(0)}, std::nullopt, true,
                                batch);
        const std::vector<size_t> expected =
            batch == 0 ? std::vector<size_t>(8, 1) : std::vector<size_t>{3, 3, 2};
        EXPECT_EQ(testing::rowsPerWrite(trace), expected);
    }
}

TEST_F(ListsFromRows, AddingGivesNewFilesTheNextNumbersAndSkipsKnownPaths) {
    const ListID target = writeTarget(10);
    // The target already has /t/f3; the source row for it is skipped.
    auto writer = store->lists().makeListWriter("Other", std::nullopt, {FilePath("/t")},
                                                std::nullopt, std::nullopt, TimePoint::now());
    // The numbers 1 to 3 are in use in the target as well. The two new files therefore can't keep
    // theirs and become 11 and 12, following the target's highest number 10.
    writer->appendBatch({fileRecord(1, "/t/f3", "/t", 3), fileRecord(2, "/t/new", "/t", 7),
                         fileRecord(3, "/t/newer", "/t", 8)});
    const ListID other = writer->listID();
    writer->finish();
    // Read before adding, because the target is gone afterwards.
    const TimePoint created = store->lists().info(target).created;

    // Rows of another list than the source (row 5 of `source`) are left out.
    const ListID added = store->lists().addRecords(
        std::vector<RowID>{row(1, other), row(3, other), row(2, other), row(5)}, other, target,
        true, 2000);
    // The result is a new list under a new id, and the old id no longer leads anywhere.
    ASSERT_NE(added, target);
    EXPECT_FALSE(exists(target));
    const std::vector<FileRecord> records = store->views().allRecords(added);
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(rowNumbersOf(records).back(), 12);
    // The rows were passed as 1, 3, 2, but /t/new (source row 2) comes before /t/newer (row 3):
    // new numbers follow the order in the source, not the order of choosing.
    EXPECT_EQ(rowPathsOf(records)[10], "/t/new");
    EXPECT_EQ(rowPathsOf(records)[11], "/t/newer");
    EXPECT_EQ(records[10].value(ColumnID::size), CellValue::integer(7));

    const KelvaneInfo info = store->lists().info(added);
    // Name, saved state and creation time are those of the target, so the new list can stand in
    // for it. The root /t, shared by both lists, appears once.
    EXPECT_EQ(info.name, "Target");
    EXPECT_TRUE(info.isSaved);
    EXPECT_EQ(info.created, created);
    EXPECT_EQ(rootsOf(info), (std::vector<std::string>{"/t"}));
}

TEST_F(ListsFromRows, AddedRowsLoseTheirDuplicateGroupAndBringTheirRoots) {
    const ListID target = writeTarget(10, false);
    // Row 8 is passed twice and must be added once, which makes 12 records and not 13.
    const ListID added = store->lists().addRecords(std::vector<RowID>{row(5), row(8), row(8)},
                                                   source, target, true, 2000);
    const std::vector<FileRecord> records = store->views().allRecords(added);
    ASSERT_EQ(rowNumbersOf(records), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(rowPathsOf(records)[10], "/r/z.txt");
    EXPECT_EQ(rowPathsOf(records)[11], "/s/g.txt");
    // The target's own rows keep their groups; only the added ones lose theirs.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(records[i].value(ColumnID::duplicateGroup), CellValue::integer(int64_t(i) + 1));
    EXPECT_FALSE(records[11].value(ColumnID::duplicateGroup));
    EXPECT_EQ(records[11].value(ColumnID::size), CellValue::integer(5));

    const KelvaneInfo info = store->lists().info(added);
    // The target's roots come first, followed by those the added rows bring.
    EXPECT_EQ(rootsOf(info), (std::vector<std::string>{"/t", "/r", "/s"}));
    EXPECT_FALSE(info.isSaved) << "the saved state is the target's";
    EXPECT_EQ(info.query, FileQuery().toJson());
}

TEST_F(ListsFromRows, NothingNewReturnsTheTargetAndWritesNothing) {
    // The second path ends in a slash and still counts as the source's /r/a/x.txt. With row(5,
    // target) left out as a row of another list, nothing remains to be added.
    const ListID target = testing::writeList(
        store, {fileRecord(1, "/r/z.txt", "/r"), fileRecord(2, "/r/a/x.txt/", "/r")});
    // Started after the target was written, so an empty trace means that addRecords itself wrote
    // nothing.
    testing::WriterTrace trace(*store);
    EXPECT_EQ(store->lists().addRecords(std::vector<RowID>{row(5), row(2), row(5, target)}, source,
                                        target, true, 2000),
              target);
    EXPECT_TRUE(trace.statements().empty());
    EXPECT_TRUE(exists(target));
}

TEST_F(ListsFromRows, TheOldTargetIsDeletedOnlyAfterTheNewListIsSaved) {
    const ListID target = writeTarget(3);
    {
        testing::WriterTrace trace(*store);
        const ListID added =
            store->lists().addRecords(std::vector<RowID>{row(5)}, source, target, true, 0);
        const std::vector<std::string> statements = trace.statements();
        // Gives the index of the first statement containing the fragment, or the number of
        // statements if there is none. A missing statement thus fails any comparison in which it
        // should come earlier.
        auto position = [&](const std::string& fragment) {
            for (size_t i = 0; i < statements.size(); ++i)
                if (statements[i].find(fragment) != std::string::npos) return i;
            return statements.size();
        };
        EXPECT_LT(position("UPDATE list SET state = 1"), position("UPDATE list SET saved"));
        EXPECT_LT(position("UPDATE list SET saved"), position("UPDATE list SET state = 3"));
        // Closes the chain: the last step must be there at all, and through the two comparisons
        // above so must the others.
        EXPECT_LT(position("UPDATE list SET state = 3"), statements.size());
        // A batch size of 0 writes one record per write.
        EXPECT_EQ(testing::rowsPerWrite(trace), std::vector<size_t>(4, 1));
        EXPECT_FALSE(exists(target));
        EXPECT_TRUE(exists(added));
    }

    // When saving the new list fails, the old one stays.
    const ListID second = writeTarget(3);
    // Makes the step that sets saved to 1 fail. The trigger has to come after writeTarget, which
    // sets that column itself.
    execute(
        "CREATE TRIGGER refuse_saving BEFORE UPDATE OF saved ON list WHEN NEW.saved = 1 BEGIN "
        "SELECT RAISE(ABORT, 'saving refused'); END");
    EXPECT_THROW(store->lists().addRecords(std::vector<RowID>{row(5)}, source, second, true, 2000),
                 db::DatabaseError);
    EXPECT_TRUE(exists(second));
    EXPECT_TRUE(store->lists().info(second).isSaved);
    // The list added in the first half is also called "Target", but it is saved, as is the second
    // target. Only the list left by the failed call matches.
    int finishedUnsaved = 0;
    for (const KelvaneInfo& info : store->lists().all())
        if (info.name == "Target" && !info.isSaved) ++finishedUnsaved;
    EXPECT_EQ(finishedUnsaved, 1) << "the new list exists, finished but not saved";
}

TEST_F(ListsFromRows, OnlyFinishedPlainListsTakeRows) {
    // As long as its writer is open, the list isn't finished and takes no rows.
    auto writer = store->lists().makeListWriter("Scanning", std::nullopt, {}, std::nullopt,
                                                std::nullopt, TimePoint::now());
    const ListID scanning = writer->listID();
    EXPECT_EQ(*storeErrorOf([&] {
        store->lists().addRecords(std::vector<RowID>{row(5)}, source, scanning, true, 10);
    }),
              FileStoreError::notAPlainList(scanning));
    // The cancelled list is still refused as not plain rather than as not found, so cancelling
    // this way leaves it in the store.
    writer->cancel(true);
    EXPECT_EQ(*storeErrorOf([&] {
        store->lists().addRecords(std::vector<RowID>{row(5)}, source, scanning, true, 10);
    }),
              FileStoreError::notAPlainList(scanning));

    const ListID scan = writeTarget(2);
    const TrackedFolder folder = store->performWrite([&](db::Connection& c) {
        return History::insertTrackedFolder(c, FilePath("/t"), ScanProfile(), std::nullopt,
                                            std::nullopt, 10, TimePoint::now());
    });
    // The same kind of list that takes rows elsewhere in these tests is refused once it is linked
    // to a tracked folder.
    store->history().linkList(scan, folder.id);
    EXPECT_EQ(*storeErrorOf([&] {
        store->lists().addRecords(std::vector<RowID>{row(5)}, source, scan, true, 10);
    }),
              FileStoreError::notAPlainList(scan));

    const ListID target = writeTarget(2);
    EXPECT_EQ(*storeErrorOf([&] {
        store->lists().addRecords(std::vector<RowID>{row(5)}, source, ListID(99), true, 10);
    }),
              FileStoreError::listNotFound(ListID(99)));
    // Here the target is fine and the source is missing, so the error has to name the source.
    EXPECT_EQ(*storeErrorOf([&] {
        store->lists().addRecords(std::vector<RowID>{RowID(ListID(98), 1)}, ListID(98), target,
                                  true, 10);
    }),
              FileStoreError::listNotFound(ListID(98)));
    // Has to come last, since the checks above pass this list as their source.
    store->lists().deleteList(source);
    EXPECT_EQ(*storeErrorOf([&] {
        store->lists().addRecords(std::vector<RowID>{row(5)}, source, target, true, 10);
    }),
              FileStoreError::listNotFound(source));
    EXPECT_TRUE(exists(target));
}

}  // namespace
}  // namespace kel
