// Rows of a view per folder, rolled up the tree; the folders holding
// matches in tree order; and the largest folders by their stored totals,
// whose bytes must be what `du -b --apparent-size` style sums give over a
// folder on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "store/types/FileStoreError.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::viewOf;
using Counts = std::unordered_map<FolderID, Views::MatchCount>;

class TopFolderTest : public testing::ViewStoreTest {
  protected:
    Counts counts(const ViewSpec& view) {
        return store->performRead([&](db::Connection& c) { return Views::matchCounts(c, view); });
    }
    FolderID at(ListID list, const std::string& path) {
        return store->folders().folderAtPath(list, FilePath(path))->id;
    }
};

std::vector<std::string> topPathsOf(const std::vector<FolderNode>& nodes) {
    std::vector<std::string> out;
    for (const FolderNode& n : nodes) out.push_back(n.path.bytes());
    return out;
}

TEST_F(TopFolderTest, CountsRollUpTheTree) {
    FileRecord real = fileRecord(4, "/a/b/z", "/a");
    real.setValue(ColumnID::size, CellValue::real(2.5));
    FileRecord text = fileRecord(5, "/a/b/c/t", "/a");
    text.setValue(ColumnID::size, CellValue::text("9"));
    ListID list = testing::writeList(
        store,
        {folderRecord(0, "/a", "/a"), fileRecord(2, "/a/b/x", "/a", 10),
         fileRecord(3, "/a/b/y", "/a", 20), real, text, folderRecord(6, "/a/b/c", "/a")},
        "/a");
    const FolderID a = at(list, "/a"), b = at(list, "/a/b"), c = at(list, "/a/b/c");
    ViewSpec files = viewOf(list);
    files.includeFolderRows = false;
    EXPECT_EQ(counts(files), (Counts{{a, {0, 4, 33}}, {b, {3, 4, 33}}, {c, {1, 1, 0}}}));

    // A folder row adds to its folder's count, not to its bytes; the root
    // folder's own row has no folder.
    EXPECT_EQ(counts(viewOf(list)), (Counts{{a, {0, 5, 33}}, {b, {4, 5, 33}}, {c, {1, 1, 0}}}));

    // Scoped to b: a gets nothing.
    files.scope = b;
    EXPECT_EQ(counts(files), (Counts{{b, {3, 4, 33}}, {c, {1, 1, 0}}}));

    ViewSpec none = viewOf(list);
    none.filter = QueryFilter::kind({FileKind::video});
    EXPECT_TRUE(counts(none).empty());
}

TEST_F(TopFolderTest, CountsSizesOfEveryStoredForm) {
    FileRecord text = fileRecord(5, "/a/b/c/t", "/a");
    text.setValue(ColumnID::size, CellValue::text("9"));
    FileRecord flag = fileRecord(7, "/a/b/c/f", "/a");
    flag.setValue(ColumnID::size, CellValue::boolean(true));
    const int64_t huge = int64_t(1) << 62;
    ListID list = testing::writeList(
        store,
        {folderRecord(0, "/a", "/a"), fileRecord(2, "/a/b/x", "/a", 10),
         fileRecord(3, "/a/b/y", "/a", -20), text, folderRecord(6, "/a/b/c", "/a"), flag,
         fileRecord(8, "/a/d/h1", "/a", huge), fileRecord(9, "/a/d/h2", "/a", huge)},
        "/a");
    const FolderID a = at(list, "/a"), b = at(list, "/a/b"), c = at(list, "/a/b/c"),
                   d = at(list, "/a/d");
    ViewSpec view = viewOf(list);
    view.scope = b;
    EXPECT_EQ(counts(view), (Counts{{b, {3, 5, -10}}, {c, {2, 2, 0}}}));
    // Bytes past what a sum of reals holds exactly saturate as the SQL sum
    // does; the root folder's own row has no folder.
    view.scope.reset();
    const int64_t most = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(
        counts(view),
        (Counts{{a, {0, 7, most - 10}}, {b, {3, 5, -10}}, {c, {2, 2, 0}}, {d, {2, 2, most}}}));
}

TEST_F(TopFolderTest, MatchesInTreeOrder) {
    ListID list = testing::writeList(
        store,
        {fileRecord(1, "/r/z/one.txt", "/r", 1), fileRecord(2, "/r/a/two.txt", "/r", 2),
         fileRecord(3, "/r/a/q/three.jpg", "/r", 3), fileRecord(4, "/r/m/four.jpg", "/r", 4)});
    ViewSpec view = viewOf(list);
    view.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::endsWith, QueryValue::text(".txt"));
    std::vector<FolderMatch> matches = store->views().folderMatches(view);
    std::vector<std::string> paths;
    for (const FolderMatch& m : matches) paths.push_back(m.folder.path.bytes());
    EXPECT_EQ(paths, (std::vector<std::string>{"/r", "/r/a", "/r/z"}));
    EXPECT_EQ(matches[0].totalMatches, 2);
    EXPECT_EQ(matches[0].directMatches, 0);
    EXPECT_EQ(matches[0].totalMatchedBytes, 3);
    EXPECT_EQ(matches[1].directMatches, 1);
}

