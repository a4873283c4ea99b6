// Exporting the changes of a comparison: pages of the batch size with the
// entry index as each record's id, the target record else the base record,
// rows gone from the library left out (an empty page does not end the
// stream), the "Change" labels, previous paths and size changes, and the
// extra columns through the exporter.
#include <gtest/gtest.h>

#include <set>

#include "export/Exporter.h"
#include "kit/DiffRecordSource.h"
#include "model/Json.h"
#include "store/diff/DiffOptions.h"
#include "testing/StoreTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;

// Builds a change with just the given rows and sizes; the detail and the previous path keep their
// defaults until a test sets them. The path is the same "p" throughout, as the tests look at
// records and labels instead.
ChangeEntry entry(ChangeType change, std::optional<RowID> base, std::optional<RowID> target,
                  std::optional<int64_t> baseSize = std::nullopt,
                  std::optional<int64_t> targetSize = std::nullopt) {
    ChangeEntry e;
    e.change = change;
    e.setBase(base);
    e.setTarget(target);
    e.setPath("p");
    e.setBaseSize(baseSize);
    e.setTargetSize(targetSize);
    return e;
}

class DiffRecordSourceTest : public ::testing::Test {
  protected:
    // A list of `count` files named prefix0, prefix1, … of size i.
    ListID list(int64_t count, const std::string& prefix) {
        // Ids start at 0, so RowID(list, i) is the file named prefix plus i, and its size is i
        // too. The expected names and size changes below rest on this.
        std::vector<FileRecord> records;
        for (int64_t i = 0; i < count; ++i)
            records.push_back(fileRecord(i, "/r/" + prefix + std::to_string(i), "/r", i));
        return testing::writeList(store, records);
    }

