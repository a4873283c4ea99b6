// What the inspector loads for a selection, read from a real library: the
// choice between file, folder and several items, a folder's kinds and
// largest items, a file's copies and history, and measuring a folder on
// disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "app/inspector/InspectorLoads.h"
#include "app/inspector/tests/InspectorFixture.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;

FileRecord package(int64_t id, const std::string& path, int64_t size) {
    FileRecord r = fileRecord(id, path, "/r", size, FileKind::application);
    r.isDirectory = true;
    r.isPackage = true;
    return r;
}

FileRecord kindRecord(int64_t id, const std::string& path, int64_t size, FileKind kind) {
    return fileRecord(id, path, "/r", size, kind);
}

InspectorKey keyOf(ListID list, std::vector<RowID> rows, std::vector<FolderID> folders = {}) {
    InspectorKey key;
    key.list = list;
    key.rows = std::make_shared<const InspectorKey::RowSet>(rows.begin(), rows.end());
    key.folders = std::unordered_set<FolderID>(folders.begin(), folders.end());
    return key;
}

class InspectorLoadsTest : public testing::InspectorStoreTest {
  protected:
    void SetUp() override {
        InspectorStoreTest::SetUp();
        FileRecord sized = folderRecord(1, "/r/a", "/r");
        sized.setValue(ColumnID::size, CellValue::integer(4096));
        sized.setValue(ColumnID::folderFilesCount, CellValue::integer(7));
        list = write(
            {folderRecord(0, "/r", "/r"), sized,
             kindRecord(2, "/r/a/one.jpg", 100, FileKind::image),
             kindRecord(3, "/r/a/two.jpg", 300, FileKind::image),
             kindRecord(4, "/r/a/notes.txt", 50, FileKind::text), package(5, "/r/Tool.app", 900),
             kindRecord(6, "/r/b/deep.mov", 70, FileKind::video),
             kindRecord(7, "/r/top.txt", 5, FileKind::text)},
            "/r", true);
    }
    ListID list;
};

TEST_F(InspectorLoadsTest, TheSelectionDecidesWhatIsShown) {
    const FolderID a = folderAt(list, "/r/a"), b = folderAt(list, "/r/b");
    struct Case {
        const char* what;
        std::vector<int64_t> rows;
        std::vector<FolderID> folders;
        size_t expected;  // the variant's case
    };
    const std::vector<Case> cases = {
        {"a tree folder alone", {}, {a}, 1},
        {"a tree folder with one row", {2}, {a}, 1},
        {"a tree folder with two rows", {2, 3}, {a}, 2},
        {"two tree folders", {}, {a, b}, 2},
        {"one file", {2}, {}, 0},
        {"a package is a file", {5}, {}, 0},
        {"a folder row with a folder node", {1}, {}, 1},
        {"two files", {2, 3}, {}, 2},
        {"nothing", {}, {}, 3},
        {"a row that no longer exists", {99}, {}, 2},
    };
    for (const Case& c : cases) {
        std::vector<RowID> rows;
        for (int64_t r : c.rows) rows.push_back(row(list, r));
        const InspectorContent content =
            loadInspectorContent(*store, keyOf(list, rows, c.folders), true);
        EXPECT_EQ(content.index(), c.expected) << c.what;
    }
    // The tree folder wins over the one selected row.
    const auto folder = std::get<FolderDetails>(
        loadInspectorContent(*store, keyOf(list, {row(list, 7)}, {a}), true));
    EXPECT_EQ(folder.folder.path, FilePath("/r/a"));
    // A vanished row is a multiple selection of nothing.
    EXPECT_EQ(
        std::get<MultipleDetails>(loadInspectorContent(*store, keyOf(list, {row(list, 99)}), true)),
        (MultipleDetails{0, 0, 0}));
    // A folder that doesn't exist empties the pane.
    EXPECT_TRUE(std::holds_alternative<InspectorEmpty>(
        loadInspectorContent(*store, keyOf(list, {}, {FolderID(list, 999)}), true)));
}

TEST_F(InspectorLoadsTest, AMultipleSelectionCountsEachFolderOnce) {
    const FolderID a = folderAt(list, "/r/a"), b = folderAt(list, "/r/b");
    // The folder row of /r/a and the tree folder /r/a are one folder; the
    // package counts as a file; /r/b has no row.
    const auto sums = std::get<MultipleDetails>(loadInspectorContent(
        *store, keyOf(list, {row(list, 1), row(list, 5), row(list, 7)}, {a, b}), true));
    EXPECT_EQ(sums.files, 2);
    EXPECT_EQ(sums.folders, 2);
    EXPECT_EQ(sums.bytes, 900 + 5 + 450 + 70);
}

