/*
 * Checks the size and file count that FolderSizer gives for a folder against what find(1) reports
 * for the same tree, and then its memory of earlier results, cancellation, deep nesting and use
 * from several threads. Each test builds its own tree in a temporary folder. The totals cover what
 * lies below the measured folder, not the folder itself: a subfolder adds its own entry size to
 * the bytes but nothing to the file count. One sizer is often asked several times in a row, so the
 * order of the calls matters to the listing counts.
 */
#include "metadata/FolderSizer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::commandOutput;
using testing::TemporaryFolder;
using testing::WithoutPermissionOverride;
using testing::writeFile;

// lstat measures the entry itself, so a symbolic link gives its own size and not its target's. The
// size of a folder entry depends on the file system, so it is looked up here and not written as a
// number.
int64_t entrySize(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return int64_t(st.st_size);
}

void makeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

// Totals as find(1) reports them for everything below `root`, skipping
// dot-names (and what lies below them) unless `includeHidden`.
FolderSizer::Result findTotals(const std::string& root, bool includeHidden) {
    // With hidden items left out, a dot-name is pruned and the part after -o runs only for the
    // other names. The minimum depth of 1 keeps the root itself out of the totals.
    const std::string prune = includeHidden ? "" : " -name '.*' -prune -o";
    const std::string find =
        WithoutPermissionOverride::commandPrefix() + "find '" + root + "' -mindepth 1" + prune;
    FolderSizer::Result r;
    // A folder that cannot be listed still prints its own size, because its parent can be read;
    // only the complaint about its contents goes to /dev/null.
    std::istringstream sizes(commandOutput(find + " -printf '%s\\n' 2>/dev/null"));
    for (int64_t s; sizes >> s;) r.size += s;
    // Symbolic links are not directories, so they count as files even when they point to a folder
    // or to nothing. One fixed line per entry keeps the count right for names that contain a
    // newline.
    std::istringstream files(commandOutput(find + " ! -type d -printf 'x\\n' 2>/dev/null"));
    for (std::string line; std::getline(files, line);) r.fileCount += 1;
    return r;
}

