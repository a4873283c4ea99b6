// Column breakdowns: the keys of a value, the buckets with their fold, and
// the computation over a stored list's view.
#include <gtest/gtest.h>

#include "analysis/breakdown/ColumnBreakdown.h"
#include "analysis/tests/FolderStatsTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using B = FolderStats::Bucket;
using testing::statsFile;
using testing::statsFolder;
using testing::with;

// The path is derived from the id, so different ids give different files. With no tags the cell
// stays unset, which is a different input from a tags cell holding just a comma, though both end
// up in the "(none)" group.
FileRecord tagged(int64_t id, int64_t size, std::optional<std::string> tags) {
    FileRecord r = statsFile(id, "/r/f" + std::to_string(id), FileKind::other, size, std::nullopt);
    if (tags) r.setValue(ColumnID::tags, CellValue::text(*tags));
    return r;
}

TEST(ColumnBreakdownTest, ValuesOfACell) {
    struct Case {
        ColumnID column;
        std::optional<CellValue> cell;
        std::vector<std::string> keys;
    };
    // A multi-value cell is cut at its commas, each part is trimmed, blank parts are dropped and a
    // repeated key is kept once, in order of first appearance. Keys compare by case, so "a,A, a"
    // gives two. A comments cell is not split: its comma stays inside the single key, and just the
    // white space around the text goes.
    const std::vector<Case> cases = {
        {ColumnID::tags, CellValue::text("red, , blue, red "), {"red", "blue"}},
        {ColumnID::tags, CellValue::text(","), {}},
        {ColumnID::tags, CellValue::text("   "), {}},
        {ColumnID::keywords, CellValue::text("a,A, a"), {"a", "A"}},
        {ColumnID::comments, CellValue::text("red, blue"), {"red, blue"}},
        {ColumnID::comments, CellValue::text("\n  note \r\n"), {"note"}},
        {ColumnID::comments, std::nullopt, {}},
        {ColumnID::pixelWidth, CellValue::integer(42), {"42"}},
        {ColumnID::duration, CellValue::real(3.0), {"3"}},
        {ColumnID::date,
         CellValue::date(testing::utcDate(2020, 1, 2, 3)),
         {"2020-01-02T03:00:00Z"}},
    };
    for (const Case& c : cases) {
        FileRecord r = statsFile(1, "/r/a", FileKind::other, 1, std::nullopt);
        // A case without a cell leaves the column unset, so the same call also covers a record
        // that lacks the value.
        if (c.cell) r.setValue(c.column, *c.cell);
        EXPECT_EQ(ColumnBreakdown::values(r, c.column), c.keys) << rawValue(c.column);
    }
    // The number of columns that get split is pinned here; making another column multi-valued
    // means changing this count too.
    EXPECT_EQ(ColumnBreakdown::multiValueColumns().size(), 5u);
}

TEST(ColumnBreakdownTest, LimitFoldsTheRestIntoOther) {
    ColumnBreakdown::Tally tally({ColumnID::comments});
    // One number serves as id, size and key suffix, so the expected order by bytes can be read off
    // the keys.
    for (int64_t size : {300, 200, 100, 50})
        tally.add(with(statsFile(size, "/r/x", FileKind::other, size, std::nullopt),
                       ColumnID::comments, CellValue::text("k" + std::to_string(size))));
    // The two largest buckets stay and the rest are summed: 100 + 50 bytes in 2 files.
    EXPECT_EQ(tally.buckets(2)[ColumnID::comments],
              (std::vector<B>{{"k300", 1, 300}, {"k200", 1, 200}, {"(other)", 2, 150}}));
    // A limit below 1 acts as 1: k300 stays, and 200 + 100 + 50 = 350 bytes in 3 files are folded.
    for (int64_t limit : {0, -4})
        EXPECT_EQ(tally.buckets(limit)[ColumnID::comments],
                  (std::vector<B>{{"k300", 1, 300}, {"(other)", 3, 350}}));
    // With as many keys as the limit allows nothing is left over, so there is no "(other)" bucket.
    EXPECT_EQ(tally.buckets(4)[ColumnID::comments].size(), 4u);
}

TEST(ColumnBreakdownTest, OrderKeysAndTheNoneGroup) {
    ColumnBreakdown::Tally tally({ColumnID::tags});
    tally.add(tagged(1, 10, "apple"));
    tally.add(tagged(2, 10, "Banana"));
    tally.add(tagged(3, 5, "(other)"));  // a literal value, kept apart from the fold
    tally.add(tagged(4, 1, "zz"));
    tally.add(tagged(5, 7, std::nullopt));
    // A cell that yields no keys joins the record without a cell: 7 + 8 = 15 bytes in 2 files
    // under "(none)".
    tally.add(tagged(6, 8, ","));
    // A record with several keys adds its full size to each of them, so blue and red both get 3
    // bytes; "red" written twice still counts once.
    tally.add(tagged(7, 3, "red, , blue, red "));
    // Buckets go by bytes downwards, and equal sizes by the key with capitals first, so "Banana"
    // precedes "apple". The "(none)" group stays last even though its 15 bytes are the largest
    // sum.
    EXPECT_EQ(tally.buckets(12)[ColumnID::tags], (std::vector<B>{{"Banana", 1, 10},
                                                                 {"apple", 1, 10},
                                                                 {"(other)", 1, 5},
                                                                 {"blue", 1, 3},
                                                                 {"red", 1, 3},
                                                                 {"zz", 1, 1},
                                                                 {"(none)", 2, 15}}));
    // The "(none)" group doesn't use up the limit. The fold adds up bucket counts, not distinct
    // files: literal "(other)", blue, red and zz make 4 files and 5 + 3 + 3 + 1 = 12 bytes,
    // although blue and red come from one record.
    EXPECT_EQ(tally.buckets(2)[ColumnID::tags],
              (std::vector<B>{
                  {"Banana", 1, 10}, {"apple", 1, 10}, {"(other)", 4, 12}, {"(none)", 2, 15}}));
}

