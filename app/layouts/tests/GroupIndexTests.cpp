/*
 * Exercises the index that turns record ids into a grouped table, where a group is a header row
 * followed by its records. The lookup tests make an index by hand from group sizes and check the
 * mapping between table rows and positions in the flat id list. The text tests check the static
 * helpers for folder, extension, title, year and key order. The fixture tests write records to a
 * store, run the whole build and compare titles, counts, byte totals and id order. The cancel
 * tests stop a build before, during and after its record stream and expect an exception, not a
 * partial index.
 */
#include <gtest/gtest.h>

#include "app/layouts/GroupIndex.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using Entry = GroupIndex::Entry;

// Builds an index with the given group sizes and no store behind it. Record numbers equal
// positions in the id list, so sizes {3, 2} give groups starting at positions 0 and 3 over records
// 0 to 4.
GroupIndex indexOfSizes(const std::vector<int64_t>& sizes) {
    std::vector<GroupIndex::Group> groups;
    std::vector<RowID> ids;
    for (int64_t count : sizes) {
        // The group goes in before its ids because its start position is read from the current
        // length of the id list; pushing the ids first would give the end of the group instead.
        groups.push_back({"G", count, 0, int64_t(ids.size()), std::nullopt});
        for (int64_t i = 0; i < count; ++i) ids.push_back(RowID(ListID(1), uint32_t(ids.size())));
    }
    return GroupIndex(GroupBy::folder, std::move(groups), std::move(ids));
}

// Each header takes one table row, so the record at position p in group g (counted from 0) sits at
// row p + g + 1. An item entry carries the position in the whole id list, not the offset in its
// group. A header row answers the position of its group's first record; a row before the table
// answers 0 and a row past its end answers the number of records.
TEST(GroupIndexLookups, RowsPositionsAndHeaders) {
    struct Case {
        std::vector<int64_t> sizes;
        std::vector<int64_t> headerRows;
        // table row -> entry, position
        std::vector<std::tuple<int64_t, std::optional<Entry>, int64_t>> rows;
        // position -> table row
        std::vector<std::pair<int64_t, int64_t>> positions;
    };
    // In the {3, 2} case the headers are rows 0 and 4. Position 3 is the first record of group 1,
    // so its row is 3 + 1 + 1 = 5. Row 7 is one past the end and answers position 5, the record
    // count. The empty index still answers row 0 for position 0.
    const std::vector<Case> cases = {
        {{}, {}, {{0, std::nullopt, 0}, {-1, std::nullopt, 0}, {5, std::nullopt, 0}}, {{0, 0}}},
        {{2},
         {0},
         {{0, Entry::header(0), 0},
          {1, Entry::item(0), 0},
          {2, Entry::item(1), 1},
          {3, std::nullopt, 2},
          {-4, std::nullopt, 0}},
         {{0, 1}, {1, 2}}},
        {{3, 2},
         {0, 4},
         {{0, Entry::header(0), 0},
          {3, Entry::item(2), 2},
          {4, Entry::header(1), 3},
          {5, Entry::item(3), 3},
          {6, Entry::item(4), 4},
          {7, std::nullopt, 5}},
         {{0, 1}, {2, 3}, {3, 5}, {4, 6}}},
        {{1, 1, 3},
         {0, 2, 4},
         {{1, Entry::item(0), 0},
          {2, Entry::header(1), 1},
          {3, Entry::item(1), 1},
          {4, Entry::header(2), 2},
          {7, Entry::item(4), 4},
          {8, std::nullopt, 5},
          {100, std::nullopt, 5}},
         {{0, 1}, {1, 3}, {2, 5}, {4, 7}}},
    };
    for (const Case& c : cases) {
        const GroupIndex index = indexOfSizes(c.sizes);
        // The messages below name just a row or a position, so the trace adds which sizes were
        // under test.
        SCOPED_TRACE(::testing::PrintToString(c.sizes));
        EXPECT_EQ(index.headerRows, c.headerRows);
        for (const auto& [row, entry, position] : c.rows) {
            EXPECT_EQ(index.entry(row), entry) << "row " << row;
            EXPECT_EQ(index.position(row), position) << "row " << row;
            // Headers and rows outside the table have no record, so a row id must be present
            // exactly when the entry is an item.
            EXPECT_EQ(index.rowID(row).has_value(), entry && entry->kind == Entry::Kind::item)
                << "row " << row;
        }
        for (const auto& [position, row] : c.positions)
            EXPECT_EQ(index.row(position), row) << "position " << position;
    }
}

