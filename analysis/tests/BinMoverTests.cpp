// The Bin mover over real files, with a trasher that records its calls or
// the freedesktop.org Trash inside the test folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/bin/BinMover.h"
#include "analysis/bin/FreedesktopTrash.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;
using Member = DuplicateGroup::Member;

// A file that can't be opened reads as an empty string, so a missing file fails a comparison with
// expected text instead of throwing.
std::string readAll(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat looks at the name itself: a symbolic link counts as existing even when its target is gone.
bool exists(const FilePath& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

Member member(int64_t id, const FilePath& path) {
    return {id, path, std::nullopt};
}

// Builds a group as a scan would have recorded it. The size is taken as given, not measured, so a
// test can let it differ from the file. The digest is plain text that matches no contents, so a
// mover that compared against it would move nothing. Ids for the removals start at 100, clear of
// the keeper's 1.
KeepPlan::Group planGroup(int64_t number, int64_t size, const FilePath& keep,
                          const std::vector<FilePath>& remove) {
    KeepPlan::Group g{number, "recorded digest is not used", size, member(1, keep), {}};
    int64_t id = 100;
    for (const FilePath& p : remove) g.remove.push_back(member(id++, p));
    return g;
}

// A trasher that renames into a folder of the tree and remembers its calls.
struct RecordingTrasher {
    // Leaves `bin` at its default, for a test that expects no call at all.
    RecordingTrasher() = default;
    explicit RecordingTrasher(FilePath folder) : bin(std::move(folder)) {}

    FilePath bin;
    // operator() hands out a copy of this struct, so the list is held by pointer: the copy inside
    // the mover and the test's own object then see the same calls.
    std::shared_ptr<std::vector<FilePath>> calls = std::make_shared<std::vector<FilePath>>();
    // Copied into the callable along with the rest, so it must be set before operator() is called;
    // a later change doesn't reach the mover.
    std::optional<FilePath> failOn;

    BinMover::Trasher operator()() const {
        return [*this](const FilePath& path) -> std::optional<FilePath> {
            // Recorded before the failure check, so a refused call also uses up a number: when the
            // second of three calls throws, the files land in bin/1 and bin/3.
            calls->push_back(path);
            if (failOn && path == *failOn) throw std::runtime_error("The disk said no.");
            // The running number as name keeps files with equal names from replacing each other in
            // the bin.
            FilePath target = bin.appending(std::to_string(calls->size()));
            if (::rename(path.c_str(), target.c_str()) != 0) throw std::runtime_error("rename");
            return target;
        };
    }
};

// Flattens the skipped entries to path and reason in their order, so comparing the result also
// checks the order in which files were passed over.
std::vector<std::pair<std::string, std::string>> skippedOf(const BinResult& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& s : r.skipped) out.emplace_back(s.path.bytes(), s.reason);
    return out;
}

TEST(BinMoverTest, EmptyPlanTouchesNothing) {
    RecordingTrasher trasher;
    BinResult r = BinMover(trasher()).execute(KeepPlan());
    EXPECT_EQ(r, BinResult());
    EXPECT_TRUE(trasher.calls->empty());
}

// Group 7 lists its own keeper for removal, while group 1 alone would be fine. That the trasher
// isn't called even for group 1 shows that the whole plan is checked before the first move.
TEST(BinMoverTest, UnsafePlanMovesNothing) {
    TempTree tree;
    FilePath keep = tree.file("keep", "same");
    FilePath other = tree.file("other", "same");
    KeepPlan plan;
    plan.groups = {planGroup(1, 4, keep, {other}), planGroup(7, 4, keep, {keep})};
    RecordingTrasher trasher{tree.dir("bin")};
    EXPECT_THROW(BinMover(trasher()).execute(plan), BinError);
    EXPECT_TRUE(trasher.calls->empty());
    EXPECT_TRUE(exists(other));
}

// One group holds a true copy next to the ways a listed path can stop being one: edited, deleted,
// or another name for the keeper itself. Just the true copy may go.
TEST(BinMoverTest, OnlyCurrentIdenticalOtherFilesMove) {
    TempTree tree;
    tree.dir("d");
    FilePath keep = tree.file("d/keep", "contents");
    FilePath copy = tree.file("copy", "contents");
    FilePath edited = tree.file("edited", "contents");
    FilePath deleted = tree.file("deleted", "contents");
    FilePath link = tree.symlink(keep.bytes(), "link");
    // Two other spellings of the keeper's path. They differ from it as text, so comparing paths
    // byte by byte would take them for separate files.
    FilePath dotted(tree.root().bytes() + "/d/./keep");
    FilePath parent(tree.root().bytes() + "/d/../d/keep");
    FilePath hard = tree.path("hard");
    // A hard link has a path of its own but shares the keeper's inode, so it takes the file's
    // identity to recognise it.
    ASSERT_EQ(::link(keep.c_str(), hard.c_str()), 0);
    // Same length as before, 8 bytes, so the size gives nothing away and the contents have to be
    // compared.
    std::ofstream(edited.bytes(), std::ios::trunc) << "CONTENTS";
    ::unlink(deleted.c_str());

    KeepPlan plan;
    plan.groups = {planGroup(1, 8, keep, {copy, edited, deleted, link, dotted, parent, hard})};
    RecordingTrasher trasher{tree.dir("bin")};
    BinResult r = BinMover(trasher()).execute(plan);
    ASSERT_EQ(r.moved.size(), 1u);
    EXPECT_EQ(r.moved[0].path, copy);
    // The first and sole call to the trasher, hence the name 1; the skipped files never reached
    // it.
    EXPECT_EQ(r.moved[0].binPath, tree.path("bin/1"));
    EXPECT_EQ(r.bytesFreed, 8);
    EXPECT_TRUE(r.failed.empty());
    const std::string same = "same file as the copy to keep";
    std::vector<std::pair<std::string, std::string>> expected{
        {edited.bytes(), "changed since the scan, no longer identical"},
        {deleted.bytes(), "missing or unreadable"},
        {link.bytes(), same},
        {dotted.bytes(), same},
        {parent.bytes(), same},
        {hard.bytes(), same},
    };
    // The skips come in the order of the plan's list, with the moved copy left out.
    EXPECT_EQ(skippedOf(r), expected);
    EXPECT_TRUE(exists(keep));
    EXPECT_TRUE(exists(edited));
    EXPECT_TRUE(exists(hard));
    EXPECT_FALSE(exists(copy));
}

// Two names of one copy both go, and free the copy's size once.
TEST(BinMoverTest, HardLinksToOneMovedCopyFreeItOnce) {
    // Both names lead to one inode, so moving the two frees 8 bytes, not 16.
    TempTree tree;
    FilePath keep = tree.file("keep", "contents");
    FilePath copy = tree.file("copy", "contents");
    FilePath link = tree.path("copy-link");
    ASSERT_EQ(::link(copy.c_str(), link.c_str()), 0);
    KeepPlan plan;
    plan.groups = {planGroup(1, 8, keep, {copy, link})};
    RecordingTrasher trasher{tree.dir("bin")};
    BinResult r = BinMover(trasher()).execute(plan);
    EXPECT_EQ(r.moved.size(), 2u);
    EXPECT_EQ(r.bytesFreed, 8);
}

// Three groups in a row: a keeper that is gone, one that is a pipe, and a sound one. The first two
// lose their group, and the third must still be carried out.
TEST(BinMoverTest, UnreadableKeeperSkipsItsGroupOnly) {
    TempTree tree;
    FilePath gone = tree.file("gone", "abc");
    FilePath a = tree.file("a", "abc");
    FilePath pipeKeeper = tree.path("pipe");
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a mover that
    // simply opened its keeper would hang this test.
    ASSERT_EQ(::mkfifo(pipeKeeper.c_str(), 0644), 0);
    FilePath b = tree.file("b", "abc");
    FilePath k = tree.file("k", "xyz");
    FilePath c = tree.file("c", "xyz");
    ::unlink(gone.c_str());
    KeepPlan plan;
    plan.groups = {planGroup(1, 3, gone, {a}), planGroup(2, 3, pipeKeeper, {b}),
                   planGroup(3, 3, k, {c})};
    RecordingTrasher trasher{tree.dir("bin")};
    BinResult r = BinMover(trasher()).execute(plan);
    std::vector<std::pair<std::string, std::string>> expected{
        {a.bytes(), "the copy to keep (" + gone.text() + ") cannot be read"},
        {b.bytes(), "the copy to keep (" + pipeKeeper.text() + ") cannot be read"},
    };
    EXPECT_EQ(skippedOf(r), expected);
    ASSERT_EQ(r.moved.size(), 1u);
    EXPECT_EQ(r.moved[0].path, c);
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(exists(b));
}

// Both files change in the same way after the scan. They are compared with each other as they are
// now, not with what was recorded, so the copy still counts as identical although it has 4 bytes
// and the plan says 3.
TEST(BinMoverTest, KeeperEditedLikeTheCandidateStillMoves) {
    TempTree tree;
    FilePath keep = tree.file("keep", "old");
    FilePath copy = tree.file("copy", "old");
    // The temporary stream closes at the end of the statement, so the new contents are on disk
    // before the mover runs.
    std::ofstream(keep.bytes(), std::ios::trunc) << "new!";
    std::ofstream(copy.bytes(), std::ios::trunc) << "new!";
    KeepPlan plan;
    plan.groups = {planGroup(1, 3, keep, {copy})};
    RecordingTrasher trasher{tree.dir("bin")};
    BinResult r = BinMover(trasher()).execute(plan);
    ASSERT_EQ(r.moved.size(), 1u);
    EXPECT_EQ(r.bytesFreed, 3);  // the recorded size
}

// An exception from the trasher becomes a failed entry with the exception's text as its reason,
// and the rest of the group goes on.
TEST(BinMoverTest, AFailingTrasherLeavesThatFileAndGoesOn) {
    TempTree tree;
    FilePath keep = tree.file("keep", "z");
    FilePath one = tree.file("one", "z");
    FilePath two = tree.file("two", "z");
    FilePath three = tree.file("three", "z");
    KeepPlan plan;
    plan.groups = {planGroup(1, 1, keep, {one, two, three})};
    RecordingTrasher trasher{tree.dir("bin")};
    // Must come before trasher() below, which copies this value into the callable.
    trasher.failOn = two;
    BinResult r = BinMover(trasher()).execute(plan);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].path, two);
    EXPECT_EQ(r.failed[0].reason, "The disk said no.");
    ASSERT_EQ(r.moved.size(), 2u);
    EXPECT_EQ(r.moved[0].path, one);
    EXPECT_EQ(r.moved[1].path, three);
    // One byte each for the first and third file; the failed one adds nothing.
    EXPECT_EQ(r.bytesFreed, 2);
    EXPECT_TRUE(exists(two));
}