TEST(ColumnBreakdownTest, FoldersAreSkippedPackagesCounted) {
    ColumnBreakdown::Tally folders({ColumnID::kind});
    // A plain folder adds nothing at all, not even to "(none)", so the result has no entry for the
    // column.
    folders.add(statsFolder(1, "/r/d"));
    EXPECT_TRUE(folders.buckets(3).empty());

    FileRecord package = statsFile(2, "/r/A.app", FileKind::application, 9, std::nullopt);
    package.isDirectory = package.isPackage = true;
    // The package is marked as a directory as well, yet it counts as a file. The same tally is
    // used on purpose: the count of 1 shows again that the folder before it left no trace.
    folders.add(package);
    EXPECT_EQ(folders.buckets(3)[ColumnID::kind], (std::vector<B>{{"(none)", 1, 9}}));
}

// Names of one file (hard links) count as files, its bytes once: the
// groups share out the list's total as the statistics do.
TEST(ColumnBreakdownTest, HardLinksAddTheirBytesOnce) {
    ColumnBreakdown::Tally tally({ColumnID::tags});
    for (int64_t id : {1, 2, 3}) {
        FileRecord r = tagged(id, 100, id == 3 ? "b" : "a");
        // An equal identity is what makes the three records names of one file; their paths differ.
        r.identity = FileIdentity{7, std::string("V1"), true};
        tally.add(r);
    }
    tally.add(tagged(4, 5, "b"));
    // The first name added brings the 100 bytes, under "a". The second adds a file without bytes,
    // and the third does the same under "b", where the separate file then brings its 5. The groups
    // sum to 105, and adding the names in another order could move the 100 to "b".
    EXPECT_EQ(tally.buckets(3)[ColumnID::tags], (std::vector<B>{{"a", 2, 100}, {"b", 2, 5}}));
}

class ColumnBreakdownStoreTest : public testing::ViewStoreTest {};

TEST_F(ColumnBreakdownStoreTest, ComputeOverAView) {
    std::vector<FileRecord> records = {testing::folderRecord(1, "/r/d", "/r")};
    // Files 2 to 5 have 200 to 500 bytes. Each carries "all", giving 1400 bytes, and files 3 and 5
    // also carry "odd", giving 300 + 500 = 800.
    for (int64_t i = 2; i <= 5; ++i) {
        FileRecord r = testing::fileRecord(i, "/r/d/f" + std::to_string(i), "/r", i * 100);
        r.setValue(ColumnID::tags, CellValue::text(i % 2 ? "odd, all" : "all"));
        records.push_back(r);
    }
    ListID list = testing::writeList(store, records);
    ViewSpec view = testing::viewOf(list);
    // The order of the view matters for the stop checks below: the folder comes first, then f2
    // with its 200 bytes.
    view.sort = {QuerySort{ColumnID::name, false}};
    view.foldersFirst = true;

    ColumnBreakdown::Result result =
        ColumnBreakdown::compute(*store, view, {ColumnID::tags, ColumnID::size}, 12, nullptr);
    EXPECT_EQ(result[ColumnID::tags], (std::vector<B>{{"all", 4, 1400}, {"odd", 2, 800}}));
    // A number column uses the number's text as its key; the order still comes from the bytes.
    EXPECT_EQ(result[ColumnID::size],
              (std::vector<B>{{"500", 1, 500}, {"400", 1, 400}, {"300", 1, 300}, {"200", 1, 200}}));

    EXPECT_TRUE(ColumnBreakdown::compute(*store, view, {}, 12, nullptr).empty());

    // Stopping after the first record read (the folder row): nothing counted.
    int calls = 0;
    // The callback answers whether to go on. This one refuses at its first call, and the count of
    // 1 checks that it isn't asked again after a refusal.
    auto once = [&] { return ++calls < 1; };
    EXPECT_TRUE(ColumnBreakdown::compute(*store, view, {ColumnID::tags}, 12, once).empty());
    EXPECT_EQ(calls, 1);
    // Stopping after the first file.
    calls = 0;
    // The first call, after the folder row, lets the run go on and the second, after f2, ends it.
    // The record just read is already counted when the callback is asked, and a stopped run
    // returns what it has so far instead of throwing.
    auto twice = [&] { return ++calls < 2; };
    EXPECT_EQ(ColumnBreakdown::compute(*store, view, {ColumnID::tags}, 12, twice)[ColumnID::tags],
              (std::vector<B>{{"all", 1, 200}}));
}

TEST_F(ColumnBreakdownStoreTest, OnlyFoldersGiveNoEntries) {
    ListID list = testing::writeList(store, {testing::folderRecord(1, "/r/d", "/r")});
    // A list with folders alone gives an empty result, not a column entry with an empty list of
    // buckets.
    EXPECT_TRUE(
        ColumnBreakdown::compute(*store, testing::viewOf(list), {ColumnID::kind}, 12, nullptr)
            .empty());
}

}  // namespace
}  // namespace kel