TEST_F(TopFolderTest, LargestFolders) {
    ListID list = testing::writeList(
        store, {fileRecord(1, "/r/a/x", "/r", 50), fileRecord(2, "/r/a/b/y", "/r", 500),
                fileRecord(3, "/r/d/z", "/r", 50), fileRecord(4, "/r/c/w", "/r", 50)});
    const FolderID r = at(list, "/r"), a = at(list, "/r/a");
    // Equal totals (c and d) in tree order.
    EXPECT_EQ(topPathsOf(store->views().topFolders(std::nullopt, list, 10, false)),
              (std::vector<std::string>{"/r", "/r/a", "/r/a/b", "/r/c", "/r/d"}));
    EXPECT_EQ(topPathsOf(store->views().topFolders(std::nullopt, list, 10, true)),
              (std::vector<std::string>{"/r"}));
    EXPECT_EQ(topPathsOf(store->views().topFolders(r, std::nullopt, 2, true)),
              (std::vector<std::string>{"/r/a", "/r/c"}));
    // The folder itself is never part of its subtree.
    EXPECT_EQ(topPathsOf(store->views().topFolders(r, list, 10, false)),
              (std::vector<std::string>{"/r/a", "/r/a/b", "/r/c", "/r/d"}));
    EXPECT_EQ(topPathsOf(store->views().topFolders(a, std::nullopt, 10, false)),
              (std::vector<std::string>{"/r/a/b"}));

    EXPECT_TRUE(store->views().topFolders(std::nullopt, list, 0, false).empty());
    EXPECT_TRUE(store->views().topFolders(std::nullopt, list, -3, false).empty());
    EXPECT_TRUE(store->views().topFolders(std::nullopt, std::nullopt, 10, false).empty());
    EXPECT_TRUE(store->views().topFolders(FolderID(list, 999), std::nullopt, 10, true).empty());
    EXPECT_THROW(store->views().topFolders(FolderID(list, 999), std::nullopt, 10, false),
                 FileStoreError);
}

// A folder tree on disk, listed from what lstat tells (as a scan without
// metadata would), against sums made the way `du -b --apparent-size`
// makes them: the apparent size of everything below a folder that is not
// itself a folder, links not followed. (du also adds the folders' own
// sizes; the store's totals never count folders.)
TEST_F(TopFolderTest, FolderBytesAreApparentSizeSumsOnDisk) {
    namespace fs = std::filesystem;
    const fs::path base = std::filesystem::path(folder.path().bytes()) / "tree";
    auto put = [&](const std::string& relative, size_t bytes) {
        fs::create_directories((base / relative).parent_path());
        std::ofstream(base / relative, std::ios::binary) << std::string(bytes, 'k');
    };
    put("a/one.bin", 100);
    put("a/two.bin", 2000);
    put("a/b/three.bin", 30000);
    put("a/b/c/four.bin", 7);
    put("d/five.bin", 555);
    put("d/empty.bin", 0);
    put("top.txt", 12);
    fs::create_directories(base / "e");
    fs::create_symlink("top.txt", base / "link");
    fs::create_symlink("../a", base / "d/to-a");

    const std::string root = base.string();
    std::vector<FileRecord> records;
    std::map<std::string, int64_t> apparent;  // folder path → du-style bytes
    auto add = [&](const fs::path& path) {
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        FileRecord r;
        if (S_ISDIR(st.st_mode)) {
            r = folderRecord(int64_t(records.size()), path.string(), root);
            apparent.emplace(path.string(), 0);
        } else {
            r = fileRecord(int64_t(records.size()), path.string(), root, int64_t(st.st_size));
            for (fs::path up = path.parent_path(); up.string().size() >= root.size();
                 up = up.parent_path())
                apparent[up.string()] += st.st_size;
        }
        records.push_back(std::move(r));
    };
    add(base);
    std::vector<fs::path> entries(fs::recursive_directory_iterator(base), {});
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) add(p);
    ListID list = testing::writeList(store, records, root);

    std::vector<FolderNode> all = store->folders().allFolders(list);
    ASSERT_EQ(all.size(), apparent.size());
    for (const FolderNode& node : all)
        EXPECT_EQ(node.aggregates->totalBytes, apparent.at(node.path.bytes())) << node.path.bytes();
    std::vector<FolderNode> top = store->views().topFolders(std::nullopt, list, 3, false);
    EXPECT_EQ(topPathsOf(top), (std::vector<std::string>{root, root + "/a", root + "/a/b"}));
    EXPECT_EQ(top[0].aggregates->totalBytes, 100 + 2000 + 30000 + 7 + 555 + 12 + 7 + 4);
}

}  // namespace
}  // namespace kel
