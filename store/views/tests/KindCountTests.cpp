// Counts per kind over a view, and the same-size candidates that start the
// duplicate search: plain files of the view with a size above 0 that
// another such file shares.
#include <gtest/gtest.h>

#include "model/Calendar.h"
#include "model/CompiledQueryFilter.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoredBytes.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::viewOf;

// Checks kind counts and same-size candidates against results written by hand, then against two
// other ways to the same answer: CompiledQueryFilter run over the records in memory, and an equal
// list without its own indexes. Tests that need unusual stored kinds overwrite the column with
// UPDATE, which has to come after writeList and before the reads. Candidates are compared by
// record number in the order returned, so a wrong order fails as well as a wrong set.
std::vector<int64_t> numbersOf(const std::vector<FileRecord>& records) {
    std::vector<int64_t> out;
    for (const FileRecord& r : records) out.push_back(r.id);
    return out;
}

class KindCountTest : public testing::ViewStoreTest {};

TEST_F(KindCountTest, CountsPerKind) {
    ListID list = testing::writeList(
        store, {folderRecord(0, "/r", "/r"), fileRecord(1, "/r/a.jpg", "/r", 1, FileKind::image),
                fileRecord(2, "/r/b.jpg", "/r", 1, FileKind::image),
                fileRecord(3, "/r/c", "/r", 1, FileKind::other)});
    // Goes around the record's FileKind to store a number outside the known kinds; the count must
    // still include the row, as other.
    execute("UPDATE file SET kind = 12 WHERE id = " + std::to_string(RowID(list, 3).rawValue));
    using Counts = std::map<FileKind, int64_t>;
    EXPECT_EQ(store->views().kindCounts(viewOf(list)),
              (Counts{{FileKind::other, 1}, {FileKind::image, 2}, {FileKind::folder, 1}}));
    // Kind 12 and kind other end up in one entry.
    execute("UPDATE file SET kind = 0 WHERE id = " + std::to_string(RowID(list, 2).rawValue));
    // Record 2 moves from image to other, so the rows stored as 0 and 12 must add up to one count
    // of 2.
    EXPECT_EQ(store->views().kindCounts(viewOf(list)),
              (Counts{{FileKind::other, 2}, {FileKind::image, 1}, {FileKind::folder, 1}}));
    ViewSpec files = viewOf(list);
    files.includeFolderRows = false;
    EXPECT_EQ(store->views().kindCounts(files),
              (Counts{{FileKind::other, 2}, {FileKind::image, 1}}));
    // A kind without rows has no entry, so the map is empty rather than holding video with 0.
    files.filter = QueryFilter::kind({FileKind::video});
    EXPECT_TRUE(store->views().kindCounts(files).empty());
    EXPECT_THROW(store->views().kindCounts(viewOf(ListID(999))), FileStoreError);
}

TEST_F(KindCountTest, KindsStoredAsAnythingButAKnownIntegerCountAsOther) {
    std::vector<FileRecord> records;
    for (int64_t i = 1; i <= 6; ++i)
        records.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", 1, FileKind::image));
    ListID list = testing::writeList(store, records);
    // `kind` is pasted in as an SQL literal, so a real, a text or a blob can be stored as such.
    auto set = [&](int64_t record, const std::string& kind) {
        execute("UPDATE file SET kind = " + kind +
                " WHERE id = " + std::to_string(RowID(list, uint32_t(record)).rawValue));
    };
    set(1, "2.5");
    set(2, "'2'");  // the column's integer affinity stores 2
    set(3, "'two'");
    set(4, "x'02'");
    set(5, "-3");
    using Counts = std::map<FileKind, int64_t>;
    // Records 1, 3, 4 and 5 are the four others: 2.5 is not cut to 2, and the blob keeps its class
    // despite the integer affinity. Record 2 holds the integer 2 and counts as video; record 6 was
    // left as image.
    EXPECT_EQ(store->views().kindCounts(viewOf(list)),
              (Counts{{FileKind::other, 4}, {FileKind::video, 1}, {FileKind::image, 1}}));
}