// The folder is the path up to its last slash, except that a top-level path keeps "/" and a bare
// name gives an empty folder. The extension is lower-cased and comes from the last dot of the last
// component. A dot that opens or ends the name gives none, and neither does a dot in a folder
// name, as in /r.d/x.
TEST(GroupIndexTexts, FoldersExtensionsAndTitles) {
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"/a/b/c.txt", "/a/b"}, {"/top", "/"}, {"c.txt", ""}, {"/a/", "/a"}};
    for (const auto& [path, folder] : folders) EXPECT_EQ(GroupIndex::folderOf(path), folder);

    const std::vector<std::pair<std::string, std::string>> extensions = {
        {"/r/photo.JPG", "jpg"}, {"/r/photo.jpg", "jpg"},  {"/r/.profile", ""}, {"/r/notes.", ""},
        {"/r/Makefile", ""},     {"archive.tar.GZ", "gz"}, {"/r.d/x", ""}};
    for (const auto& [path, extension] : extensions)
        EXPECT_EQ(GroupIndex::extensionOf(path), extension) << path;

    struct TitleCase {
        std::string folder, root, title;
    };
    // A title starts at the root's own name and joins the components below it. The root matches by
    // whole components, so Photoshop isn't below Photos although the text begins alike, and
    // slashes at the end of the root don't count. A folder outside the root keeps its full path.
    const std::vector<TitleCase> titles = {
        {"/Volumes/Disk/Photos/2023/Trip", "/Volumes/Disk/Photos",
         "Photos \u25B8 2023 \u25B8 Trip"},
        {"/Volumes/Disk/Photos", "/Volumes/Disk/Photos//", "Photos"},
        {"/Volumes/Disk/Photoshop", "/Volumes/Disk/Photos", "/Volumes/Disk/Photoshop"},
        {"/elsewhere/x", "/r", "/elsewhere/x"},
        {"/", "/", "/"},
        {"/etc", "/", "/ \u25B8 etc"},
        {"", "/r", ""},
    };
    for (const TitleCase& c : titles)
        EXPECT_EQ(GroupIndex::folderTitle(c.folder, c.root), c.title) << c.folder;
}

TEST(GroupIndexTexts, YearsComeFromTheTableAndTheCalendarOutsideIt) {
    const Calendar calendar = *Calendar::gregorian("Europe/Berlin");
    const std::vector<double> starts = GroupIndex::yearStarts(calendar);
    // An assertion, since front() on an empty table would be undefined. With one start per year,
    // 302 entries from 1900 reach the start of 2201, which closes the year 2200.
    ASSERT_EQ(starts.size(), 302u);
    EXPECT_EQ(*calendar.date(1900, 1, 1), TimePoint::fromUnixSeconds(starts.front()));
    // Midnight of 1 January 2024 in Berlin is 23:00 on 31 December 2023 in UTC, so the second date
    // gives 2024 only if the calendar's zone is used. The third lies just before that boundary.
    // 1850, 2201 and 2400 fall outside the years the table can bracket.
    const std::vector<std::pair<TimePoint, int64_t>> cases = {
        {*calendar.date(2023, 6, 1), 2023},
        {*calendar.date(2024, 1, 1), 2024},
        {calendar.date(2024, 1, 1)->advanced(-1), 2023},
        {*calendar.date(1850, 3, 1), 1850},
        {*calendar.date(2201, 5, 1), 2201},
        {*calendar.date(2400, 5, 1), 2400},
    };
    for (const auto& [date, year] : cases)
        EXPECT_EQ(GroupIndex::year(date, starts, calendar), year) << date.unixSeconds();
}