// A tree with hidden files and folders, symbolic links of every sort, a
// bundle folder and a nested folder nobody may list.
void buildFixture(const std::string& root) {
    // The regular files seen without hidden items hold 10 + 100 + 3 + 20 = 133 bytes, and the
    // hidden ones add 5 + 7 + 50 = 62. Links and folders add their own entry sizes.
    writeFile(root + "/a.txt", std::string(10, 'a'));
    writeFile(root + "/.hidden", std::string(5, 'h'));
    makeFolder(root + "/sub");
    writeFile(root + "/sub/b.bin", std::string(100, 'b'));
    writeFile(root + "/sub/.h2", std::string(7, 'h'));
    makeFolder(root + "/sub/deeper");
    writeFile(root + "/sub/deeper/c", "ccc");
    makeFolder(root + "/.hiddendir");
    writeFile(root + "/.hiddendir/d", std::string(50, 'd'));
    makeFolder(root + "/empty");
    makeFolder(root + "/Tool.app");
    makeFolder(root + "/Tool.app/Contents");
    writeFile(root + "/Tool.app/Contents/Info", std::string(20, 'i'));
    ASSERT_EQ(::symlink("sub", (root + "/link-to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", (root + "/link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere/at/all", (root + "/dangling").c_str()), 0);
    // Points from sub back to the root, so a walk that followed links would come round to sub
    // again.
    ASSERT_EQ(::symlink("..", (root + "/sub/loop").c_str()), 0);
    makeFolder(root + "/sub/locked");
    writeFile(root + "/sub/locked/x", std::string(1000, 'x'));
    // Must come after x is written, since mode 0 also bars an ordinary user from creating files in
    // the folder.
    ASSERT_EQ(::chmod((root + "/sub/locked").c_str(), 0), 0);
}

TEST(FolderSizer, TotalsEqualFindWithAndWithoutHiddenItems) {
    TemporaryFolder dir;
    buildFixture(dir.path().bytes());
    for (bool includeHidden : {false, true}) {
        SCOPED_TRACE(includeHidden);
        const FolderSizer::Result expected = findTotals(dir.path().bytes(), includeHidden);
        // Root may list a folder of mode 0, which would bring the 1000 bytes of x into the total.
        WithoutPermissionOverride asUser;
        FolderSizer sizer(includeHidden);
        EXPECT_EQ(sizer.folderSize(dir.path()), expected);
        // Every subfolder was remembered on the way.
        for (const char* sub : {"sub", "sub/deeper", "Tool.app"})
            EXPECT_EQ(sizer.folderSize(FilePath(dir / sub)), findTotals(dir / sub, includeHidden))
                << sub;
        EXPECT_EQ(sizer.folderSize(FilePath(dir / "sub/locked")), FolderSizer::Result{});
    }
}

TEST(FolderSizer, SmallCases) {
    TemporaryFolder dir;
    makeFolder(dir / "empty");
    makeFolder(dir / "one");
    writeFile(dir / "one/ten", std::string(10, 't'));
    makeFolder(dir / "one/sub");
    FolderSizer sizer(false);
    EXPECT_EQ(sizer.folderSize(FilePath(dir / "empty")), FolderSizer::Result{});
    // The 10 bytes of ten plus the entry of the empty folder sub; the count stays 1 because sub is
    // not a file.
    EXPECT_EQ(sizer.folderSize(FilePath(dir / "one")),
              (FolderSizer::Result{10 + entrySize(dir / "one/sub"), 1}));
    EXPECT_EQ(sizer.folderSize(FilePath(dir / "missing")), FolderSizer::Result{});
    // A regular file is no folder: it lists as empty.
    EXPECT_EQ(sizer.folderSize(FilePath(dir / "one/ten")), FolderSizer::Result{});
    // The measured folder itself may be reached through a link.
    ASSERT_EQ(::symlink("one", (dir / "link").c_str()), 0);
    EXPECT_EQ(sizer.folderSize(FilePath(dir / "link")), sizer.folderSize(FilePath(dir / "one")));
}

TEST(FolderSizer, EachFolderIsListedOncePerSizer) {
    TemporaryFolder dir;
    makeFolder(dir / "a");
    makeFolder(dir / "a/b");
    makeFolder(dir / "a/b/c");
    writeFile(dir / "a/b/c/f", "12345");

    FolderSizer parentFirst(false);
    const auto whole = parentFirst.folderSize(FilePath(dir / "a"));
    // One listing each for a, a/b and a/b/c; the two calls that follow are answered from memory.
    EXPECT_EQ(parentFirst.listingsMade(), 3);
    parentFirst.folderSize(FilePath(dir / "a/b"));
    parentFirst.folderSize(FilePath(dir / "a/b/c"));
    EXPECT_EQ(parentFirst.listingsMade(), 3);

    FolderSizer childFirst(false);
    EXPECT_EQ(childFirst.folderSize(FilePath(dir / "a/b")).fileCount, 1);
    EXPECT_EQ(childFirst.listingsMade(), 2);
    EXPECT_EQ(childFirst.folderSize(FilePath(dir / "a")), whole);
    // Only a itself is listed now: 2 listings from the first call plus 1, with the total of a/b
    // reused.
    EXPECT_EQ(childFirst.listingsMade(), 3);

    // The key is the path as given.
    childFirst.folderSize(FilePath(dir / "a/"));
    EXPECT_EQ(childFirst.listingsMade(), 4);

    // Entries are never refreshed.
    writeFile(dir / "a/new", "later");
    EXPECT_EQ(childFirst.folderSize(FilePath(dir / "a")), whole);
    EXPECT_EQ(FolderSizer(false).folderSize(FilePath(dir / "a")).fileCount, 2);
}

TEST(FolderSizer, CancellationEndsTheWalkAndRemembersNothingUnfinished) {
    TemporaryFolder dir;
    makeFolder(dir / "a");
    writeFile(dir / "a/f", "1");
    CancellationSource source;
    source.cancel();
    FolderSizer sizer(false);
    EXPECT_THROW(sizer.folderSize(FilePath(dir / "a"), source.token()), CancellationError);
    EXPECT_EQ(sizer.listingsMade(), 0);
    // The cancelled call left no empty result behind, so the same sizer now does the work and
    // finds f.
    EXPECT_EQ(sizer.folderSize(FilePath(dir / "a")).fileCount, 1);
}

TEST(FolderSizer, DeepTreesDoNotExhaustTheStack) {
    TemporaryFolder dir;
    std::string path = dir.path().bytes();
    for (int i = 0; i < 300; ++i) {
        path += "/d";
        makeFolder(path);
    }
    writeFile(path + "/leaf", "xy");
    EXPECT_EQ(FolderSizer(false).folderSize(dir.path()).fileCount, 1);
}

TEST(FolderSizer, ConcurrentCallersAgree) {
    TemporaryFolder dir;
    buildFixture(dir.path().bytes());
    FolderSizer sizer(true);
    std::vector<FolderSizer::Result> results(4);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, so the results need no
    // lock. The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = sizer.folderSize(dir.path()); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

}  // namespace
}  // namespace kel