// A folder's total holds the files below it: a file or folder selected
// inside a selected folder adds nothing more, and two names of one file
// (hard links) selected together add it once.
TEST_F(InspectorLoadsTest, AMultipleSelectionCountsEachFileOnce) {
    const FolderID a = folderAt(list, "/r/a"), b = folderAt(list, "/r/b");
    struct Case {
        const char* what;
        std::vector<int64_t> rows;
        std::vector<FolderID> folders;
        MultipleDetails sums;
    };
    const std::vector<Case> cases = {
        {"everything", {0, 1, 2, 3, 4, 5, 6, 7}, {}, {6, 2, 1425}},
        {"a folder and one of its files", {1, 2, 7}, {}, {2, 1, 450 + 5}},
        {"tree folders and files in them", {3, 6}, {a, b}, {2, 2, 450 + 70}},
        {"the root's tree folder and a folder below it",
         {4},
         {folderAt(list, "/r"), a},
         {1, 2, 1425}},
    };
    for (const Case& c : cases) {
        std::vector<RowID> rows;
        for (int64_t r : c.rows) rows.push_back(row(list, r));
        EXPECT_EQ(std::get<MultipleDetails>(
                      loadInspectorContent(*store, keyOf(list, rows, c.folders), true)),
                  c.sums)
            << c.what;
    }

    auto named = [](int64_t id, const char* path, uint64_t inode) {
        FileRecord r = fileRecord(id, path, "/s", 1000, FileKind::other);
        r.identity = FileIdentity{inode, std::string("V1"), true};
        return r;
    };
    const ListID linked = write({folderRecord(0, "/s", "/s"), named(1, "/s/x/one", 7),
                                 named(2, "/s/y/two", 7), named(3, "/s/y/other", 8)},
                                "/s");
    EXPECT_EQ(std::get<MultipleDetails>(loadInspectorContent(
                  *store, keyOf(linked, {row(linked, 1), row(linked, 2), row(linked, 3)}), true)),
              (MultipleDetails{3, 0, 2000}));
    // The folder's total counts the file once too.
    EXPECT_EQ(std::get<MultipleDetails>(loadInspectorContent(
                  *store, keyOf(linked, {row(linked, 0), row(linked, 1)}), true)),
              (MultipleDetails{1, 1, 2000}));
}

TEST_F(InspectorLoadsTest, AFolderHasItsKindsLargestItemsAndScanSize) {
    const FolderDetails a = loadFolderDetails(*store, folderAt(list, "/r/a"), true);
    ASSERT_TRUE(a.record.has_value());
    EXPECT_EQ(a.kinds, (std::vector<std::pair<FileKind, int64_t>>{{FileKind::image, 2},
                                                                  {FileKind::text, 1}}));
    ASSERT_EQ(a.largest.size(), 3u);
    EXPECT_EQ(a.largest[0].name, "two.jpg");
    EXPECT_EQ(a.largest[2], (InspectorChild{"notes.txt", "/r/a/notes.txt", 50, false}));
    EXPECT_EQ(a.onDisk, (DiskSize{4096, 7}));
    EXPECT_TRUE(a.scanCalculatedSize);
    // Without folder sizes in the scan there is nothing on disk yet.
    EXPECT_FALSE(loadFolderDetails(*store, folderAt(list, "/r/a"), false).onDisk.has_value());
    // A folder without a row of its own has no size from the scan.
    EXPECT_FALSE(loadFolderDetails(*store, folderAt(list, "/r/b"), true).onDisk.has_value());
}

TEST_F(InspectorLoadsTest, LargestItemsAreAtMostSixAndFoldersComeFirstOnEqualSizes) {
    std::vector<FileRecord> records{folderRecord(0, "/s", "/s")};
    // Seven children: a subfolder of 40 bytes and six files, one also 40.
    records.push_back(fileRecord(1, "/s/sub/inner", "/s", 40));
    int64_t id = 2;
    for (int64_t size : {40, 10, 20, 30, 50, 60})
        records.push_back(fileRecord(id++, "/s/f" + std::to_string(size), "/s", size));
    const ListID seven = write(records, "/s");
    const FolderDetails details = loadFolderDetails(*store, folderAt(seven, "/s"), false);
    std::vector<std::string> names;
    for (const InspectorChild& child : details.largest) names.push_back(child.name);
    EXPECT_EQ(names, (std::vector<std::string>{"f60", "f50", "sub", "f40", "f30", "f20"}));
    EXPECT_TRUE(details.largest[2].isFolder);

    std::vector<FileRecord> twenty{folderRecord(0, "/t", "/t")};
    for (int64_t i = 1; i <= 20; ++i)
        twenty.push_back(fileRecord(i, "/t/file" + std::to_string(i), "/t", i * 10));
    const FolderDetails many =
        loadFolderDetails(*store, folderAt(write(twenty, "/t"), "/t"), false);
    ASSERT_EQ(many.largest.size(), 6u);
    EXPECT_EQ(many.largest.front().bytes, 200);
    EXPECT_EQ(many.largest.back().bytes, 150);
}