// Keys compare by rank, then number, then text, then title. In most pairs the later fields point
// the other way, so a field consulted too early makes the check fail.
TEST(GroupIndexTexts, KeyOrder) {
    auto key = [](int rank, int64_t number, std::string text, std::string title) {
        GroupIndex::Key k;
        k.rank = rank;
        k.sortNumber = number;
        k.sortText = std::move(text);
        k.title = std::move(title);
        return k;
    };
    EXPECT_TRUE(GroupIndex::keyOrder(key(0, 5, "z", "z"), key(1, 0, "", "a")));
    // Years are negated to put the newest first: -2024 is less than -2023.
    EXPECT_TRUE(GroupIndex::keyOrder(key(0, -2024, "", "2024"), key(0, -2023, "", "2023")));
    // Digits in the text compare as numbers, so file2 comes before file10; the next check shows
    // that letter case doesn't decide, as apple comes before Banana.
    EXPECT_TRUE(GroupIndex::keyOrder(key(0, 0, "/r/file2", "b"), key(0, 0, "/r/file10", "a")));
    EXPECT_TRUE(GroupIndex::keyOrder(key(0, 0, "/r/apple", "z"), key(0, 0, "/r/Banana", "a")));
    EXPECT_TRUE(GroupIndex::keyOrder(key(0, 0, "", "a"), key(0, 0, "", "b")));
    // Equal keys must not order before each other, or the comparison would break the strict
    // ordering that std::sort requires.
    EXPECT_FALSE(GroupIndex::keyOrder(key(0, 0, "", "a"), key(0, 0, "", "a")));
}

class GroupIndexBuild : public testing::ViewStoreTest {
  protected:
    struct Shown {
        std::string title;
        int64_t count;
        int64_t bytes;
        bool operator==(const Shown&) const = default;
    };

    ListID write(const std::vector<FileRecord>& records, const std::string& root = "/r") {
        return testing::writeList(store, records, root);
    }
    // Runs the full build over one list. An empty sort leaves the view without a sort of its own,
    // and the default token is one no test here cancels.
    GroupIndex build(ListID list, GroupBy by, std::vector<QuerySort> sort = {}) {
        ViewSpec view = testing::viewOf(list);
        view.sort = std::move(sort);
        view.foldersFirst = true;
        return GroupIndex::build(*store, view, by, calendar, {});
    }
    static std::vector<Shown> shown(const GroupIndex& index) {
        std::vector<Shown> out;
        for (const auto& g : index.groups) out.push_back({g.title, g.count, g.bytes});
        return out;
    }
    // Record numbers across all groups in table order, which shows the order of the groups and
    // that of the rows inside them at once.
    static std::vector<int64_t> numbers(const GroupIndex& index) {
        return testing::recordNumbers(index.ids);
    }
    // The date is 1 July, far from either end of the year, so a time zone shift could not move it
    // to another year. Without a year the column stays unset, which puts the record under "No
    // date".
    static FileRecord dated(int64_t id, const std::string& path, ColumnID column,
                            std::optional<int> year) {
        FileRecord r = fileRecord(id, path, "/r", 10);
        if (year) r.setValue(column, CellValue::date(*Calendar::utc().date(*year, 7, 1)));
        return r;
    }

    Calendar calendar = Calendar::utc();
};

TEST_F(GroupIndexBuild, AnEmptyViewHasNoGroups) {
    const GroupIndex index = build(write({}), GroupBy::kind);
    EXPECT_TRUE(index.groups.empty());
    EXPECT_TRUE(index.ids.empty());
    EXPECT_TRUE(index.headerRows.empty());
    EXPECT_FALSE(index.entry(0));
    EXPECT_EQ(index.position(3), 0);
}

