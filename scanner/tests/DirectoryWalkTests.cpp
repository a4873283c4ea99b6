/*
 * Runs walkFolders over small real trees in temporary folders and compares the collected paths,
 * counts and unreadable folders with fixed expectations. A test builds its tree, describes the
 * scan with a profile, wraps both in a request and reads the result, through sorted relative paths
 * where a list is compared. Listing errors that a disk won't produce on demand come from the
 * request's listingFault hook, which returns an errno, or 0 to let the listing go on. Permission
 * tests run their check as an ordinary user, because root passes the mode bits, and are skipped
 * where that can't be done.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scanner/DirectoryWalk.h"
#include "scanner/PathOrder.h"
#include "scanner/tests/WalkFixture.h"
#include "testing/Files.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

// root/
//   a.txt  .hidden.txt  .hdir/inner.txt  fifo  link-to-sub -> sub  loop -> .
//   sub/b.jpg  sub/deep/c.txt  sub/.h/x.txt
//   Thing.pkg/Contents/x.txt   Tool.app/bin
void buildFixture(const TempTree& t) {
    t.file("a.txt", "hello");
    t.file(".hidden.txt");
    t.dir(".hdir");
    t.file(".hdir/inner.txt");
    // A fatal assertion leaves only this function, not the test that called it, so after a failure
    // here the test goes on with the part of the tree made so far.
    ASSERT_EQ(::mkfifo(t.path("fifo").c_str(), 0644), 0);
    t.dir("sub");
    t.file("sub/b.jpg");
    t.dir("sub/deep");
    t.file("sub/deep/c.txt");
    t.dir("sub/.h");
    t.file("sub/.h/x.txt");
    t.dir("Thing.pkg");
    t.dir("Thing.pkg/Contents");
    t.file("Thing.pkg/Contents/x.txt");
    t.dir("Tool.app");
    t.file("Tool.app/bin");
    // Both targets are relative to the root. Following the first would collect the files of sub
    // twice; following the second would enter the root again through itself.
    t.symlink("sub", "link-to-sub");
    t.symlink(".", "loop");
}

// The flags are positional and easy to swap: subfolders, folders, hidden, packages. profile(true,
// false, true) enters subfolders and takes hidden entries, but doesn't collect plain folders as
// items.
ScanProfile profile(bool subfolders, bool folders, bool hidden, bool packages = false,
                    KindFilter filter = KindFilter::any) {
    ScanProfile p;
    p.includeSubfolders = subfolders;
    p.includeFolders = folders;
    p.includeHidden = hidden;
    p.scanPackages = packages;
    p.kindFilter = filter;
    return p;
}

// Marks the root as a folder without looking at the disk. A test whose root is a file must clear
// root.isDirectory afterwards, as SingleEntryRoots does.
WalkRequest request(const FilePath& root, const ScanProfile& p) {
    WalkRequest r;
    r.root = ScanRoot{root, true};
    r.profile = p;
    r.classifier = testing::testClassifier();
    return r;
}

// Sorted because a file system lists names in no fixed order. Duplicates stay in, so an item
// collected twice makes a comparison fail. The order is by bytes, which puts ".hdir" before
// "Thing.pkg" and that before "a.txt"; expected lists must be written the same way.
std::vector<std::string> relativePaths(const TempTree& t, const std::vector<CollectedItem>& items) {
    std::vector<std::string> out;
    for (const CollectedItem& item : items) out.emplace_back(item.path.relativeTo(t.root()));
    std::sort(out.begin(), out.end());
    return out;
}

// Each case lists the whole expected result, so an extra item fails it as surely as a lost one.
TEST(DirectoryWalk, AppliesTheProfileFlags) {
    TempTree t;
    buildFixture(t);
    struct Case {
        ScanProfile profile;
        std::vector<std::string> expected;
    };
    using V = std::vector<std::string>;
    // Leaving folders out drops them as items but still enters them: the first case has sub/b.jpg
    // without sub. Tool.app stays an item even then, because its kind is application, and for the
    // same reason the folder filter in the last case leaves it out. Without hidden entries
    // .hdir/inner.txt is absent too, although its own name has no dot: a hidden folder isn't
    // entered.
    const std::vector<Case> cases = {
        {profile(true, false, false),
         V{"Thing.pkg/Contents/x.txt", "Tool.app", "Tool.app/bin", "a.txt", "fifo", "link-to-sub",
           "loop", "sub/b.jpg", "sub/deep/c.txt"}},
        {profile(true, true, false),
         V{"Thing.pkg", "Thing.pkg/Contents", "Thing.pkg/Contents/x.txt", "Tool.app",
           "Tool.app/bin", "a.txt", "fifo", "link-to-sub", "loop", "sub", "sub/b.jpg", "sub/deep",
           "sub/deep/c.txt"}},
        {profile(true, false, true),
         V{".hdir/inner.txt", ".hidden.txt", "Thing.pkg/Contents/x.txt", "Tool.app", "Tool.app/bin",
           "a.txt", "fifo", "link-to-sub", "loop", "sub/.h/x.txt", "sub/b.jpg", "sub/deep/c.txt"}},
        {profile(false, false, false), V{"Tool.app", "a.txt", "fifo", "link-to-sub", "loop"}},
        {profile(false, true, true), V{".hdir", ".hidden.txt", "Thing.pkg", "Tool.app", "a.txt",
                                       "fifo", "link-to-sub", "loop", "sub"}},
        {profile(true, false, false, false, KindFilter::text),
         V{"Thing.pkg/Contents/x.txt", "a.txt", "sub/deep/c.txt"}},
        {profile(true, true, false, false, KindFilter::folder),
         V{"Thing.pkg/Contents", "sub", "sub/deep"}},
    };
    // Packages are scanned into here; PackagesAreOneItemUnlessScanned covers them.
    for (size_t i = 0; i < cases.size(); ++i) {
        // Overrides the packages argument of the table, so the value given there has no effect in
        // this test.
        ScanProfile p = cases[i].profile;
        p.scanPackages = true;
        WalkResult result = walkFolders(request(t.root(), p));
        EXPECT_EQ(relativePaths(t, result.items), cases[i].expected) << "case " << i;
        EXPECT_TRUE(result.unreadableFolders.empty());
    }
}

// Walks one tree twice, with packages closed and then open, and looks at both outputs of a walk:
// the items and the list of scanned folders.
TEST(DirectoryWalk, PackagesAreOneItemUnlessScanned) {
    TempTree t;
    buildFixture(t);
    std::vector<ScannedFolder> folders;
    WalkRequest r = request(t.root(), profile(true, true, false, false));
    r.folders = &folders;
    WalkResult closed = walkFolders(r);
    // A closed package is collected itself while its Contents folder is not, which shows that the
    // walk stopped at the package.
    std::vector<std::string> items = relativePaths(t, closed.items);
    EXPECT_TRUE(std::count(items.begin(), items.end(), "Thing.pkg"));
    EXPECT_FALSE(std::count(items.begin(), items.end(), "Thing.pkg/Contents"));
    auto pkg = std::find_if(closed.items.begin(), closed.items.end(),
                            [&](const CollectedItem& i) { return i.path == t.path("Thing.pkg"); });
    ASSERT_NE(pkg, closed.items.end());
    EXPECT_TRUE(pkg->isPackage);
    EXPECT_TRUE(pkg->isDirectory);
    std::set<std::string> folderPaths;
    for (const ScannedFolder& f : folders)
        folderPaths.insert(std::string(f.path.relativeTo(t.root())));
    // The closed package isn't among the scanned folders although it is an item, so the two
    // outputs differ here. Tool.app is among them because the test classifier doesn't treat it as
    // a package. The root isn't listed either.
    EXPECT_EQ(folderPaths, (std::set<std::string>{"Tool.app", "sub", "sub/deep"}));

    // The request keeps a pointer to this vector, which still holds the folders of the first walk;
    // left in place they could hide a folder missing from the second.
    folders.clear();
    r.profile.scanPackages = true;
    walkFolders(r);
    folderPaths.clear();
    for (const ScannedFolder& f : folders) {
        folderPaths.insert(std::string(f.path.relativeTo(t.root())));
        // The flag belongs to the package folder alone: Thing.pkg/Contents lies inside it and is
        // still an ordinary folder.
        EXPECT_EQ(f.isPackage, f.path == t.path("Thing.pkg"));
        EXPECT_EQ(f.rootIndex, 0);
    }
    EXPECT_EQ(folderPaths, (std::set<std::string>{"Thing.pkg", "Thing.pkg/Contents", "Tool.app",
                                                  "sub", "sub/deep"}));
}

TEST(DirectoryWalk, ItemsCarryKindAndRootIndexAndTheRootIsNotAnItem) {
    TempTree t;
    buildFixture(t);
    WalkRequest r = request(t.root(), profile(true, true, true, true));
    // A request that sets no index gives 0, as the previous test shows, so a value other than 0 is
    // needed to see that the index is passed on.
    r.rootIndex = 3;
    WalkResult result = walkFolders(r);
    std::map<std::string, CollectedItem> byPath;
    // Keyed by the path below the root, so the root itself would appear under the empty key.
    for (const CollectedItem& item : result.items)
        byPath[std::string(item.path.relativeTo(t.root()))] = item;
    // Absence has to be asked with count, because indexing a map adds a default item under a
    // missing key. An item missing below would be added that way and then also meet the index
    // check in the loop over the map.
    EXPECT_EQ(byPath.count(""), 0u);
    // Holds because this profile collects folders, hidden entries and package contents alike with
    // no kind filter; with a narrower profile more entries are examined than collected.
    EXPECT_EQ(result.examined, static_cast<int64_t>(result.items.size()));
    EXPECT_EQ(byPath["sub/b.jpg"].kind, FileKind::image);
    EXPECT_EQ(byPath["sub"].kind, FileKind::folder);
    EXPECT_EQ(byPath["Tool.app"].kind, FileKind::application);
    EXPECT_EQ(byPath["fifo"].kind, FileKind::other);
    // Links are listed as themselves, not as folders, and never followed.
    EXPECT_FALSE(byPath["link-to-sub"].isDirectory);
    EXPECT_FALSE(byPath["loop"].isDirectory);
    EXPECT_EQ(byPath.count("loop/a.txt"), 0u);
    for (const auto& [path, item] : byPath) EXPECT_EQ(item.rootIndex, 3) << path;
    // No trailing slash; paths are the root joined with the listing's names.
    EXPECT_EQ(byPath["sub/deep"].path, t.path("sub/deep"));
}

// Both folders count as examined although neither is collected, and y/z.txt isn't reached: hence 2
// examined and no items.
TEST(DirectoryWalk, WithoutSubfoldersOrFoldersARootOfFoldersYieldsNothing) {
    TempTree t;
    t.dir("x");
    t.dir("y");
    t.file("y/z.txt");
    WalkResult result = walkFolders(request(t.root(), profile(false, false, false)));
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(result.examined, 2);
}

// A root that isn't a folder is itself the one candidate item, unlike a folder root, which is left
// out of its own result.
TEST(DirectoryWalk, SingleEntryRoots) {
    TempTree t;
    t.file("photo.jpg");
    t.file("notes.txt");
    struct Case {
        FilePath path;
        KindFilter filter;
        size_t items;
        size_t unreadable;
    };
    // The three cases are a match, an entry the filter turns away and a path that doesn't exist.
    // All count as one examined entry. The missing one is reported among the unreadable folders
    // although it was given as a file, while a filtered one is no failure.
    for (Case c : {Case{t.path("photo.jpg"), KindFilter::any, 1, 0},
                   Case{t.path("notes.txt"), KindFilter::image, 0, 0},
                   Case{t.path("missing.txt"), KindFilter::any, 0, 1}}) {
        WalkRequest r = request(c.path, profile(true, false, false, false, c.filter));
        r.root.isDirectory = false;
        r.rootIndex = 1;
        WalkResult result = walkFolders(r);
        EXPECT_EQ(result.examined, 1) << c.path.bytes();
        EXPECT_EQ(result.items.size(), c.items) << c.path.bytes();
        EXPECT_EQ(result.unreadableFolders.size(), c.unreadable) << c.path.bytes();
        // Only the photo case yields an item, so the expected kind can be fixed as image; the last
        // field is the root index set above.
        if (c.items == 1) {
            EXPECT_EQ(result.items[0], (CollectedItem{c.path, false, false, FileKind::image, 1}));
        }
    }
}

TEST(DirectoryWalk, UnreadableFolderIsReportedWithoutRetry) {
    TempTree t;
    t.dir("locked");
    t.file("locked/secret.txt");
    t.file("open.txt");
    // The ordinary user has to get through the root, so that the locked folder is the only
    // obstacle in the tree.
    ASSERT_EQ(::chmod(t.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(t.path("locked").c_str(), 0), 0);
    // Both halves matter: the locked folder must be reported, and its failure must not cost the
    // walk the sibling file.
    auto check = [&] {
        WalkResult result = walkFolders(request(t.root(), profile(true, false, false)));
        return relativePaths(t, result.items) == std::vector<std::string>{"open.txt"} &&
               result.unreadableFolders == std::vector<FilePath>{t.path("locked")};
    };
    // An empty result means the check couldn't run as another user; it says nothing about the
    // walk, so the test is skipped and not failed.
    const std::optional<bool> passed = testing::checkAsOrdinaryUser(check);
    if (!passed) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_TRUE(*passed);
}

TEST(DirectoryWalk, AFolderReadableButNotSearchableIsReportedUnreadable) {
    TempTree t;
    t.dir("listed");
    t.file("listed/inside.txt");
    t.file("open.txt");
    ASSERT_EQ(::chmod(t.root().c_str(), 0755), 0);
    // Read permission without search permission lets the names be listed but not the entries be
    // examined. Opening the folder therefore succeeds, and the failure shows only when its entries
    // are looked at.
    ASSERT_EQ(::chmod(t.path("listed").c_str(), 0444), 0);
    auto check = [&] {
        WalkResult result = walkFolders(request(t.root(), profile(true, false, false)));
        return result.unreadableFolders == std::vector<FilePath>{t.path("listed")};
    };
    const std::optional<bool> passed = testing::checkAsOrdinaryUser(check);
    ::chmod(t.path("listed").c_str(), 0755);
    if (!passed) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_TRUE(*passed);
}

// Counts listings per folder and fails them as a script says.
struct FaultScript {
    std::map<std::string, std::vector<int>> errors;  // per path: errno of the 1st, 2nd ... listing
    std::map<std::string, int> calls;
    int operator()(const FilePath& folder) {
        // The count goes up for each listing, failing or not, and n is its number from 0. With
        // {EIO, EIO} the listings 0 and 1 fail, and listing 2 finds the script used up and gets 0.
        int n = calls[folder.bytes()]++;
        auto it = errors.find(folder.bytes());
        if (it == errors.end() || n >= static_cast<int>(it->second.size())) return 0;
        return it->second[n];
    }
};

// A folder gets one first listing and at most three retries, and only for errors that may pass;
// one that stays unlisted is then reported once.
TEST(DirectoryWalk, RetriesTransientFailuresThreeTimes) {
    TempTree t;
    t.dir("flaky");
    t.file("flaky/f.txt");
    t.dir("broken");
    t.dir("denied");
    t.file("top.txt");
    // Shared, because the hook is stored in the request as a function object that may be copied:
    // each copy must count in the same script that the test reads afterwards.
    auto script = std::make_shared<FaultScript>();
    script->errors[t.path("flaky").bytes()] = {EIO, EIO};             // passes on the third listing
    script->errors[t.path("broken").bytes()] = {EIO, EIO, EIO, EIO};  // never passes
    script->errors[t.path("denied").bytes()] = {EACCES};              // permanent
    WalkRequest r = request(t.root(), profile(true, true, false));
    r.listingFault = [script](const FilePath& p) { return (*script)(p); };
    WalkResult result = walkFolders(r);

    // The folders that failed are still items, since it is their parent's listing that names them;
    // only what lies inside them is lost.
    EXPECT_EQ(relativePaths(t, result.items),
              (std::vector<std::string>{"broken", "denied", "flaky", "flaky/f.txt", "top.txt"}));
    std::set<FilePath> unreadable(result.unreadableFolders.begin(), result.unreadableFolders.end());
    EXPECT_EQ(unreadable, (std::set<FilePath>{t.path("broken"), t.path("denied")}));
    // Two failures and a success make 3 listings. The broken folder uses its first listing and all
    // three retries, which makes 4. A permission error isn't worth repeating, so the denied one
    // stays at 1.
    EXPECT_EQ(script->calls[t.path("flaky").bytes()], 3);
    EXPECT_EQ(script->calls[t.path("broken").bytes()], 4);
    EXPECT_EQ(script->calls[t.path("denied").bytes()], 1);
}

// Retries are counted for the walk as a whole and not afresh for each folder, so a deep tree of
// failing folders can't multiply them.
TEST(DirectoryWalk, AFailureFoundDuringARetryHasFewerRetriesLeft) {
    TempTree t;
    t.dir("parent");
    t.dir("parent/child");
    t.file("parent/child/x.txt");
    auto script = std::make_shared<FaultScript>();
    // The parent fails at first and in retry 1 and is listed in retry 2. The child is met only
    // then and fails; retry 3 is the last left and fails too. That makes 2 listings of the child,
    // where a folder met at the start would get 4.
    script->errors[t.path("parent").bytes()] = {EIO, EIO};
    script->errors[t.path("parent/child").bytes()] = {EIO, EIO, EIO, EIO};
    WalkRequest r = request(t.root(), profile(true, true, false));
    r.listingFault = [script](const FilePath& p) { return (*script)(p); };
    WalkResult result = walkFolders(r);
    EXPECT_EQ(script->calls[t.path("parent/child").bytes()], 2);
    EXPECT_EQ(result.unreadableFolders, (std::vector<FilePath>{t.path("parent/child")}));
    // The parent was listed by the root's enumeration and then again on each
    // retry; it is still collected once.
    EXPECT_EQ(relativePaths(t, result.items), (std::vector<std::string>{"parent", "parent/child"}));
}

TEST(DirectoryWalk, VanishedFoldersAndTheRootWithoutSubfolders) {
    TempTree t;
    t.dir("gone");
    t.file("keep.txt");
    FilePath gone = t.path("gone");
    WalkRequest r = request(t.root(), profile(true, true, false));
    // The error is a retryable one, but the folder is gone by the time of a retry. It must still
    // end up reported, not silently dropped.
    r.listingFault = [gone](const FilePath& p) {
        if (p != gone) return 0;
        ::rmdir(gone.c_str());  // vanishes while it is listed
        return EIO;
    };
    WalkResult result = walkFolders(r);
    EXPECT_EQ(result.unreadableFolders, (std::vector<FilePath>{gone}));

    // Without subfolders the root's own transient failure is retried.
    auto script = std::make_shared<FaultScript>();
    // One failure, then success: the root is listed twice and nothing is left to report.
    script->errors[t.root().bytes()] = {EAGAIN};
    WalkRequest flat = request(t.root(), profile(false, false, false));
    flat.listingFault = [script](const FilePath& p) { return (*script)(p); };
    WalkResult again = walkFolders(flat);
    EXPECT_EQ(relativePaths(t, again.items), (std::vector<std::string>{"keep.txt"}));
    EXPECT_TRUE(again.unreadableFolders.empty());
    EXPECT_EQ(script->calls[t.root().bytes()], 2);
}

// Errors about the path or its permissions would come back on a second try, so they are final. I/O
// errors, interruptions, stale handles and shortages of memory or descriptors may clear up, so
// they are worth a retry.
TEST(DirectoryWalk, ClassifiesErrors) {
    for (int e : {EPERM, ENOENT, EACCES, ENOTDIR, ELOOP, ENAMETOOLONG})
        EXPECT_FALSE(isRetryableError(e)) << e;
    for (int e : {EIO, EAGAIN, EINTR, ENOMEM, EMFILE, ENFILE, ESTALE, EBUSY})
        EXPECT_TRUE(isRetryableError(e)) << e;
}

// The token is cancelled before the walk starts, so the entry count alone decides whether the walk
// notices: 70 entries pass the check at 64.
TEST(DirectoryWalk, CancellationIsNoticedEvery64Entries) {
    TempTree t;
    for (int i = 0; i < 70; ++i) t.file("f" + std::to_string(i));
    CancellationSource source;
    source.cancel();
    WalkRequest r = request(t.root(), profile(true, false, false));
    r.cancellation = source.token();
    EXPECT_THROW(walkFolders(r), CancellationError);

    // 63 entries never reach a check.
    TempTree small;
    for (int i = 0; i < 63; ++i) small.file("f" + std::to_string(i));
    // Uses the same cancelled token and still gets a complete result. A walk that returns normally
    // is therefore no proof that its scan wasn't cancelled.
    WalkRequest s = request(small.root(), profile(true, false, false));
    s.cancellation = source.token();
    EXPECT_EQ(walkFolders(s).items.size(), 63u);
}

TEST(DirectoryWalk, ProgressCountsTheWholeScan) {
    TempTree t;
    t.file("a.txt");
    t.file("b.txt");
    // With an interval of zero no event is held back, so two files give two events.
    ProgressThrottle throttle{0.0, 0};
    std::vector<ScanProgress> events;
    WalkRequest r = request(t.root(), profile(true, false, false));
    r.throttle = &throttle;
    r.progress = [&](const ScanProgress& p) { events.push_back(p); };
    // Totals of the roots walked earlier: 10 examined, 5 matched, 1 unreadable. The two files here
    // raise them to 12 and 7, while the unreadable count stays at 1.
    r.before = WalkTotals{10, 5, 1};
    walkFolders(r);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].phase, ScanProgress::Phase::searching);
    EXPECT_EQ(events[1].examined, 12);
    EXPECT_EQ(events[1].matched, 7);
    EXPECT_EQ(events[1].unreadableFolders, 1);
    EXPECT_TRUE(events[1].currentPath.has_value());
    // The number of entries still to come isn't known during the search, so no remaining time is
    // given.
    EXPECT_FALSE(events[1].estimatedSecondsRemaining.has_value());

    // A long interval lets only the first event through.
    ProgressThrottle slow{3600.0, 0};
    events.clear();
    r.throttle = &slow;
    walkFolders(r);
    EXPECT_EQ(events.size(), 1u);
}

// The number of entries `find` lists below root (the root excluded).
int64_t findCount(const FilePath& root, const std::string& predicates) {
    // Entries are counted as lines, so no name below the root may contain a line break, and the
    // root's path must have no single quote.
    std::string command =
        "find '" + root.bytes() + "' -mindepth 1 " + predicates + " 2>/dev/null | wc -l";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    // No item count can be negative, so a command that fails to run or prints no number makes the
    // comparison fail.
    long long n = -1;
    if (std::fscanf(pipe, "%lld", &n) != 1) n = -1;
    ::pclose(pipe);
    return n;
}

// Compares the walk with an independent count of the same tree, so a mistake shared by the code
// and a handwritten list can't hide. The application folder goes as well, since the walk collects
// it even when folders are left out.
TEST(DirectoryWalk, CountsEqualFind) {
    TempTree t;
    buildFixture(t);
    // Remove the package so that find, which knows no packages, agrees.
    ::unlink(t.path("Thing.pkg/Contents/x.txt").c_str());
    ::rmdir(t.path("Thing.pkg/Contents").c_str());
    ::rmdir(t.path("Thing.pkg").c_str());
    ::unlink(t.path("Tool.app/bin").c_str());
    ::rmdir(t.path("Tool.app").c_str());
    struct Case {
        bool hidden, folders;
        std::string predicates;
    };
    // The counts for the remaining 13 entries are 13, 9 without the four folders, 8 without hidden
    // entries and their contents, and 6 without both. The explicit -print is needed: without it
    // find would also print the hidden names it prunes.
    for (Case c : {Case{true, true, ""}, Case{true, false, "-not -type d"},
                   Case{false, true, "-name '.*' -prune -o -print"},
                   Case{false, false, "-name '.*' -prune -o -not -type d -print"}}) {
        WalkResult result = walkFolders(request(t.root(), profile(true, c.folders, c.hidden)));
        EXPECT_EQ(static_cast<int64_t>(result.items.size()), findCount(t.root(), c.predicates))
            << c.predicates;
    }
}

// The bind mount makes a/mirror the same directory as a, under another path. Comparing paths can't
// reveal that; the identity of the directory can. A walk that entered it would add a/mirror/f.txt.
TEST(DirectoryWalk, ABindMountCycleIsNotFollowed) {
    TempTree t;
    t.dir("a");
    t.file("a/f.txt");
    t.dir("a/mirror");
    // A private mount namespace keeps the bind mount to this process.
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    // Without a private / (in a chroot / is no mount point) the bind mount
    // could reach the parent namespace: skipped there rather than risked.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "cannot make / private (no mount point in a chroot): "
                     << std::strerror(errno);
    if (::mount(t.path("a").c_str(), t.path("a/mirror").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind mount: " << std::strerror(errno);
    WalkResult result = walkFolders(request(t.root(), profile(true, true, false)));
    ::umount(t.path("a/mirror").c_str());
    // The mirror is listed (it is an entry of a) but not entered.
    EXPECT_EQ(relativePaths(t, result.items),
              (std::vector<std::string>{"a", "a/f.txt", "a/mirror"}));
}

}  // namespace
}  // namespace kel