TEST_F(KindCountTest, SameSizeCandidates) {
    // The directory and the package get size 10, the size of records 1 and 9, so they would show
    // up among the candidates if their sort of row were not excluded.
    FileRecord directory = folderRecord(5, "/r/dir", "/r");
    directory.setValue(ColumnID::size, CellValue::integer(10));
    FileRecord package = fileRecord(6, "/r/p.app", "/r", 10);
    package.isPackage = true;
    FileRecord roundsDown = fileRecord(7, "/r/g", "/r");
    // Counts as size 10 in the search and so joins records 1 and 9.
    roundsDown.setValue(ColumnID::size, CellValue::real(10.4));
    FileRecord asText = fileRecord(8, "/r/h", "/r");
    // Would pair with record 2, whose size is the integer 20, if text were read as a number.
    asText.setValue(ColumnID::size, CellValue::text("20"));
    FileRecord huge = fileRecord(11, "/r/k", "/r");
    // Above the largest signed 64-bit integer, about 9.22e18.
    huge.setValue(ColumnID::size, CellValue::real(1e19));
    ListID list = testing::writeList(
        store,
        {fileRecord(1, "/r/a", "/r", 10), fileRecord(2, "/r/b", "/r", 20),
         fileRecord(3, "/r/c", "/r", 0), fileRecord(4, "/r/d", "/r", 0), directory, package,
         roundsDown, asText, fileRecord(9, "/r/e", "/r", 10), fileRecord(10, "/r/f", "/r"), huge});

    Views::SizeCandidates found = store->views().duplicateSizeCandidates(viewOf(list), {});
    // Sized plain files: 1, 2, 7, 9; sizes 0, text, too large for 64 bits
    // and none take no part, nor do the directory and the package.
    EXPECT_EQ(found.count, 4);
    // Record 2 is in the count of 4 but not here, since no other plain file has size 20.
    EXPECT_EQ(numbersOf(found.records), (std::vector<int64_t>{1, 7, 9}));
    for (const FileRecord& r : found.records) {
        EXPECT_TRUE(r.value(ColumnID::size)) << r.id;  // loaded although not asked for
        EXPECT_FALSE(r.value(ColumnID::name)) << r.id;
    }
    found = store->views().duplicateSizeCandidates(
        viewOf(list), {ColumnID::name, ColumnID::size, ColumnID::size});
    EXPECT_EQ(found.records[0].values.size(), 2u);  // name and size, once
    // Index 1 is record 7: it was matched as 10, yet its record still carries the stored 10.4.
    EXPECT_EQ(*found.records[1].value(ColumnID::size), CellValue::real(10.4));

    ViewSpec narrow = viewOf(list);
    narrow.filter =
        QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(15));
    // The filter applies before sizes are compared: of the plain files with a usable size just
    // record 2 (20) passes 15, and it has no partner left.
    found = store->views().duplicateSizeCandidates(narrow, {});
    EXPECT_EQ(found.count, 1);
    EXPECT_TRUE(found.records.empty());
}

// A filter with residual tests (kel_leaf) gives what evaluating it record
// by record gives, also when the tests are precomputed for the whole list.
TEST_F(KindCountTest, ResidualTestsAgreeWithRecordByRecordEvaluation) {
    const char* names[] = {"alpha", "beta", "Alpine", "gamma", "ALPS", "delta"};
    const FileKind kinds[] = {FileKind::image, FileKind::text, FileKind::image, FileKind::audio};
    std::vector<FileRecord> records;
    // The differing cycles for folder, name, size and kind mix the values; each fifth record has
    // size 0 and must stay out of the candidates.
    for (int i = 0; i < 300; ++i)
        records.push_back(
            fileRecord(i, "/r/" + std::to_string(i % 7) + "/" + names[i % 6] + std::to_string(i),
                       "/r", int64_t(i % 5) * 100, kinds[i % 4]));
    ListID list = testing::writeList(store, records);
    ViewSpec view = viewOf(list);
    view.includeFolderRows = false;
    view.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text("alp"));
    const CompiledQueryFilter filter(view.filter, view.now, Calendar::current());

    // The list has 300 rows, so the first threshold lets the name tests be precomputed and the
    // second leaves them to run row by row.
    for (int64_t threshold : {int64_t(1), int64_t(1000000)}) {
        FileStore::Options options = testing::testOptions();
        options.predicatePrecomputeThreshold = threshold;
        // Opens the same library file with other options, so the list id from `store` is valid
        // here too.
        auto other = FileStore::open(store->url(), options);
        std::map<FileKind, int64_t> expectedKinds;
        std::map<int64_t, std::vector<int64_t>> bySize;
        int64_t sized = 0;
        for (const FileRecord& r : records) {
            if (!filter.matches(r)) continue;
            expectedKinds[r.kind] += 1;
            if (*r.size() > 0) {
                ++sized;
                bySize[*r.size()].push_back(r.id);
            }
        }
        std::vector<int64_t> expectedCandidates;
        for (const auto& [size, ids] : bySize)
            if (ids.size() > 1)
                expectedCandidates.insert(expectedCandidates.end(), ids.begin(), ids.end());
        // The map yields ids grouped by size; the candidates come by ascending row id.
        std::sort(expectedCandidates.begin(), expectedCandidates.end());

        EXPECT_EQ(other->views().kindCounts(view), expectedKinds);
        Views::SizeCandidates found =
            other->views().duplicateSizeCandidates(view, {ColumnID::name});
        EXPECT_EQ(found.count, sized);
        EXPECT_EQ(numbersOf(found.records), expectedCandidates);
    }
}