// photo.JPG and photo.jpg share one group of 100 + 20 = 120 bytes. The folder dir.d is in the list
// but in no group, since groups hold files. With counts 2, 1 and 2 the headers fall on rows 0, 0 +
// 2 + 1 = 3 and 3 + 1 + 1 = 5.
TEST_F(GroupIndexBuild, ExtensionsShareOneCaseAndTheNamelessComeLast) {
    const ListID list =
        write({fileRecord(1, "/r/photo.JPG", "/r", 100), fileRecord(2, "/r/notes.", "/r", 1),
               fileRecord(3, "/r/photo.jpg", "/r", 20), fileRecord(4, "/r/.profile", "/r"),
               fileRecord(5, "/r/a.txt", "/r", 3), folderRecord(6, "/r/dir.d", "/r")});
    const GroupIndex index = build(list, GroupBy::fileExtension);
    EXPECT_EQ(shown(index),
              (std::vector<Shown>{{"JPG", 2, 120}, {"TXT", 1, 3}, {"No extension", 2, 1}}));
    EXPECT_EQ(numbers(index), (std::vector<int64_t>{1, 3, 5, 2, 4}));
    EXPECT_EQ(index.headerRows, (std::vector<int64_t>{0, 3, 5}));
}

TEST_F(GroupIndexBuild, YearsNewestFirstNoDateLastRowsInTheViewsOrder) {
    for (GroupBy by : {GroupBy::yearModified, GroupBy::yearCreated}) {
        const ColumnID column =
            by == GroupBy::yearModified ? ColumnID::date : ColumnID::dateCreated;
        // Each pass opens its own database file, named after the grouping, so the second list
        // isn't written beside the first.
        store = FileStore::open(folder.file(std::string(rawValue(by)) + ".sqlite"),
                                testing::testOptions());
        const ListID list = write({dated(1, "/r/a", column, 2020), dated(2, "/r/b", column, {}),
                                   dated(3, "/r/c", column, 2023), dated(4, "/r/d", column, 2020),
                                   dated(5, "/r/e", column, 2023)});
        // The view sorts by name descending, and that order must survive inside each year: e
        // before c in 2023, d before a in 2020. This gives 5, 3, 4, 1 and then the undated 2.
        const GroupIndex index = build(list, by, {QuerySort{ColumnID::name, false}});
        EXPECT_EQ(shown(index),
                  (std::vector<Shown>{{"2023", 2, 20}, {"2020", 2, 20}, {"No date", 1, 10}}));
        EXPECT_EQ(numbers(index), (std::vector<int64_t>{5, 3, 4, 1, 2}));
    }
}

// The records are written in another order than the expected kinds, and their sizes are distinct
// powers of two, so a byte total shows which records went in: Images has 4 + 32 = 36.
TEST_F(GroupIndexBuild, KindsInTheKindOrder) {
    const ListID list = write({fileRecord(1, "/r/a", "/r", 1, FileKind::other),
                               fileRecord(2, "/r/b", "/r", 2, FileKind::pdf),
                               fileRecord(3, "/r/c", "/r", 4, FileKind::image),
                               fileRecord(4, "/r/d", "/r", 8, FileKind::application),
                               fileRecord(5, "/r/e", "/r", 16, FileKind::video),
                               fileRecord(6, "/r/f", "/r", 32, FileKind::image)});
    const GroupIndex index = build(list, GroupBy::kind);
    EXPECT_EQ(shown(index), (std::vector<Shown>{{"Images", 2, 36},
                                                {"Videos", 1, 16},
                                                {"PDF", 1, 2},
                                                {"Applications", 1, 8},
                                                {"Other", 1, 1}}));
}

// Groups sort by folder path, not by title: /outside comes before /r, sub2 before sub10, and
// sub2/deep directly after its parent. The folder record for sub2 adds nothing to the count of r,
// which stays at one file.
TEST_F(GroupIndexBuild, FoldersByPathTitledFromTheScanRoot) {
    const ListID list =
        write({fileRecord(1, "/r/sub10/x", "/r", 1), fileRecord(2, "/r/top", "/r", 2),
               fileRecord(3, "/r/sub2/deep/y", "/r", 4), fileRecord(4, "/outside/z", "/r", 8),
               fileRecord(5, "/r/sub2/w", "/r"), folderRecord(6, "/r/sub2", "/r")});
    const GroupIndex index = build(list, GroupBy::folder);
    EXPECT_EQ(shown(index), (std::vector<Shown>{{"/outside", 1, 8},
                                                {"r", 1, 2},
                                                {"r \u25B8 sub2", 1, 0},
                                                {"r \u25B8 sub2 \u25B8 deep", 1, 4},
                                                {"r \u25B8 sub10", 1, 1}}));
}