// The keeper has to be checked again before each removal, not once per group: here it changes
// between the first move and the second.
TEST(BinMoverTest, AKeeperReplacedDuringTheGroupStopsTheRest) {
    TempTree tree;
    FilePath keep = tree.file("keep", "same");
    FilePath one = tree.file("one", "same");
    FilePath two = tree.file("two", "same");
    FilePath bin = tree.dir("bin");
    // Moving the first copy also replaces the kept file by another file
    // with the same contents: it is no longer the file that was hashed.
    BinMover mover([&](const FilePath& path) -> std::optional<FilePath> {
        FilePath target = bin.appending(std::string(path.lastComponent()));
        if (::rename(path.c_str(), target.c_str()) != 0) throw std::runtime_error("rename");
        // Made while the old keeper still exists, so it gets an inode of its own. With equal
        // contents, the file's identity is what gives the exchange away.
        FilePath fresh = tree.file("fresh", "same");
        if (::rename(fresh.c_str(), keep.c_str()) != 0) throw std::runtime_error("rename");
        return target;
    });
    KeepPlan plan;
    plan.groups = {planGroup(1, 4, keep, {one, two})};
    BinResult r = mover.execute(plan);
    ASSERT_EQ(r.moved.size(), 1u);
    EXPECT_EQ(r.moved[0].path, one);
    std::vector<std::pair<std::string, std::string>> expected{
        {two.bytes(), "the copy to keep (" + keep.text() + ") cannot be read"}};
    EXPECT_EQ(skippedOf(r), expected);
    EXPECT_TRUE(exists(two));
}