// A list with its own indexes counts kinds and finds same-size candidates
// in them; it gives what the same list without them gives, for kinds
// stored in every form and sizes of every class, over the whole list and
// within each folder.
TEST_F(KindCountTest, IndexedListsGiveWhatTheRowsGive) {
    // Both stores share one library file, so `execute` can change the rows of either list.
    auto indexed = FileStore::open(store->url(), testing::listIndexingOptions(true));
    const FileKind kinds[] = {FileKind::image, FileKind::video, FileKind::audio, FileKind::pdf,
                              FileKind::other};
    std::vector<FileRecord> records;
    for (int i = 1; i <= 240; ++i) {
        const std::string path =
            "/r/d" + std::to_string(i % 3) + (i % 4 ? "/e" : "") + "/f" + std::to_string(i);
        FileRecord r = i % 17 == 0 ? folderRecord(i, path, "/r")
                                   : fileRecord(i, path, "/r", int64_t(i % 23) * 10, kinds[i % 5]);
        // Record 11 gets 110.4, which must group with the integer 110 of record 57. The text set
        // next replaces the real where both apply, as for record 143.
        if (i % 11 == 0) r.setValue(ColumnID::size, CellValue::real(double(i % 23) * 10 + 0.4));
        if (i % 13 == 0) r.setValue(ColumnID::size, CellValue::text("30"));
        if (i % 29 == 0) r.isPackage = true;
        records.push_back(std::move(r));
    }
    const ListID plain = testing::writeList(store, records);
    const ListID own = testing::writeList(indexed, records);
    // Without this difference both sides would be read the same way and the comparison would prove
    // nothing.
    ASSERT_FALSE(store->lists().info(plain).isIndexed);
    ASSERT_TRUE(indexed->lists().info(own).isIndexed);
    const char* const storedKinds[] = {"2.5", "'two'", "x'02'", "-3", "9", "7.5", "0.5", "6"};
    // Records 3, 10, 17 up to 52 get the same odd kinds in both lists, so a difference in the
    // results can't come from the data. Record 17 is a folder row, which puts a changed kind on
    // one of those as well.
    for (size_t i = 0; i < std::size(storedKinds); ++i)
        for (ListID list : {plain, own})
            execute("UPDATE file SET kind = " + std::string(storedKinds[i]) +
                    " WHERE id = " + std::to_string(RowID(list, uint32_t(3 + 7 * i)).rawValue));

    // The empty scope stands for the whole list; "/r/d1/e" lies one level deeper than the other
    // subfolders.
    std::vector<std::optional<std::string>> scopes = {std::nullopt};
    for (const char* folder : {"/r", "/r/d0", "/r/d1/e", "/r/d2"}) scopes.emplace_back(folder);
    for (const std::optional<std::string>& scope : scopes) {
        for (bool folderRows : {true, false}) {
            ViewSpec view = viewOf(plain);
            view.includeFolderRows = folderRows;
            ViewSpec ownView = view;
            ownView.list = own;
            if (scope) {
                // Folder ids belong to a list, so the same path is looked up once in each.
                view.scope = store->folders().folderAtPath(plain, FilePath(*scope))->id;
                ownView.scope = indexed->folders().folderAtPath(own, FilePath(*scope))->id;
            }
            const std::string label =
                scope.value_or("the list") + (folderRows ? " with" : "") + " folder rows";
            EXPECT_EQ(indexed->views().kindCounts(ownView), store->views().kindCounts(view))
                << label;
            const Views::SizeCandidates expected =
                store->views().duplicateSizeCandidates(view, {ColumnID::name});
            const Views::SizeCandidates found =
                indexed->views().duplicateSizeCandidates(ownView, {ColumnID::name});
            EXPECT_EQ(found.count, expected.count) << label;
            // Compares record numbers, which the two lists share, whereas their row ids differ by
            // list.
            EXPECT_EQ(numbersOf(found.records), numbersOf(expected.records)) << label;
        }
    }
}

}  // namespace
}  // namespace kel
