// Trees deeper than one path can name (PATH_MAX) and folders that list
// their names without letting them be reached.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/PathBound.h"
#include "scanner/DirectoryEnumerator.h"
#include "scanner/DirectoryWalk.h"
#include "scanner/ScanRoot.h"
#include "scanner/Scanner.h"
#include "scanner/tests/WalkFixture.h"
#include "testing/DeepTree.h"
#include "testing/Files.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

const std::string kLevel(100, 'd');  // the chain's folder name at every level

size_t openDescriptors() {
    size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// root/(s1-N/x.txt, <kLevel>-N/…, s2-N/y.txt) at each of `levels` levels, the
// siblings made around the chain so that, whatever order the file system
// lists them in, some folder is entered again after a deep descent; a file
// bottom.txt in the deepest folder.
FilePath buildComb(const FilePath& root, int levels) {
    FilePath folder = root;
    for (int i = 0; i < levels; ++i) {
        // Names that differ by level are listed in differing orders where
        // the file system orders names by a hash of them.
        const std::string s1 = "s1-" + std::to_string(i), s2 = "s2-" + std::to_string(i);
        const std::string chain = kLevel + "-" + std::to_string(i);
        testing::makeDeepFolder(folder.appending(s1));
        testing::writeDeepFile(folder.appending(s1).appending("x.txt"), "x");
        testing::makeDeepFolder(folder.appending(chain));
        testing::makeDeepFolder(folder.appending(s2));
        testing::writeDeepFile(folder.appending(s2).appending("y.txt"), "yy");
        folder = folder.appending(chain);
    }
    testing::writeDeepFile(folder.appending("bottom.txt"), "bottom");
    return folder.appending("bottom.txt");
}

ScanProfile subfoldersProfile() {
    ScanProfile p;
    p.includeSubfolders = true;
    p.includeFolders = true;
    return p;
}

TEST(DeepFolders, TheEnumeratorListsEverythingBelowPathMaxWithFewDescriptors) {
    TempTree t;
    const int levels = 45;  // about 4,900 bytes deep
    const FilePath bottom = buildComb(t.root(), levels);
    ASSERT_GT(bottom.bytes().size(), size_t(PATH_MAX));

    const size_t before = openDescriptors();
    size_t most = 0;
    DirectoryEnumerator::Options options;
    options.identifyFolders = true;
    DirectoryEnumerator enumerator(t.root(), options);
    DirectoryEnumerator::Entry entry;
    std::vector<std::string> paths;
    while (enumerator.next(entry)) {
        paths.push_back(entry.path.bytes());
        EXPECT_EQ(entry.isDirectory, entry.identity.has_value()) << entry.path.bytes();
        most = std::max(most, openDescriptors());
    }
    EXPECT_TRUE(enumerator.takeFailures().empty());
    EXPECT_EQ(paths.size(), size_t(levels * 5 + 1));  // s1, x.txt, chain, s2, y.txt; bottom
    EXPECT_EQ(std::count(paths.begin(), paths.end(), bottom.bytes()), 1);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
    // One more for the descriptor of /proc/self/fd being listed.
    EXPECT_LE(most, before + DirectoryEnumerator::kMaxOpenFolders + 1);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(DeepFolders, TheWalkCollectsADeepTreeWithoutUnreadableFolders) {
    TempTree t;
    const FilePath bottom = buildComb(t.root(), 42);
    std::vector<ScannedFolder> folders;
    WalkRequest r;
    r.root = ScanRoot{t.root(), true};
    r.profile = subfoldersProfile();
    r.classifier = testing::testClassifier();
    r.folders = &folders;
    WalkResult result = walkFolders(r);
    EXPECT_TRUE(result.unreadableFolders.empty());
    EXPECT_EQ(result.examined, 42 * 5 + 1);
    EXPECT_EQ(result.items.size(), size_t(42 * 5 + 1));
    EXPECT_EQ(folders.size(), size_t(42 * 3));
    EXPECT_EQ(std::count_if(result.items.begin(), result.items.end(),
                            [&](const CollectedItem& i) { return i.path == bottom; }),
              1);

    // A root that is itself deeper than one path lists its entries.
    const FilePath deepRoot = bottom.parent().parent();
    r.root = ScanRoot{deepRoot, true};
    r.folders = nullptr;
    result = walkFolders(r);
    EXPECT_TRUE(result.unreadableFolders.empty());
    EXPECT_EQ(result.items.size(), 6u);  // s1, x.txt, the chain, bottom.txt, s2, y.txt
}

TEST(DeepFolders, AFileDeeperThanPathMaxIsScannedAsANormalItem) {
    TempTree t;
    const FilePath deep = testing::makeDeepFolders(t.root(), 5200, kLevel);
    const FilePath file = deep.appending("notes.txt");
    testing::writeDeepFile(file, std::string(4321, 'n'));
    Scanner scanner(subfoldersProfile(), MetadataMode::modern);
    std::vector<ScanProgress> seen;
    std::vector<FileRecord> records =
        scanner.collectRecords({t.root()}, [&](const ScanProgress& p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().unreadableFolders, 0);
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const FileRecord& r) { return r.url == file; });
    ASSERT_NE(it, records.end());
    EXPECT_EQ(it->kind, FileKind::text);
    EXPECT_EQ(it->size(), 4321);
    EXPECT_TRUE(it->value(ColumnID::date));
    EXPECT_TRUE(it->issues.empty());
    EXPECT_TRUE(it->identity);
}

// A chain deeper than the path bound, by folders or by bytes: the folder at
// the bound is listed, is not entered and counts as unreadable; the walk
// goes on with the rest of the tree.
TEST(DeepFolders, TheWalkStopsAtThePathBound) {
    struct Case {
        std::string name;  // of every folder of the chain
        size_t bytes;      // the chain reaches at least this many bytes
    };
    const std::vector<Case> cases = {{"d", 2 * kMaxPathComponents + 200},
                                     {std::string(200, 'e'), kMaxPathBytes + 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        TempTree t;
        t.file("before.txt");
        const FilePath chain = t.dir("chain");
        testing::makeDeepFolders(chain, c.bytes, c.name);
        t.file("z-after.txt");
        WalkRequest r;
        r.root = ScanRoot{t.root(), true};
        r.profile = subfoldersProfile();
        r.profile.includeFolders = true;
        r.classifier = testing::testClassifier();
        WalkResult result = walkFolders(r);
        ASSERT_EQ(result.unreadableFolders.size(), 1u);
        const std::string& stopped = result.unreadableFolders[0].bytes();
        EXPECT_TRUE(isFolderAtPathBound(stopped));
        EXPECT_TRUE(isWithinPathBound(stopped));
        EXPECT_FALSE(isFolderAtPathBound(result.unreadableFolders[0].parent().bytes()));
        for (const CollectedItem& item : result.items)
            ASSERT_TRUE(isWithinPathBound(item.path.bytes()));
        auto listed = [&](const FilePath& path) {
            return std::any_of(result.items.begin(), result.items.end(),
                               [&](const CollectedItem& i) { return i.path == path; });
        };
        EXPECT_TRUE(listed(result.unreadableFolders[0]));
        EXPECT_TRUE(listed(t.path("before.txt")));
        EXPECT_TRUE(listed(t.path("z-after.txt")));
    }
}

TEST(DeepFolders, RootsDeeperThanPathMaxResolveTheirLinks) {
    TempTree t;
    const FilePath deep = testing::makeDeepFolders(t.root(), 4600, kLevel);
    testing::makeDeepFolder(deep.appending("real"));
    testing::writeDeepFile(deep.appending("real").appending("f.txt"), "f");
    testing::makeDeepSymlink("real", deep.appending("link"));
    testing::makeDeepSymlink("real/f.txt", deep.appending("file-link"));
    const FilePath real = deep.appending("real");
    EXPECT_EQ(resolveScanRoot(deep.appending("link/")), (ScanRoot{real, true}));
    EXPECT_EQ(resolveScanRoot(deep.appending("link/f.txt")),
              (ScanRoot{real.appending("f.txt"), false}));
    // A link chosen as a file stays the link.
    EXPECT_EQ(resolveScanRoot(deep.appending("link/../file-link")),
              (ScanRoot{deep.appending("file-link"), false}));
}

TEST(DeepFolders, FilesOfAFolderThatCanNotBeSearchedAreMarkedUnreadable) {
    TempTree t;
    t.dir("listed");
    t.file("listed/inside.txt", "12345");
    t.dir("listed/sub");
    t.file("open.txt", "abc");
    ASSERT_EQ(::chmod(t.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(t.path("listed").c_str(), 0444), 0);
    auto check = [&] {
        ScanProfile profile = subfoldersProfile();
        profile.calculateFolderSizes = true;
        Scanner scanner(profile, MetadataMode::modern);
        ScanProgress last;
        std::vector<FileRecord> records =
            scanner.collectRecords({t.root()}, [&](const ScanProgress& p) { last = p; });
        bool ok = last.unreadableFolders == 2;  // listed, and listed/sub that can't be opened
        int found = 0;
        for (const FileRecord& r : records) {
            if (r.url.isWithin(t.path("listed")) && r.url != t.path("listed")) {
                ++found;
                ok = ok && r.issues == RecordIssues::unreadable() && !r.size() &&
                     !r.value(ColumnID::date) && !r.identity &&
                     r.value(ColumnID::folderFilesCount).has_value() == !r.isDirectory;
            } else {
                ok = ok && r.issues.empty();
                if (r.url == t.path("open.txt")) ok = ok && r.size() == 3;
            }
        }
        return ok && found == 2;
    };
    const std::optional<bool> passed = testing::checkAsOrdinaryUser(check);
    ::chmod(t.path("listed").c_str(), 0755);
    if (!passed) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_TRUE(*passed);
}

TEST(DeepFolders, AnUnreadableItemIsExplained) {
    EXPECT_EQ(RecordIssues::unreadable().explanation(),
              "Its size, dates and other details couldn\u2019t be read.");
    EXPECT_EQ(
        RecordIssues{RecordIssues::kMetadataTimedOut | RecordIssues::kUnreadable}.explanation(),
        "Some of its details took too long to read and were skipped. Its size, dates and "
        "other details couldn\u2019t be read.");
}

}  // namespace
}  // namespace kel