class CopiesTest : public testing::InspectorStoreTest {
  protected:
    // 60 identical files in path order c00 … c59, in three folders.
    void SetUp() override {
        InspectorStoreTest::SetUp();
        std::vector<FileRecord> records{folderRecord(0, "/d", "/d")};
        std::vector<int64_t> members;
        for (int64_t i = 0; i < 60; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/d/%c/c%02lld", char('x' + i / 20), (long long)i);
            FileRecord r = fileRecord(i + 1, name, "/d", 1000);
            r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(1000 + i)));
            records.push_back(r);
            members.push_back(i + 1);
        }
        records.push_back(fileRecord(61, "/d/alone", "/d", 5));
        list = write(records, "/d");
        group(list, members, 3);
    }
    FileDetails fileAt(int64_t record) {
        return std::get<FileDetails>(
            loadInspectorContent(*store, keyOf(list, {row(list, record)}), false));
    }
    ListID list;
};

TEST_F(CopiesTest, AGroupOfSixtyListsFiftyInPathOrderAndCountsEveryOtherCopy) {
    struct Case {
        int64_t record;
        size_t shown;
    };
    // c05 lies within the first 50 in path order; c55 does not.
    for (const Case c : {Case{6, 49}, Case{56, 50}}) {
        const FileDetails details = fileAt(c.record);
        EXPECT_EQ(details.siblings.size(), c.shown) << c.record;
        EXPECT_EQ(details.otherCopies, 59) << c.record;
        for (const InspectorSibling& sibling : details.siblings)
            EXPECT_NE(sibling.id, row(list, c.record));
        EXPECT_EQ(details.siblings.front().path, "/d/x/c00");
        EXPECT_EQ(details.siblings.front().id, row(list, 1));
        EXPECT_EQ(details.siblings.front().modified, TimePoint::fromReferenceSeconds(1000));
    }
    EXPECT_EQ(fileAt(56).siblings.back().path, "/d/z/c49");
    // A file outside any group has no copies.
    EXPECT_TRUE(fileAt(61).siblings.empty());
    EXPECT_EQ(fileAt(61).otherCopies, 0);
}

TEST_F(InspectorLoadsTest, HistoryNeedsTwoScansOfATrackedFolder) {
    // A plain list.
    EXPECT_TRUE(loadHistory(*store, row(list, 7)).empty());
    const TrackedFolderID tracked = trackedFolder("/h");
    const ListID first =
        write({folderRecord(0, "/h", "/h"), fileRecord(1, "/h/f", "/h", 10)}, "/h", false, 100);
    attach(first, tracked);
    // One scan.
    EXPECT_TRUE(loadHistory(*store, row(first, 1)).empty());
    const ListID second =
        write({folderRecord(0, "/h", "/h"), fileRecord(1, "/h/f", "/h", 20)}, "/h", false, 200);
    attach(second, tracked);
    const std::vector<FileVersion> versions = loadHistory(*store, row(second, 1));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1].change, ChangeType::modified);
    // A row of a list that is gone gives no history, not an error.
    EXPECT_TRUE(loadHistory(*store, RowID(ListID(999), 1)).empty());
}

TEST(MeasureFolderOnDisk, MeasuresAFolderAndRefusesWhatIsNoListableFolder) {
    testing::TempTree tree;
    tree.dir("m");
    tree.dir("m/sub");
    tree.file("m/a.txt", std::string(100, 'a'));
    tree.file("m/sub/b.txt", std::string(20, 'b'));
    tree.file("plain.txt", "x");
    const std::optional<DiskSize> size = measureFolderOnDisk(tree.path("m"), {});
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->files, 2);
    EXPECT_GE(size->bytes, 120);
    EXPECT_FALSE(measureFolderOnDisk(tree.path("gone"), {}).has_value());
    EXPECT_FALSE(measureFolderOnDisk(tree.path("plain.txt"), {}).has_value());
    tree.symlink(tree.path("m").bytes(), "link");
    EXPECT_FALSE(measureFolderOnDisk(tree.path("link"), {}).has_value());
    // A folder that can't be listed (the permission check is skipped for
    // root, who lists anything).
    tree.dir("locked");
    ::chmod(tree.path("locked").c_str(), 0);
    if (::geteuid() != 0) {
        EXPECT_FALSE(measureFolderOnDisk(tree.path("locked"), {}).has_value());
    }
    ::chmod(tree.path("locked").c_str(), 0755);
    // A cancelled measurement ends with CancellationError.
    CancellationSource stop;
    stop.cancel();
    EXPECT_THROW(measureFolderOnDisk(tree.path("m"), stop.token()), CancellationError);
}

}  // namespace
}  // namespace kel
