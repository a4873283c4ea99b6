// Reaching items by paths longer than one system call takes: the legs, the
// short name through /proc, errors on the way and canonical resolution.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/ReachablePath.h"
#include "testing/DeepTree.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

const std::string kName(200, 'n');  // a long folder name, so few levels pass PATH_MAX

TEST(ReachablePath, AShortPathIsUsedAsItIs) {
    const FilePath path("/tmp/some/file");
    ReachablePath reach(path);
    EXPECT_TRUE(reach.reached());
    EXPECT_EQ(reach.folder(), AT_FDCWD);
    EXPECT_STREQ(reach.name(), path.c_str());
    EXPECT_STREQ(reach.c_str(), path.c_str());
    EXPECT_FALSE(ReachablePath::isLong(path));
}

TEST(ReachablePath, AFileDeeperThanOneCallTakesIsStatedAndNamedLikeAnyOther) {
    TemporaryFolder dir;
    const FilePath deep = testing::makeDeepFolders(dir.path(), 5000, kName);
    const FilePath file = deep.appending("bottom.txt");
    testing::writeDeepFile(file, "hello deep\n");
    ASSERT_TRUE(ReachablePath::isLong(file));

    struct stat direct {};
    ASSERT_NE(::lstat(file.c_str(), &direct), 0);  // what one call makes of it
    EXPECT_EQ(errno, ENAMETOOLONG);

    struct stat reached {};
    ASSERT_EQ(statPath(file, reached, false), 0);
    EXPECT_TRUE(S_ISREG(reached.st_mode));
    EXPECT_EQ(reached.st_size, 11);

    ReachablePath reach(file);
    ASSERT_TRUE(reach.reached());
    EXPECT_LT(std::strlen(reach.c_str()), size_t(PATH_MAX));
    struct stat viaName {};
    ASSERT_EQ(::lstat(reach.c_str(), &viaName), 0);
    EXPECT_EQ(viaName.st_ino, reached.st_ino);
}

TEST(ReachablePath, AFolderThatCanNotBeReachedGivesItsError) {
    TemporaryFolder dir;
    const FilePath deep = testing::makeDeepFolders(dir.path(), 4500, kName);
    const FilePath missing = deep.appending("gone").appending(kName).appending("file");
    ReachablePath reach(deep.appending(std::string(4200, 'x')).appending("file"));
    EXPECT_EQ(reach.error(), ENAMETOOLONG);  // one name longer than any can be
    struct stat st;
    EXPECT_NE(statPath(missing, st, false), 0);
    EXPECT_EQ(errno, ENOENT);
}

TEST(ReachablePath, LongPathsResolveAsRealpathResolvesShortOnes) {
    TemporaryFolder dir;
    const FilePath deep = testing::makeDeepFolders(dir.path(), 4500, kName);
    testing::makeDeepFolder(deep.appending("real"));
    testing::writeDeepFile(deep.appending("real").appending("f.txt"), "x");
    testing::makeDeepSymlink("real", deep.appending("to-real"));
    testing::makeDeepSymlink("loop", deep.appending("loop"));
    // A short path into the deep tree through two links (no link's text
    // can be that long), and an absolute link through it.
    const std::string below = deep.bytes().substr(dir.path().bytes().size() + 1);
    const size_t half = below.find('/', below.size() / 2);
    const FilePath middle = dir.path().appending(below.substr(0, half));
    testing::makeDeepSymlink(below.substr(half + 1), middle.appending("rest"));
    ASSERT_EQ(::symlink((below.substr(0, half) + "/rest").c_str(), dir.file("short").c_str()), 0);
    testing::makeDeepSymlink(dir.file("short").appending("real").bytes(),
                             deep.appending("absolute"));
    const FilePath real = deep.appending("real");
    struct Case {
        FilePath path;
        std::optional<FilePath> expected;
    } cases[] = {
        {real, real},
        {deep.appending("to-real"), real},
        {deep.appending("absolute/f.txt"), real.appending("f.txt")},
        {deep.appending("real/../to-real/./f.txt"), real.appending("f.txt")},
        {dir.file("short").appending("to-real"), real},
        {deep.appending("missing"), std::nullopt},
        {deep.appending("real/f.txt/x"), std::nullopt},
        {deep.appending("loop"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvedPath(c.path), c.expected) << c.path.bytes();
    // Short paths keep the system's answer.
    char* system = ::realpath(dir.file("short").c_str(), nullptr);
    EXPECT_EQ(system, nullptr);  // too long a result for the system
    std::free(system);
    EXPECT_EQ(resolvedPath(dir.file("short")), deep);
    EXPECT_EQ(resolvedPath(FilePath("/")), FilePath("/"));
    EXPECT_EQ(resolvedPath(FilePath("relative")), std::nullopt);
}

}  // namespace
}  // namespace kel