// Cancelling takes effect between moves: the one under way is finished and reported, and the next
// group isn't begun.
TEST(BinMoverTest, ACancelledCallReturnsWhatItMovedSoFar) {
    TempTree tree;
    FilePath keep = tree.file("keep", "z");
    FilePath one = tree.file("one", "z");
    FilePath two = tree.file("two", "z");
    FilePath bin = tree.dir("bin");
    KeepPlan plan;
    plan.groups = {planGroup(1, 1, keep, {one}), planGroup(2, 1, keep, {two})};
    CancellationSource source;
    // Ctrl-C arrives during the first move.
    BinMover mover([&](const FilePath& path) -> std::optional<FilePath> {
        // Set before the rename, so the move completes with the token already cancelled and must
        // still appear in the result.
        source.cancel();
        FilePath target = bin.appending(std::string(path.lastComponent()));
        if (::rename(path.c_str(), target.c_str()) != 0) throw std::runtime_error("rename");
        return target;
    });
    BinResult r = mover.execute(plan, source.token());
    EXPECT_TRUE(r.cancelled);
    ASSERT_EQ(r.moved.size(), 1u);
    EXPECT_EQ(r.moved[0].path, one);
    EXPECT_TRUE(exists(two));
    // The cancelled flag has to survive the round trip through JSON as well.
    EXPECT_EQ(BinResult::fromJson(r.toJson()), r);

    // Cancelled before it starts: nothing moved, and it says so.
    RecordingTrasher trasher{bin};
    // The same source is used again, so its token is cancelled from the start. The item carries no
    // expected size or date, which leaves the cancellation as the reason it stays.
    r = BinMover(trasher()).moveItems({{two, {}, {}}}, source.token());
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.moved.empty());
    EXPECT_TRUE(exists(two));
}