    // What one full read delivers: sizes has one number per page, empty pages included, while ids
    // and names run on across the pages.
    struct Pass {
        std::vector<size_t> sizes;
        std::vector<int64_t> ids;
        std::vector<std::string> names;
    };
    static Pass readAll(const ExportRecordSource& source) {
        Pass pass;
        auto stream = source.batches();
        // An empty page is still a value here; only nullopt ends the loop, so a stream that
        // stopped at an empty page would show up as missing sizes.
        while (auto batch = stream->next({})) {
            pass.sizes.push_back(batch->size());
            for (const FileRecord& r : *batch) {
                pass.ids.push_back(r.id);
                pass.names.push_back(r.name());
            }
        }
        return pass;
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store =
        FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
};

// 2500 entries in pages of 1000 give two full pages and a last one of 500. The ids must run from 0
// to 2499 without starting again at a page boundary.
TEST_F(DiffRecordSourceTest, PagesCarryTheEntryIndexes) {
    const ListID target = list(2500, "t");
    std::vector<ChangeEntry> entries;
    for (uint32_t i = 0; i < 2500; ++i)
        entries.push_back(entry(ChangeType::added, std::nullopt, RowID(target, i)));
    DiffRecordSource source(store, entries, 1000);
    EXPECT_EQ(source.count(), 2500);
    Pass pass = readAll(source);
    EXPECT_EQ(pass.sizes, (std::vector<size_t>{1000, 1000, 500}));
    ASSERT_EQ(pass.ids.size(), 2500u);
    for (int64_t i = 0; i < 2500; ++i) {
        EXPECT_EQ(pass.ids[size_t(i)], i);
        EXPECT_EQ(pass.names[size_t(i)], "t" + std::to_string(i));
    }
    // Each stream has its own position.
    EXPECT_EQ(readAll(source).ids, pass.ids);
}

// The moved entry has both rows, so its name tells which one was read: "t2" is the target's, "b2"
// would be the base's.
TEST_F(DiffRecordSourceTest, TargetRecordElseBaseRecord) {
    const ListID base = list(3, "b");
    const ListID target = list(3, "t");
    DiffRecordSource source(store, {entry(ChangeType::removed, RowID(base, 0), std::nullopt),
                                    entry(ChangeType::added, std::nullopt, RowID(target, 1)),
                                    entry(ChangeType::moved, RowID(base, 2), RowID(target, 2))});
    EXPECT_EQ(readAll(source).names, (std::vector<std::string>{"b0", "t1", "t2"}));
}

// Only positions 1 and 2 of the four entries are exported, one per page. A record's id is its
// place among the positions, so the ids are 0 and 1 and not the entry indexes 1 and 2.
TEST_F(DiffRecordSourceTest, PositionsIntoASharedResult) {
    const ListID base = list(4, "b");
    const ListID target = list(4, "t");
    auto result = std::make_shared<DiffResult>();
    result->entries = {entry(ChangeType::removed, RowID(base, 0), std::nullopt, 9),
                       entry(ChangeType::added, std::nullopt, RowID(target, 1), std::nullopt, 5),
                       entry(ChangeType::removed, RowID(base, 2), std::nullopt, 3),
                       entry(ChangeType::added, std::nullopt, RowID(target, 3), std::nullopt, 2)};
    DiffRecordSource source(
        store, result, std::make_shared<const std::vector<uint32_t>>(std::vector<uint32_t>{1, 2}),
        1);
    EXPECT_EQ(source.count(), 2);
    Pass pass = readAll(source);
    EXPECT_EQ(pass.names, (std::vector<std::string>{"t1", "b2"}));
    EXPECT_EQ(pass.ids, (std::vector<int64_t>{0, 1}));
    // The extra columns find the entries at those positions.
    const std::vector<ExportExtraColumn> extra = source.extraColumns();
    // Id 1 leads through positions[1] = 2 to the removal of b2. Its base size is 3 and it has no
    // target size, hence 0 - 3 = -3.
    FileRecord second;
    second.id = 1;
    EXPECT_EQ(extra[0].value(second), "Removed");
    EXPECT_EQ(extra[2].value(second), "-3");
    // No result: nothing to read.
    EXPECT_EQ(DiffRecordSource(store, nullptr, nullptr).count(), 0);
}

TEST_F(DiffRecordSourceTest, RowsGoneFromTheLibraryAreLeftOut) {
    const ListID base = list(2, "b");
    const ListID gone = list(2, "g");
    // In pages of two, the first page holds only rows of the discarded list and the second holds
    // b0 and a row of that list, so the page sizes become 0 and 1.
    DiffRecordSource source(store,
                            {entry(ChangeType::removed, RowID(gone, 0), std::nullopt),
                             entry(ChangeType::removed, RowID(gone, 1), std::nullopt),
                             entry(ChangeType::removed, RowID(base, 0), std::nullopt),
                             entry(ChangeType::removed, RowID(gone, 9), std::nullopt)},
                            2);
    store->lists().discardList(gone);
    // The count stays at the number of entries although only one record can still be read.
    EXPECT_EQ(source.count(), 4);
    Pass pass = readAll(source);
    EXPECT_EQ(pass.sizes, (std::vector<size_t>{0, 1}));
    // The surviving record keeps entry index 2; renumbering it to 0 would attach the extra columns
    // of another change to it.
    EXPECT_EQ(pass.ids, (std::vector<int64_t>{2}));
}

// Without entries the first pull ends the stream, rather than handing out one empty page.
TEST_F(DiffRecordSourceTest, NoEntriesEndAtOnce) {
    DiffRecordSource source(store, std::vector<ChangeEntry>{}, 10);
    EXPECT_EQ(source.count(), 0);
    EXPECT_TRUE(readAll(source).sizes.empty());
}

TEST_F(DiffRecordSourceTest, LabelsAndSizeChanges) {
    // A size of nullopt means that no text is given at all, which differs from the text "0" for a
    // change of nothing.
    struct Case {
        ChangeEntry entry;
        std::string label;
        std::optional<std::string> size;
    };
    ChangeEntry touched = entry(ChangeType::modified, RowID(1), RowID(2), 100, 250);
    // Both flags are set on purpose: the expected label shows that touchedOnly decides before
    // content does.
    touched.detail = ChangeDetail{ChangeDetail::touchedOnly, ChangeDetail::content};
    ChangeEntry content = entry(ChangeType::modified, RowID(1), RowID(2), 250, 100);
    content.detail = ChangeDetail::content;
    ChangeEntry moved = entry(ChangeType::moved, RowID(1), RowID(2), 7, 7);
    moved.detail = ChangeDetail::folderChanged;
    ChangeEntry renamed = entry(ChangeType::moved, RowID(1), RowID(2), 7, 7);
    renamed.detail = ChangeDetail::renamed;
    // The change is target minus base with a missing side taken as 0: 250 - 100 is +150, and an
    // addition of 42 is +42. Unchanged and unknown entries give no text even where sizes are
    // present, as with 1 and 5.
    const std::vector<Case> cases = {
        {entry(ChangeType::modified, RowID(1), RowID(2), 100, 250), "Modified", "+150"},
        {touched, "Modified (date only)", "+150"},
        {content, "Modified (content)", "-150"},
        {moved, "Moved", "0"},
        {renamed, "Renamed", "0"},
        {entry(ChangeType::added, std::nullopt, RowID(2), std::nullopt, 42), "Added", "+42"},
        {entry(ChangeType::removed, RowID(1), std::nullopt, 42), "Removed", "-42"},
        {entry(ChangeType::unchanged, RowID(1), RowID(2), 1, 5), "Unchanged", std::nullopt},
        {entry(ChangeType::unknown, RowID(1), std::nullopt, 5), "Unknown", std::nullopt},
        {entry(ChangeType::added, std::nullopt, RowID(2)), "Added", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiffRecordSource::label(c.entry), c.label);
        EXPECT_EQ(DiffRecordSource::sizeChangeText(c.entry), c.size) << c.label;
    }
}

TEST_F(DiffRecordSourceTest, ExtraColumns) {
    ChangeEntry moved = entry(ChangeType::moved, RowID(1), RowID(2), 100, 250);
    moved.detail = ChangeDetail::folderChanged;
    // The byte FF cannot occur in UTF-8, so the exported text must hold the replacement character
    // U+FFFD instead, whose bytes are EF BF BD.
    moved.setPreviousPath("old/x\xFF.txt");
    DiffRecordSource source(store, {entry(ChangeType::added, std::nullopt, RowID(2), 0, 3), moved});
    std::vector<ExportExtraColumn> columns = source.extraColumns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].header, "Change");
    EXPECT_EQ(columns[1].header, "Previous Path");
    EXPECT_EQ(columns[2].header, "Size Change");
    FileRecord second;
    second.id = 1;
    EXPECT_EQ(columns[0].value(second), "Moved");
    EXPECT_EQ(columns[1].value(second), "old/x\xEF\xBF\xBD.txt");
    EXPECT_EQ(columns[2].value(second), "+150");
    FileRecord first;
    first.id = 0;
    // An addition without a previous path gives an empty cell, not an empty text.
    EXPECT_EQ(columns[1].value(first), std::nullopt);
    // Records from elsewhere get empty cells.
    for (int64_t id : {int64_t(-1), int64_t(2), int64_t(1) << 40}) {
        // The ids are one below the first entry, one past the last of the two, and 2 to the power
        // of 40, whose low 32 bits are 0 and would pick the first entry if the id were narrowed
        // before the range check.
        FileRecord other;
        other.id = id;
        for (const ExportExtraColumn& column : columns)
            EXPECT_EQ(column.value(other), std::nullopt) << column.header << " " << id;
    }
}

