/*
 * Checks which folders are offered for a new scan, first through the plain recentFolders function
 * with scripted normalising and existence checks, then through a whole model with real folders on
 * disk. The model tests remember bookmarks, ask for the recent folders and pump the event loop
 * until the answer comes. They also cover a folder that blocks the search, and the scan of an
 * offered folder, which may need the user's grant first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "app/model/RecentFolders.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"

namespace kel {
namespace {

using namespace kel::testing;

KelvaneInfo listOf(int64_t id, double created, std::vector<std::string> roots) {
    KelvaneInfo info;
    info.id = ListID(id);
    info.created = TimePoint::fromReferenceSeconds(created);
    for (const std::string& root : roots) info.roots.push_back(FilePath(root));
    return info;
}

std::vector<std::string> texts(const std::vector<FilePath>& paths) {
    std::vector<std::string> out;
    for (const FilePath& p : paths) out.push_back(p.bytes());
    return out;
}

TEST(RecentFolders, OrderDedupExistenceAndLimit) {
    // Normalising strips a trailing "/" and follows one scripted link.
    const PathNormalizer normalize = [](const FilePath& p) {
        std::string bytes = p.bytes();
        if (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
        if (bytes == "/link/photos") bytes = "/home/u/Photos";
        return FilePath(bytes);
    };
    // Each odd path fails one condition: "/unmarked" exists but has no bookmark, while "/gone" has
    // a bookmark but does not exist.
    const std::set<std::string> present = {"/home/u/Photos", "/home/u/Music", "/srv/a",
                                           "/srv/b",         "/srv/c",        "/srv/d",
                                           "/unmarked",      "/home/u/Docs"};
    const PathExists exists = [&](const FilePath& p) { return present.count(p.bytes()) > 0; };

    RecentFolderSources sources;
    sources.lists = {
        listOf(1, 100, {"/home/u/Music"}),
        listOf(2, 300, {"/home/u/Photos/", "/unmarked"}),  // newest; an unbookmarked root
        listOf(3, 200, {"/link/photos", "/gone"}),         // the same folder again; a moved one
        listOf(4, 200, {"/home/u/Docs"}),                  // same date as 3: kept after it
    };
    // "/home/u/Docs/" matches the list's root only once its slash is stripped. The "/srv" folders
    // are in no list and stand out of alphabetical order, to show that the bookmarks' own order is
    // kept for them.
    sources.bookmarkedPaths = {FilePath("/gone"),         FilePath("/home/u/Docs/"),
                               FilePath("/home/u/Music"), FilePath("/home/u/Photos"),
                               FilePath("/srv/c"),        FilePath("/srv/a"),
                               FilePath("/srv/b"),        FilePath("/srv/d")};

    struct Row {
        size_t limit;
        std::vector<std::string> expected;
    };
    // The lists are walked newest first. List 2 gives Photos, list 3 adds nothing because its link
    // leads to Photos again and "/gone" is absent, then list 4 gives Docs and list 1 Music. The
    // bookmarks in no list follow as c, a, b, d. That makes seven folders, so a limit of 20
    // returns them all and a limit of 6 stops at "/srv/b".
    const Row rows[] = {
        {0, {}},
        {1, {"/home/u/Photos"}},
        {3, {"/home/u/Photos", "/home/u/Docs", "/home/u/Music"}},
        {6, {"/home/u/Photos", "/home/u/Docs", "/home/u/Music", "/srv/c", "/srv/a", "/srv/b"}},
        {20,
         {"/home/u/Photos", "/home/u/Docs", "/home/u/Music", "/srv/c", "/srv/a", "/srv/b",
          "/srv/d"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(texts(recentFolders(sources, row.limit, normalize, exists)), row.expected)
            << row.limit;

    // Nothing bookmarked: nothing offered, whatever the lists hold.
    sources.bookmarkedPaths.clear();
    EXPECT_TRUE(recentFolders(sources, 6, normalize, exists).empty());
}

// A model whose access panel is played by the test: the path asked for goes into asked, and answer
// is handed back within the same call, where an empty one means the user cancelled. The model is
// declared last so that it is destroyed before the members its services use.
struct RecentModelFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    std::vector<std::string> asked;
    std::optional<FilePath> answer;
    std::unique_ptr<AppModel> model;

    AppModel& make() {
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        s.scans.eventSource = ScriptedScan{}.source();
        s.scans.askForScanAccess = [this](const FilePath& at,
                                          std::function<void(std::optional<FilePath>)> done) {
            asked.push_back(at.bytes());
            done(answer);
        };
        model = readyModel(std::move(s));
        return *model;
    }
    FilePath makeFolder(const std::string& name) {
        FilePath path = folder.file(name);
        ::mkdir(path.c_str(), 0755);
        return path;
    }
    std::vector<FilePath> recent(size_t limit) {
        std::optional<std::vector<FilePath>> got;
        // Declared after got, so it is destroyed first: an answer that came after a timeout would
        // find no receiver instead of writing to a dead variable.
        QObject receiver;
        model->recentFolders(limit, &receiver, [&](std::vector<FilePath> f) { got = f; });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }));
        return got.value_or(std::vector<FilePath>{});
    }
    bool waitIdle() {
        return pumpUntil([this] { return !model->activeScan() && !model->runningScan(); });
    }
};

TEST(RecentFolders, ModelReadsBookmarksOffTheMainThreadAndSkipsMovedFolders) {
    RecentModelFixture f;
    AppModel& model = f.make();
    const FilePath a = f.makeFolder("Alpha"), b = f.makeFolder("Beta");
    model.folderAccess().remember({a, b});
    EXPECT_EQ(texts(f.recent(6)),
              texts({FolderAccess::normalizedPath(a), FolderAccess::normalizedPath(b)}));
    // Alpha's bookmark is still remembered, but nothing exists at its path any more, so only Beta
    // is left.
    ASSERT_EQ(std::rename(a.c_str(), f.folder.file("Moved").c_str()), 0);
    EXPECT_EQ(texts(f.recent(6)), texts({FolderAccess::normalizedPath(b)}));

    // A receiver gone before the answer: nothing runs.
    bool ran = false;
    {
        // Destroyed at the end of the block, before the loop is pumped, so the answer has nobody
        // to go to.
        QObject receiver;
        model.recentFolders(6, &receiver, [&](std::vector<FilePath>) { ran = true; });
    }
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran);
}

// A bookmarked folder on a mount that never answers: the search waits for
// it, on a thread of its own. The model's pool (one thread here, two on a
// small machine) stays free, a second request starts no second search, and
// both are answered once the folder answers.
TEST(RecentFolders, AFolderThatNeverAnswersHoldsNoThreadOfThePool) {
    RecentModelFixture f;
    auto gate = std::make_shared<Gate>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    AppServices s = f.fakes.make(f.folder.file("Library.sqlite"));
    // Blocks the search inside its first call until the gate opens. The gate and the counter are
    // captured as shared pointers because the search's thread may still be using them if a failed
    // assertion ends the test early.
    s.normalizePath = [gate, calls](const FilePath& path) {
        ++*calls;
        gate->reached = true;
        std::unique_lock held(gate->lock);
        gate->changed.wait(held, [&] { return gate->open; });
        return path;
    };
    f.model = readyModel(std::move(s));
    AppModel& model = *f.model;
    // With a single thread, a search run in this pool would keep the small job started below from
    // ever running.
    model.jobs().setMaxThreadCount(1);
    const FilePath a = f.makeFolder("Alpha");
    model.folderAccess().remember({a});

    QObject first, second;
    std::optional<std::vector<FilePath>> one, two;
    model.recentFolders(6, &first, [&](std::vector<FilePath> got) { one = got; });
    // Waits until the search is inside the blocked call, so that the second request surely comes
    // while the first is under way.
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    // The limits differ, 1 here and 6 above, yet one search serves both requests.
    model.recentFolders(1, &second, [&](std::vector<FilePath> got) { two = got; });

    std::atomic<bool> ran{false};
    model.jobs().start([&ran] { ran = true; });
    EXPECT_TRUE(pumpUntil([&] { return ran.load(); }));
    // A second search would have called the normaliser again.
    EXPECT_EQ(calls->load(), 1);
    EXPECT_FALSE(one || two);

    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return one && two; }));
    EXPECT_EQ(texts(*one), texts({a}));
    EXPECT_EQ(texts(*two), texts({a}));
}

TEST(RecentFolders, ScanRecentFolderUsesOnlyItsOwnBookmark) {
    RecentModelFixture f;
    AppModel& model = f.make();
    const FilePath parent = f.makeFolder("Parent");
    const FilePath child = f.makeFolder("Parent/Child");
    const FilePath own = f.makeFolder("Own");
    model.folderAccess().remember({parent, own});

    // Its own bookmark: scanned at once.
    model.scanRecentFolder(own);
    EXPECT_TRUE(f.asked.empty());
    ASSERT_TRUE(f.waitIdle());
    ASSERT_FALSE(model.lists().empty());
    EXPECT_EQ(FolderAccess::normalizedPath(model.lists().front().roots.at(0)),
              FolderAccess::normalizedPath(own));

    // Only a bookmark above it: the user is asked; a cancel scans nothing.
    const size_t before = model.lists().size();
    // The parent's bookmark covers this folder, but it must not be used silently. The answer is
    // still empty, which counts as a cancel.
    model.scanRecentFolder(child);
    // The panel is asked and answers within the call, so this can be checked without pumping.
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0], child.bytes());
    EXPECT_FALSE(model.activeScan());
    EXPECT_EQ(model.lists().size(), before);

    // The user grants it: that item is scanned.
    f.answer = child;
    model.scanRecentFolder(child);
    ASSERT_TRUE(f.waitIdle());
    // Exactly one more than before: the cancelled request left no list behind.
    ASSERT_EQ(model.lists().size(), before + 1);
    EXPECT_EQ(FolderAccess::normalizedPath(model.lists().front().roots.at(0)),
              FolderAccess::normalizedPath(child));
}

}  // namespace
}  // namespace kel