// The listed path stays the same text but leads elsewhere once its folder is a link. The file
// found there has equal contents, so comparing contents would let it go; confinement to the root
// has to stop it.
TEST(BinMoverTest, AFolderReplacedByALinkNeverLeadsOutOfTheListsFolders) {
    TempTree tree;
    FilePath root = tree.dir("root");
    tree.dir("root/sub");
    tree.dir("elsewhere");
    FilePath keep = tree.file("root/keep", "same");
    FilePath inside = tree.file("root/sub/copy", "same");
    // Elsewhere, a file with the same contents under the same relative path.
    FilePath victim = tree.file("elsewhere/copy", "same");
    FilePath bin = tree.dir("bin");
    KeepPlan plan;
    plan.groups = {planGroup(1, 4, keep, {inside})};
    // After the scan, root/sub becomes a link to the other folder.
    ASSERT_EQ(::unlink(inside.c_str()), 0);
    // rmdir takes only an empty folder, so the copy was unlinked first; the link then takes over
    // the folder's name.
    ASSERT_EQ(::rmdir(inside.parent().c_str()), 0);
    ASSERT_EQ(::symlink(victim.parent().c_str(), inside.parent().c_str()), 0);

    RecordingTrasher trasher{bin};
    BinResult r = BinMover(trasher()).confinedTo({root}).execute(plan);
    EXPECT_TRUE(r.moved.empty());
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].path, inside);
    EXPECT_TRUE(exists(victim));
    EXPECT_TRUE(trasher.calls->empty());
    // Without expected size or date there is nothing else to fail on, so this shows that
    // confinement also holds for moveItems.
    r = BinMover(trasher()).confinedTo({root}).moveItems({{inside, {}, {}}});
    EXPECT_TRUE(r.moved.empty());
    EXPECT_TRUE(exists(victim));

    // A real folder in its place moves as before.
    ASSERT_EQ(::unlink(inside.parent().c_str()), 0);
    // The plan holds just paths, so it can be carried out again once a real folder and an equal
    // file are back under the same names.
    tree.dir("root/sub");
    tree.file("root/sub/copy", "same");
    r = BinMover(trasher()).confinedTo({root}).execute(plan);
    EXPECT_EQ(r.moved.size(), 1u);
}

