#include <gtest/gtest.h>
#include <unistd.h>

#include "scanner/ScanRoot.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

TEST(ScanRoot, FoldersLoseTheirTrailingSlashAndResolveLinks) {
    TempTree t;
    t.dir("photos");
    t.symlink(t.path("photos").bytes(), "alias");
    struct Case {
        std::string chosen;
        ScanRoot expected;
    };
    const std::vector<Case> cases = {
        {t.path("photos").bytes() + "/", {t.path("photos"), true}},
        {t.path("photos").bytes() + "//", {t.path("photos"), true}},
        {t.path("alias").bytes(), {t.path("photos"), true}},  // a link to a folder: the folder
        {t.path("alias").bytes() + "/", {t.path("photos"), true}},
        {t.path("photos/../photos").bytes(), {t.path("photos"), true}},
        {"/", {FilePath("/"), true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveScanRoot(FilePath(c.chosen)), c.expected) << c.chosen;
}

TEST(ScanRoot, FilesKeepTheirOwnNameUnderTheResolvedFolder) {
    TempTree t;
    t.dir("real");
    t.file("real/a.txt");
    t.symlink(t.path("real").bytes(), "linkdir");
    t.symlink(t.path("real/a.txt").bytes(), "real/link.txt");

    // A link to a file is not resolved; the folders above it are.
    EXPECT_EQ(resolveScanRoot(t.path("linkdir/link.txt")),
              (ScanRoot{t.path("real/link.txt"), false}));
    EXPECT_EQ(resolveScanRoot(t.path("linkdir/a.txt")), (ScanRoot{t.path("real/a.txt"), false}));
    // A missing path is still a root, under its resolved parent.
    EXPECT_EQ(resolveScanRoot(t.path("linkdir/missing")),
              (ScanRoot{t.path("real/missing"), false}));
    // A parent that cannot be resolved keeps the standardised path.
    EXPECT_EQ(resolveScanRoot(t.path("nowhere/x/")), (ScanRoot{t.path("nowhere/x"), false}));
}

TEST(ScanRoot, RelativePathsAreTakenAgainstTheCurrentFolder) {
    TempTree t;
    t.dir("sub");
    char* before = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(t.root().c_str()), 0);
    ScanRoot root = resolveScanRoot(FilePath("sub/"));
    ScanRoot dot = resolveScanRoot(FilePath("."));
    ASSERT_EQ(::chdir(before), 0);
    std::free(before);
    EXPECT_EQ(root, (ScanRoot{t.path("sub"), true}));
    EXPECT_EQ(dot, (ScanRoot{t.root(), true}));
}

}  // namespace
}  // namespace kel