TEST_F(DiffRecordSourceTest, ThroughTheExporter) {
    const ListID base = list(2, "b");
    const ListID target = list(2, "t");
    // Here the entries come from a real comparison. The two lists share no file name, and the
    // lines checked below are removals of b files and additions of t files.
    DiffResultPtr result = store->diff().compare(base, target, DiffOptions{});
    ASSERT_FALSE(result->entries.empty());
    DiffRecordSource source(store, *result, ChangeFilter::defaultFilter(), 1000);
    ExportOptions options({ColumnID::name, ColumnID::size}, SizeUnit::bytes, {}, "Changes");
    options.extraColumns = source.extraColumns();
    const std::string csv = Exporter(options).exportData(source, ExportFormat::csv);
    EXPECT_NE(csv.find("Change,Previous Path,Size Change"), std::string::npos) << csv;
    // The extra columns stand before the chosen ones: change, empty previous path, size change,
    // then name and size. b1 has size 1, so removing it is -1.
    EXPECT_NE(csv.find("Removed,,-1,b1,1\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Added,,+1,t1,1\n"), std::string::npos) << csv;
    // In JSON the size change is a number, as the size is.
    for (bool legacy : {false, true}) {
        options.legacyCompatible = legacy;
        const Json rows = parseJson(Exporter(options).exportData(source, ExportFormat::json));
        // Sorted values, so the check does not depend on the row order: removing b0 of size 0
        // gives 0 and b1 gives -1.
        std::multiset<int64_t> removed;
        for (const Json& row : rows) {
            ASSERT_TRUE(row["Size Change"].is_number_integer()) << row.dump();
            if (row["Change"] == "Removed") removed.insert(row["Size Change"].get<int64_t>());
        }
        EXPECT_EQ(removed, (std::multiset<int64_t>{-1, 0})) << legacy;
    }
}

}  // namespace
}  // namespace kel