// A root of "/" has no last component to use as a name, so the slash itself stands as the first
// part of the titles.
TEST_F(GroupIndexBuild, TheTopFilesOfTheRootAreTitledSlash) {
    const ListID list =
        write({fileRecord(1, "/etc/hosts", "/", 1), fileRecord(2, "/vmlinuz", "/", 2)}, "/");
    const GroupIndex index = build(list, GroupBy::folder);
    EXPECT_EQ(shown(index), (std::vector<Shown>{{"/", 1, 2}, {"/ \u25B8 etc", 1, 1}}));
}

TEST_F(GroupIndexBuild, DuplicateSetsByNumberNotDuplicatedLast) {
    std::vector<FileRecord> records;
    // Set 1 holds the third and fifth record, set 2 the first, fourth and sixth, and the second
    // record has no set. At 1000 bytes each that gives 2000, 3000 and 1000.
    const std::vector<std::optional<int64_t>> sets = {2, {}, 1, 2, 1, 2};
    for (size_t i = 0; i < sets.size(); ++i) {
        FileRecord r = fileRecord(int64_t(i + 1), "/r/f" + std::to_string(i), "/r", 1000);
        if (sets[i]) r.setValue(ColumnID::duplicateGroup, CellValue::integer(*sets[i]));
        records.push_back(r);
    }
    const GroupIndex index = build(write(records), GroupBy::duplicateSet);
    EXPECT_EQ(shown(index), (std::vector<Shown>{{"Duplicate set 1", 2, 2000},
                                                {"Duplicate set 2", 3, 3000},
                                                {"Not duplicated", 1, 1000}}));
    EXPECT_EQ(index.groups[0].duplicateSet, 1);
    EXPECT_EQ(index.groups[1].duplicateSet, 2);
    EXPECT_EQ(index.groups[2].duplicateSet, std::nullopt);
}

// One record is far fewer than the check interval, so the build must notice a token that was
// cancelled before it began without counting up to a periodic check.
TEST_F(GroupIndexBuild, ACancelledTokenEndsTheBuild) {
    const ListID list = write({fileRecord(1, "/r/a", "/r", 1)});
    CancellationSource source;
    source.cancel();
    EXPECT_THROW(
        GroupIndex::build(*store, testing::viewOf(list), GroupBy::kind, calendar, source.token()),
        CancellationError);
}

TEST(GroupIndexCancel, ALargeStreamEndsWithin4096RecordsOfTheCancel) {
    constexpr int64_t kRows = 100000;
    constexpr int64_t kCancelAt = 5000;
    std::vector<RowID> ids;
    // Numbered in the order the stream hands out its records, so ids and records correspond.
    for (int64_t i = 0; i < kRows; ++i) ids.push_back(RowID(ListID(3), uint32_t(i)));
    CancellationSource source;
    int64_t handed = 0;
    auto stream = [&](const Views::RecordBody& body) {
        for (int64_t i = 0; i < kRows; ++i) {
            ++handed;
            // The cancel comes before record 5000 is handed over, when the counter already stands
            // at 5001. At most one check interval may pass from there until the body throws or
            // returns false.
            if (i == kCancelAt) source.cancel();
            if (!body(fileRecord(i, "/r/f" + std::to_string(i % 7), "/r", 1))) return;
        }
    };
    EXPECT_THROW(GroupIndex::group(ids, GroupBy::folder, Calendar::utc(), source.token(), stream),
                 CancellationError);
    EXPECT_GT(handed, kCancelAt);
    EXPECT_LE(handed, kCancelAt + GroupIndex::kCancelCheckInterval);

    // A cancel after the last record still ends the build.
    CancellationSource late;
    // Ten records don't reach a periodic check, and the result of the body is ignored here, so
    // just a check after the stream has returned can see this cancel.
    auto lateStream = [&](const Views::RecordBody& body) {
        for (int64_t i = 0; i < 10; ++i) body(fileRecord(i, "/r/a", "/r", 1));
        late.cancel();
    };
    EXPECT_THROW(GroupIndex::group(ids, GroupBy::folder, Calendar::utc(), late.token(), lateStream),
                 CancellationError);
}

}  // namespace
}  // namespace kel