// Runs moveItems over items with and without expectations. The date may be off by half a second
// but not by a whole one, in either direction; the size must match exactly.
TEST(BinMoverTest, MoveItemsChecksSizeAndDate) {
    TempTree tree;
    FilePath file = tree.file("file", "12345");
    struct stat st;
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    // Built from seconds and nanoseconds as a double, so the expected date keeps its fraction;
    // whole seconds alone could use up most of the tolerance.
    const TimePoint modified =
        TimePoint::fromUnixSeconds(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
    FilePath folder = tree.dir("folder");
    struct Case {
        BinMover::Item item;
        std::optional<std::string> skipped;  // nothing: moved
    };
    // The order matters: the cases that are refused leave `file` in place for the next, and the
    // last one moves it away.
    const Case cases[] = {
        {{tree.path("missing"), {}, {}}, "missing"},
        {{folder, {}, {}}, "folders are never moved by this API"},
        {{folder, 4096, modified}, "folders are never moved by this API"},
        {{file, 6, {}}, "size changed since the plan"},
        {{file, 5, modified.advanced(1.0)}, "modified since the plan"},
        {{file, 5, modified.advanced(-1.0)}, "modified since the plan"},
        {{file, 5, modified.advanced(0.5)}, std::nullopt},
    };
    for (const Case& c : cases) {
        RecordingTrasher trasher{tree.dir("bin")};
        BinResult r = BinMover(trasher()).moveItems({c.item});
        if (c.skipped) {
            ASSERT_EQ(r.skipped.size(), 1u) << *c.skipped;
            EXPECT_EQ(r.skipped[0].reason, *c.skipped);
            EXPECT_TRUE(r.moved.empty());
        } else {
            ASSERT_EQ(r.moved.size(), 1u);
            // The five bytes of "12345".
            EXPECT_EQ(r.bytesFreed, 5);
        }
    }
    // Neither expectation: moved whenever its attributes can be read.
    FilePath plain = tree.file("plain", "abc");
    // A second bin, because a new trasher counts from 1 again and its rename would replace the
    // file already moved to bin/1.
    RecordingTrasher trasher{tree.dir("bin2")};
    BinResult r = BinMover(trasher()).moveItems({{plain, {}, {}}});
    ASSERT_EQ(r.moved.size(), 1u);
    // No size was expected, so the 3 bytes come from the file itself.
    EXPECT_EQ(r.bytesFreed, 3);
}

// Pins the written form, key order included: an absent bin path is left out rather than written as
// null, and `cancelled` doesn't appear when it is false.
TEST(BinMoverTest, ResultAndItemJson) {
    BinResult r;
    r.moved = {{FilePath("/a"), FilePath("/t/files/a")}, {FilePath("/b"), std::nullopt}};
    r.skipped = {{FilePath("/c"), "missing"}};
    r.failed = {{FilePath("/d"), "no"}};
    r.bytesFreed = 12;
    EXPECT_EQ(
        r.toJson().dump(),
        R"({"moved":[{"path":"/a","binPath":"/t/files/a"},{"path":"/b"}],)"
        R"("skipped":[{"path":"/c","reason":"missing"}],"failed":[{"path":"/d","reason":"no"}],)"
        R"("bytesFreed":12})");
    EXPECT_EQ(BinResult::fromJson(r.toJson()), r);
    // bytesFreed is required on reading; leaving it out is an error, not a zero.
    EXPECT_THROW(BinResult::fromJson(parseJson(R"({"moved":[],"skipped":[],"failed":[]})")),
                 DecodingError);
    BinMover::Item item{FilePath("/x"), 3, TimePoint::fromReferenceSeconds(2)};
    EXPECT_EQ(item.toJson().dump(), R"({"path":"/x","expectedSize":3,"expectedModified":2.0})");
    EXPECT_EQ(BinMover::Item::fromJson(item.toJson()), item);
    // For an item just the path is required; an absent size or date reads as no expectation.
    EXPECT_EQ(BinMover::Item::fromJson(parseJson(R"({"path":"/y"})")),
              (BinMover::Item{FilePath("/y"), std::nullopt, std::nullopt}));
}

// Both copies are called a.jpg, so the second must get a free name, a.2.jpg, for the file and its
// info entry alike.
TEST(BinMoverTest, IntoTheFreedesktopTrash) {
    TempTree tree;
    tree.dir("one");
    tree.dir("two");
    tree.dir("keep");
    FilePath keep = tree.file("keep/a.jpg", "picture");
    FilePath first = tree.file("one/a.jpg", "picture");
    FilePath second = tree.file("two/a.jpg", "picture");
    FreedesktopTrash trash(tree.path("data/Trash"), ::getuid());
    BinMover mover(
        [trash](const FilePath& p) -> std::optional<FilePath> { return trash.trash(p); });
    KeepPlan plan;
    plan.groups = {planGroup(1, 7, keep, {first, second})};
    BinResult r = mover.execute(plan);
    ASSERT_EQ(r.moved.size(), 2u);
    EXPECT_EQ(r.moved[0].binPath, tree.path("data/Trash/files/a.jpg"));
    EXPECT_EQ(r.moved[1].binPath, tree.path("data/Trash/files/a.2.jpg"));
    EXPECT_EQ(readAll(tree.path("data/Trash/files/a.2.jpg")), "picture");
    const std::string info = readAll(tree.path("data/Trash/info/a.2.jpg.trashinfo"));
    // rfind with position 0 matches only at the start, so this tests a prefix. The deletion date
    // changes from run to run and is left unchecked.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + FreedesktopTrash::percentEncoded(second.bytes()) +
                             "\nDeletionDate=",
                         0),
              0u)
        << info;
    EXPECT_TRUE(exists(keep));
}

