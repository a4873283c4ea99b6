/*
 * Scans lists again and checks what becomes of the old list, the access to its roots and the
 * selection. A list of several roots is replaced by the new one once the scan finishes, while a
 * list of one folder is first adopted as a tracked folder's scan and then stays in its history.
 * Most tests write a finished list straight into the store or make one with a short scan, call
 * scanAgain, and pump until no scan is active. The last tests cover refused adoptions, showing
 * lists in the file manager and the expanded folders.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// A model whose access is bookkeeping the test reads, whose access panel
// answers from a script and whose file manager records what it shows.
struct RescanFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    // Shared with the model's services, so a test can see which paths are still open at a given
    // moment.
    std::shared_ptr<BookkeepingAccess> access = std::make_shared<BookkeepingAccess>();
    std::vector<std::string> asked;
    // Used up from the front, one for each ask. Once it is empty, each further ask gets no path,
    // which is a cancel; a test that sets no answers therefore refuses every request.
    std::vector<std::optional<FilePath>> answers;
    // One entry for each call, so that a single request for two items can be told from two
    // requests.
    std::vector<std::vector<std::string>> revealed;
    std::unique_ptr<AppModel> model;

    AppModel& make(ScanSession::EventSource source = {}) {
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        s.scans.access = access;
        s.scans.eventSource = std::move(source);
        s.scans.askForScanAccess = [this](const FilePath& item,
                                          std::function<void(std::optional<FilePath>)> done) {
            asked.push_back(item.bytes());
            std::optional<FilePath> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            done(answer);
        };
        s.scans.revealInFileManager = [this](const std::vector<FilePath>& items) {
            std::vector<std::string> call;
            for (const FilePath& item : items) call.push_back(item.bytes());
            revealed.push_back(call);
        };
        model = readyModel(s);
        return *model;
    }
    bool waitIdle() {
        return pumpUntil([this] { return !model->activeScan(); });
    }
    // A finished plain list of `roots`, written as a scan leaves it.
    ListID plainList(std::vector<ListRoot> roots,
                     std::optional<ScanProfile> profile = profileNamed("Default")) {
        ListSpec spec;
        spec.roots = std::move(roots);
        spec.profile = std::move(profile);
        const ListID id = writeList(model->store(), spec);
        // The list was written to the store behind the model's back; without this the model would
        // not find it by its id.
        model->reloadLists();
        return id;
    }
};

// The old list's name, saved mark and selection must pass to the new one, and the old list must be
// gone at the end. All three are set before the rescan so that each can be seen to move.
TEST(AppModelRescan, TwoFoldersAreScannedIntoAListThatTakesTheOldOnesPlace) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    tree.dir("b");
    tree.file("b/two.txt", "22");
    RescanFixture f;
    AppModel& model = f.make();
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID old = scanningList(model);
    ASSERT_TRUE(f.waitIdle());
    model.renameList(old, "Two folders");
    model.setListSaved(old, true);
    model.selectList(old);

    model.scanAgain(old);
    ASSERT_TRUE(model.activeScan());
    // Read when the list is made: the scan is surely running then, while a
    // two-file scan may have ended by the time scanningList returns.
    std::optional<ListID> replaced;
    model.whenScanListMade([&](ListID) { replaced = model.listReplacedByActiveScan(); });
    const ListID made = scanningList(model);
    EXPECT_EQ(replaced, old);
    EXPECT_TRUE(f.asked.empty()) << "both roots have their own bookmarks";
    ASSERT_TRUE(f.waitIdle());
    // The link to the replaced list lasts only as long as the scan.
    EXPECT_FALSE(model.listReplacedByActiveScan());
    ASSERT_TRUE(model.listInfo(made));
    EXPECT_EQ(model.listInfo(made)->name, "Two folders");
    EXPECT_TRUE(model.listInfo(made)->isSaved);
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(made));
    EXPECT_FALSE(model.listInfo(old));
    // Whatever access was opened for either scan has been closed again.
    EXPECT_TRUE(f.access->open().empty());
}

TEST(AppModelRescan, RootsWithoutABookmarkAskInOrderAndACancelStartsNothing) {
    TempTree tree;
    tree.dir("one");
    tree.file("one/x.txt", "1");
    tree.dir("two");
    tree.file("two/y.txt", "2");
    struct Row {
        const char* name;
        std::vector<std::optional<FilePath>> answers;
        size_t asks;
        bool scans;
    };
    // The second root is asked for only after the first is granted: a cancel at the first gives
    // one ask, a cancel at the second gives two, and a scan starts only when both are granted.
    const std::vector<Row> rows = {
        {"cancel the first", {std::nullopt}, 1, false},
        {"grant the first, cancel the second", {tree.path("one"), std::nullopt}, 2, false},
        {"grant both", {tree.path("one"), tree.path("two")}, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new model for each row, so that neither lists nor granted bookmarks carry over to the
        // next.
        RescanFixture f;
        AppModel& model = f.make(ScriptedScan{}.source());
        const ListID list =
            f.plainList({{tree.path("one").bytes(), true}, {tree.path("two").bytes(), true}});
        f.answers = row.answers;
        model.scanAgain(list);
        ASSERT_EQ(f.asked.size(), row.asks);
        EXPECT_EQ(f.asked[0], tree.path("one").bytes());
        if (row.asks > 1) EXPECT_EQ(f.asked[1], tree.path("two").bytes());
        EXPECT_EQ(model.activeScan() != nullptr, row.scans);
        // In the rows that start no scan this is true at once.
        ASSERT_TRUE(f.waitIdle());
        EXPECT_TRUE(f.access->open().empty()) << "no access stays open";
        // A finished rescan replaces the list, while a cancelled request leaves it as it was.
        EXPECT_EQ(model.listInfo(list).has_value(), !row.scans);
    }
}

// The first scan leaves both roots with bookmarks, so only the move can cause an ask. The root is
// asked for by its old path, and since no answer is scripted the request is cancelled: nothing is
// scanned, no access stays open and the old list remains.
TEST(AppModelRescan, ARootMovedAwayAsksForItByName) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    tree.dir("b");
    tree.file("b/two.txt", "22");
    RescanFixture f;
    AppModel& model = f.make(ScriptedScan{}.source());
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID old = scanningList(model);
    ASSERT_TRUE(f.waitIdle());
    ASSERT_EQ(std::rename(tree.path("a").c_str(), tree.path("moved").c_str()), 0);
    model.scanAgain(old);
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0], tree.path("a").bytes());
    EXPECT_FALSE(model.activeScan());
    EXPECT_TRUE(f.access->open().empty());
    EXPECT_TRUE(model.listInfo(old));
}

TEST(AppModelRescan, AParentsBookmarkIsHeldUntilTheScanEnds) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    tree.dir("b");
    tree.file("b/two.txt", "22");
    RescanFixture f;
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    AppModel& model = f.make(script.source());
    // Only the folder above both roots is remembered, so the rescan has to rely on that one
    // bookmark for each of them.
    model.folderAccess().remember({tree.root()});
    const ListID list =
        f.plainList({{tree.path("a").bytes(), true}, {tree.path("b").bytes(), true}});
    model.scanAgain(list);
    // The gate keeps the scan from ending, which gives the test time to look at what is open.
    ASSERT_TRUE(model.activeScan());
    EXPECT_TRUE(f.asked.empty());
    bool parentHeld = false;
    for (const auto& [path, count] : f.access->open())
        if (FolderAccess::normalizedPath(FilePath(path)) ==
            FolderAccess::normalizedPath(tree.root()))
            parentHeld = true;
    EXPECT_TRUE(parentHeld);
    script.gate->release();
    ASSERT_TRUE(f.waitIdle());
    // Gives the loop time to run anything the scan's end has still posted before the open paths
    // are checked.
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(f.access->open().empty());
}

// The old list may be replaced only by a rescan that finishes. The scan is held at the gate and
// cancelled there; the old list must then keep its name and row count and get the selection back.
TEST(AppModelRescan, AStoppedRescanLeavesTheOldListSelected) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    tree.dir("b");
    tree.file("b/two.txt", "22");
    RescanFixture f;
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    AppModel& model = f.make(script.source());
    const ListID old =
        f.plainList({{tree.path("a").bytes(), true}, {tree.path("b").bytes(), true}});
    model.renameList(old, "Keep me");
    const int64_t rows = model.listInfo(old)->rowCount;
    model.folderAccess().remember({tree.path("a"), tree.path("b")});
    model.selectList(old);
    model.scanAgain(old);
    ASSERT_TRUE(model.activeScan());
    // While the scan runs, the selection follows the new list.
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(scanningList(model)));
    // Cancelling only once the scan has reached the gate makes sure that a scan under way is
    // stopped, not one that has yet to begin.
    pumpUntil([&] { return script.gate->reached.load(); });
    model.cancelScan();
    ASSERT_TRUE(f.waitIdle());
    ASSERT_TRUE(model.listInfo(old));
    EXPECT_EQ(model.listInfo(old)->name, "Keep me");
    EXPECT_EQ(model.listInfo(old)->rowCount, rows);
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(old));
}

// Unlike a list of several roots, this one is not replaced. scanAgain attaches it to a tracked
// folder before it returns, and the new scan then joins the same folder, which gives the history
// its two entries.
TEST(AppModelRescan, AOneFolderListIsAdoptedAndRescannedAsTheFoldersSecondScan) {
    TempTree tree;
    tree.dir("photos");
    tree.file("photos/a.jpg", "a");
    RescanFixture f;
    AppModel& model = f.make(ScriptedScan{}.source());
    model.folderAccess().remember({tree.path("photos")});
    const ListID list = f.plainList({{tree.path("photos").bytes(), true}});
    model.scanAgain(list);
    ASSERT_TRUE(model.listInfo(list)->trackedFolderID) << "adopted before the rescan";
    const TrackedFolderID folder = *model.listInfo(list)->trackedFolderID;
    ASSERT_TRUE(model.activeScan());
    std::optional<TrackedFolderID> scanned;
    // The folder is noted when the list is made, since the scan may already be over by the time
    // scanningList returns.
    model.whenScanListMade([&](ListID) { scanned = model.activeScan()->trackedFolderID(); });
    scanningList(model);
    EXPECT_EQ(scanned, folder);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(model.folderScans(folder).size(), 2u);
    EXPECT_TRUE(model.listInfo(list)) << "the first scan stays in the history";
}

TEST(AppModelRescan, ARefusedAdoptionLeavesATrackedFolderUntouched) {
    TempTree tree;
    tree.dir("photos");
    tree.file("photos/a.jpg", "a");
    tree.symlink(tree.path("photos").bytes(), "link");
    RescanFixture f;
    AppModel& model = f.make(ScriptedScan{}.source());
    // The folder is tracked and has a scan; the list reached it through a
    // link, so the store refuses to attach it.
    const TrackedFolderID tracked = insertFolder(model.store(), tree.path("photos").bytes(), "P");
    ListSpec scan;
    scan.roots = {{tree.path("photos").bytes(), true}};
    scan.folder = tracked;
    writeList(model.store(), scan);
    const ListID list = f.plainList({{tree.path("link").bytes(), true}});
    const KelvaneInfo info = *model.listInfo(list);
    EXPECT_FALSE(model.adoptSingleFolderList(info));
    model.reloadLists();
    EXPECT_FALSE(model.listInfo(list)->trackedFolderID);
    // Still only the scan written above: the refused list was not attached, and no second folder
    // was made for it.
    EXPECT_EQ(model.folderScans(tracked).size(), 1u);
    EXPECT_EQ(model.folders().size(), 1u);
}

// Here no folder is tracked beforehand, so one has to be made for the attempt. When the store then
// refuses the list, whose root is a link, that folder must be removed again or an empty one would
// stay among the model's folders.
TEST(AppModelRescan, AFolderMadeOnlyForARefusedListGoesAgain) {
    TempTree tree;
    tree.dir("photos");
    tree.file("photos/a.jpg", "a");
    tree.symlink(tree.path("photos").bytes(), "link");
    RescanFixture f;
    AppModel& model = f.make(ScriptedScan{}.source());
    const ListID list = f.plainList({{tree.path("link").bytes(), true}});
    EXPECT_FALSE(model.adoptSingleFolderList(*model.listInfo(list)));
    model.reloadLists();
    EXPECT_TRUE(model.folders().empty());
}

TEST(AppModelRescan, WhatCannotBeAdopted) {
    TempTree tree;
    tree.dir("photos");
    tree.file("photos/a.jpg", "a");
    tree.dir("b");
    tree.file("b/x.txt", "x");
    tree.file("file.txt", "f");
    RescanFixture f;
    AppModel& model = f.make();
    // Each list breaks one condition: adoption needs a single root, that root must be a folder,
    // and the list must have a profile.
    const std::vector<std::pair<const char*, ListID>> rows = {
        {"two roots",
         f.plainList({{tree.path("photos").bytes(), true}, {tree.path("b").bytes(), true}})},
        {"a file", f.plainList({{tree.path("file.txt").bytes(), false}})},
        {"no profile", f.plainList({{tree.path("photos").bytes(), true}}, std::nullopt)},
    };
    for (const auto& [name, list] : rows) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(model.adoptSingleFolderList(*model.listInfo(list)));
    }
    // None of the refusals left a folder behind.
    EXPECT_TRUE(model.folders().empty());
}

TEST(AppModelRescan, ShowingAListInTheFileManager) {
    RescanFixture f;
    AppModel& model = f.make();
    const ListID plain = f.plainList({{"/data/a", true}, {"/data/b.txt", false}});
    const TrackedFolderID folder = insertFolder(model.store(), "/data/tracked", "T");
    ListSpec scan;
    scan.roots = {{"/data/tracked", true}};
    scan.folder = folder;
    const ListID tracked = writeList(model.store(), scan);
    model.reloadLists();
    model.showListInFileManager(plain);
    model.showListInFileManager(tracked);
    // No list has this id, so no request is made and the count below stays at two.
    model.showListInFileManager(ListID(9999));
    ASSERT_EQ(f.revealed.size(), 2u);
    EXPECT_EQ(f.revealed[0], (std::vector<std::string>{"/data/a", "/data/b.txt"}))
        << "all roots in one request";
    // The tracked folder is passed with a trailing "/", while the roots of the plain list are
    // passed as they were stored.
    EXPECT_EQ(f.revealed[1], (std::vector<std::string>{"/data/tracked/"}));
}

TEST(AppModelRescan, ExpandedFoldersNotifyOnlyOnChange) {
    RescanFixture f;
    AppModel& model = f.make();
    int changes = 0;
    QObject::connect(&model, &AppModel::expandedFoldersChanged, [&] { ++changes; });
    model.setFolderExpanded(TrackedFolderID(3), true);
    model.setFolderExpanded(TrackedFolderID(3), true);
    EXPECT_EQ(model.expandedFolders(), (std::set<TrackedFolderID>{TrackedFolderID(3)}));
    model.setExpandedFolders({});
    // One for expanding folder 3 and one for clearing the set; expanding it a second time changed
    // nothing and sent no signal.
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace kel