// Listed items move only as the list recorded them, each reached from its
// own scan root; the others stay with the sentence that says why.
TEST(BinMoverScannedTest, ListedItemsMoveOnlyAsRecorded) {
    TempTree tree;
    const FilePath root = tree.dir("gbin");
    tree.dir("gbin/sub");
    tree.dir("elsewhere");
    auto statOf = [](const FilePath& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st;
    };
    // Records an item as a scan would, so it has to be called before the files are changed below.
    // Folders get an inode but no size.
    auto listed = [&](const FilePath& p, bool folder = false) {
        const struct stat st = statOf(p);
        ScannedItem item{p, root, folder, uint64_t(st.st_ino), std::nullopt};
        if (!folder) item.size = int64_t(st.st_size);
        return item;
    };
    const FilePath target = tree.file("gbin/sub/target.txt", "13 bytes here");
    const FilePath plain = tree.file("gbin/plain.txt", "plain");
    const FilePath grown = tree.file("gbin/grown.txt", "abc");
    const FilePath swapped = tree.file("gbin/swapped.txt", "same");
    const FilePath nowFolder = tree.file("gbin/now-folder", "x");
    const FilePath gone = tree.file("gbin/gone.txt", "x");
    const FilePath folder = tree.dir("gbin/folder");
    tree.file("gbin/folder/inside.txt", "in");
    std::vector<ScannedItem> items = {listed(target),      listed(plain),     listed(grown),
                                      listed(swapped),     listed(nowFolder), listed(gone),
                                      listed(folder, true)};
    // Lies outside the root it names and carries no inode or size, so the refusal has to come from
    // its path.
    items.push_back({tree.path("elsewhere/x"), root, false, std::nullopt, std::nullopt});

    // After the scan: sub becomes a link to a folder with its own
    // target.txt, and the other files change in the ways that count.
    const FilePath victim = tree.file("elsewhere/target.txt", "thirty-four bytes of someone else");
    tree.file("elsewhere/x", "x");
    // Clears the name gbin/sub for the link. From then on the listed target.txt leads to the
    // victim's file of the same name.
    testing::removeTree(target.parent().bytes());
    tree.symlink(victim.parent().bytes(), "gbin/sub");
    { std::ofstream(grown.bytes(), std::ios::app) << "def"; }
    // A new file in its place (made first, so it can't reuse the inode).
    ASSERT_EQ(::rename(tree.file("gbin/swapped.new", "same").c_str(), swapped.c_str()), 0);
    ::unlink(nowFolder.c_str());
    tree.dir("gbin/now-folder");
    ::unlink(gone.c_str());

    const FilePath bin = tree.dir("bin");
    // Shared with the mover's copy of the callable, so the test can read the count afterwards.
    auto calls = std::make_shared<int>(0);
    // This form of trasher gets an open folder and a name in it. Renaming relative to that
    // descriptor doesn't walk the path again, so a folder exchanged in the meantime can't redirect
    // the move.
    BinMover mover([bin, calls](int folderFd, const std::string& name,
                                const FilePath&) -> std::optional<FilePath> {
        const FilePath into = bin.appending(std::to_string(++*calls));
        if (::renameat(folderFd, name.c_str(), AT_FDCWD, into.c_str()) != 0)
            throw std::runtime_error("rename");
        return into;
    });
    const BinResult r = mover.moveScanned(items);
    ASSERT_EQ(r.moved.size(), 2u);
    EXPECT_EQ(r.moved[0].path, plain);
    EXPECT_EQ(r.moved[1].path, folder);
    // The bytes of "plain" alone: the folder was listed without a size and adds nothing, although
    // it holds a file.
    EXPECT_EQ(r.bytesFreed, 5);
    const std::string changed = "Changed since the scan: ";
    // Each reason names the first thing found wrong. Appending keeps grown.txt the same file, so
    // its size tells (3 bytes became 6); swapped.txt keeps its 4 bytes, so its inode tells.
    EXPECT_EQ(
        skippedOf(r),
        (std::vector<std::pair<std::string, std::string>>{
            {target.bytes(), changed + "a folder on its path is a symbolic link or no folder now."},
            {grown.bytes(), changed + "its size changed."},
            {swapped.bytes(), changed + "it is another file now."},
            {nowFolder.bytes(), changed + "it is a folder now."},
            {gone.bytes(), "It is no longer there."},
            {tree.path("elsewhere/x").bytes(), "It lies outside the folder its list scanned."}}));
    EXPECT_EQ(readAll(victim), "thirty-four bytes of someone else");
    EXPECT_TRUE(exists(tree.path("elsewhere/x")));
    // One call for each moved item: those refused were turned away before the trasher was asked.
    EXPECT_EQ(*calls, 2);
}

}  // namespace
}  // namespace kel
