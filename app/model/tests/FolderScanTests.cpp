/*
 * Drives the model's folder scans from request to stored result, covering missing and moved
 * drives, access prompts, profile changes, comparison and selection. The tests write folders and
 * lists straight into the store, call reloadLists so the model sees them, start a scan and run the
 * event loop until it ends before reading the outcome. Some scan real files in a temporary tree,
 * others take their events from a ScriptedScan. The fixture replaces the access prompt and the
 * file manager with callbacks that record what was asked.
 */
#include <gtest/gtest.h>

#include "app/model/ListNotices.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/FakeDisks.h"
#include "app/model/tests/support/ScanFakes.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// Owns all that the model refers to. The model is declared last and so destroyed first, while the
// fakes, the disks and the lists its callbacks write to still exist.
struct FolderFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    std::unique_ptr<FakeDisks> disks;  // the real system when null
    std::vector<std::string> prompts;
    std::vector<std::optional<FilePath>> answers;
    std::vector<std::string> revealed;
    std::unique_ptr<AppModel> model;

    // Set disks before calling this: it is read once here and handed over as a raw pointer. The
    // callbacks capture this, so the fixture has to stay where it is while the model lives.
    AppModel& make(ScanSession::EventSource source = {}) {
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        if (disks) s.bookmarks = disks.get();
        s.scans.eventSource = std::move(source);
        // Each prompt takes the front entry of answers; an empty queue and a nullopt entry both
        // mean that the user cancelled. The reply is given inside the call, so no event loop is
        // needed between prompt and answer.
        s.scans.askForScanAccess = [this](const FilePath& item,
                                          std::function<void(std::optional<FilePath>)> done) {
            prompts.push_back(item.bytes());
            if (answers.empty()) return done(std::nullopt);
            auto answer = answers.front();
            answers.erase(answers.begin());
            done(answer);
        };
        s.scans.revealInFileManager = [this](const std::vector<FilePath>& items) {
            for (const FilePath& p : items) revealed.push_back(p.bytes());
        };
        model = readyModel(s);
        return *model;
    }
    // Also true when no scan was ever started, so a test that needs one has to check activeScan or
    // the resulting scans as well.
    bool waitIdle() {
        return pumpUntil([this] { return !model->activeScan(); });
    }
    // Listens only from this call on and would miss a decision signalled earlier, so call it
    // straight after the request.
    bool waitDecided() {
        bool done = false;
        auto c = QObject::connect(model.get(), &AppModel::folderScanDecided, [&] { done = true; });
        bool ok = pumpUntil([&] { return done; });
        // The lambda refers to the local done, so the connection must not outlive this function.
        QObject::disconnect(c);
        return ok;
    }
};

// Adds a tracked folder that carries a volume and a file number, by which it can be recognised at
// another path. The row bypasses the model, so reloadLists has to follow.
TrackedFolderID externalFolder(FileStore& store, const std::string& path, const std::string& name,
                               const std::string& uuid, uint64_t inode) {
    return store.performWrite([&](db::Connection& c) {
        c.run(
            "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, retention, "
            "created) VALUES (?, ?, ?, ?, ?, 10, 0)",
            name, FilePath(path), uuid, int64_t(inode),
            sortedJsonText(profileNamed("Default").toJson()));
        // Read inside the same write, before another insert could change it.
        return TrackedFolderID(c.lastInsertRowID());
    });
}

TEST(AppModelFolderScans, AMissingDriveGivesTheExactTexts) {
    FolderFixture f;
    // Nothing is mounted, so volume U can't be found. The request must end in the notice and in
    // disconnectedFolders, without a prompt, since there is no folder the user could pick.
    f.disks = std::make_unique<FakeDisks>();
    AppModel& model = f.make();
    const TrackedFolderID id =
        externalFolder(*model.store(), "/media/me/DISK/Photos", "Photos", "U", 42);
    model.reloadLists();
    model.scanFolderAgain(id);
    ASSERT_TRUE(f.waitDecided());
    EXPECT_FALSE(model.activeScan());
    ASSERT_TRUE(model.presentedError());
    EXPECT_EQ(model.presentedError()->message, "\u201CPhotos\u201D isn\u2019t connected.");
    EXPECT_EQ(model.presentedError()->detail,
              "Connect \u201CPhotos\u201D, then choose Scan Again. Its scans stay in your library "
              "meanwhile.");
    EXPECT_TRUE(model.disconnectedFolders().count(id));
    EXPECT_TRUE(f.prompts.empty());
}

TEST(AppModelFolderScans, AMovedFolderIsScannedAtItsNewPath) {
    FolderFixture f;
    f.disks = std::make_unique<FakeDisks>();
    // The row below still says /media/me/DISK, but volume U is now at DISK1 and item 42 on it is
    // Photos. Volume and number match the row, the path does not.
    f.disks->mount("/media/me/DISK1", "U");
    f.disks->set("/media/me/DISK1", 2, "U");
    f.disks->set("/media/me/DISK1/Photos", 42, "U");
    // Lets a prompt succeed if one comes; the test does not check whether the model asks.
    f.answers = {FilePath("/media/me/DISK1/Photos")};
    ScriptedScan script;
    AppModel& model = f.make(script.source());
    const TrackedFolderID id =
        externalFolder(*model.store(), "/media/me/DISK/Photos", "Photos", "U", 42);
    model.reloadLists();
    model.scanFolderAgain(id);
    ASSERT_TRUE(f.waitDecided());
    ASSERT_TRUE(model.activeScan());
    EXPECT_EQ(model.activeScan()->trackedFolderID(), id);
    // Taken while the scan is active, because the list is looked up through the running scan.
    const ListID list = scanningList(model);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_FALSE(model.presentedError());
    // The scan also moves the tracked folder itself to the new path, under the same id.
    EXPECT_EQ(model.folderSummary(id)->folder.path, FilePath("/media/me/DISK1/Photos"));
    ASSERT_EQ(model.listInfo(list)->roots.size(), 1u);
    // Normalised before comparing, so the exact spelling of the stored root is left open.
    EXPECT_EQ(FolderAccess::normalizedPath(model.listInfo(list)->roots[0]),
              FilePath("/media/me/DISK1/Photos"));
    EXPECT_EQ(model.listInfo(list)->state, State::finished);
}

TEST(AppModelFolderScans, WaysToTheFolder) {
    TempTree tree;
    tree.dir("photos");
    tree.dir("other");
    tree.file("photos/a.txt", "a");
    tree.file("other/b.txt", "b");
    // prompts and the two flags are expectations; the fields before them set up the case.
    struct Row {
        const char* name;
        bool ownBookmarkElsewhere;
        std::vector<std::optional<FilePath>> answers;
        int prompts;
        bool thisFolderScanned;
        bool otherFolderScanned;
    };
    // Picking another folder scans that one as a tracked folder of its own and leaves the
    // requested folder without a scan, so the wrong contents never enter its history.
    const std::vector<Row> rows = {
        {"a bookmark that resolves elsewhere is not used; the prompt is cancelled",
         true,
         {std::nullopt},
         1,
         false,
         false},
        {"the user picks the folder", false, {tree.path("photos")}, 1, true, false},
        {"the user picks another folder", false, {tree.path("other")}, 1, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FolderFixture f;
        f.answers = row.answers;
        AppModel& model = f.make();
        const TrackedFolderID id =
            insertFolder(model.store(), tree.path("photos").bytes(), "Photos");
        if (row.ownBookmarkElsewhere) {
            // A valid bookmark, but of "other", stored in the row for "photos". Following it would
            // scan the wrong folder, so the model has to ask instead.
            const std::string data = Bookmark::make(tree.path("other"))->data();
            model.store()->history().setTrackedFolderBookmark(id,
                                                              db::Bytes(data.begin(), data.end()));
        }
        model.reloadLists();
        model.scanFolderAgain(id);
        // Checked without running the event loop: in these cases the prompt comes within
        // scanFolderAgain itself.
        EXPECT_EQ(int(f.prompts.size()), row.prompts);
        if (!f.prompts.empty()) {
            // The prompt names the folder with a trailing slash, although the row was inserted
            // without one.
            EXPECT_EQ(f.prompts[0], tree.path("photos").bytes() + "/");
        }
        ASSERT_TRUE(f.waitIdle());
        EXPECT_FALSE(model.presentedError());
        EXPECT_EQ(model.folderScans(id).size(), row.thisFolderScanned ? 1u : 0u);
        // Searched by path, because the test doesn't know the id of a folder the model added.
        bool other = false;
        for (const TrackedFolderSummary& s : model.folders())
            if (s.folder.path == tree.path("other") && s.snapshotCount == 1) other = true;
        EXPECT_EQ(other, row.otherFolderScanned);
        if (row.thisFolderScanned) {
            EXPECT_TRUE(model.folderSummary(id)->folder.bookmark) << "the chosen bookmark is kept";
            // The next time the stored bookmark leads the way: no prompt.
            model.scanFolderAgain(id);
            // The single answer is used up by now, so a second prompt would count as cancelled and
            // the second scan below would be missing.
            EXPECT_EQ(f.prompts.size(), 1u);
            ASSERT_TRUE(f.waitIdle());
            EXPECT_EQ(model.folderScans(id).size(), 2u);
        }
    }
}

TEST(AppModelFolderScans, RescanWithAProfile) {
    TempTree tree;
    tree.dir("p");
    tree.file("p/a.txt", "a");
    const std::string path = tree.path("p").bytes();
    // With twin set, a second tracked folder exists for the same path, with a profile limited to
    // images.
    struct Row {
        const char* name;
        std::function<void(ScanPreset&)> preset;
        bool twin;
        bool expectThisScanned;
    };
    // Checksums don't alter which files are covered, so the folder keeps its history and only its
    // profile is rewritten. An image filter does alter it, so the scan goes to the twin that
    // already has this coverage.
    const std::vector<Row> rows = {
        {"only checksums added: this folder, its profile changed",
         [](ScanPreset& p) { p.scan.calculateChecksums = true; }, false, true},
        {"images only with a twin of that coverage: the twin",
         [](ScanPreset& p) { p.scan.kindFilter = KindFilter::image; }, true, false},
        {"identical, name included: a scan without a write", [](ScanPreset&) {}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FolderFixture f;
        f.answers = {tree.path("p"), tree.path("p")};
        AppModel& model = f.make();
        const TrackedFolderID id = insertFolder(model.store(), path, "P");
        // Starts from the folder's stored profile, so that each preset differs from it only by
        // what its row changes.
        ScanPreset preset;
        preset.name = "Default";
        preset.scan = model.store()->history().trackedFolder(id).profile;
        row.preset(preset);
        std::optional<TrackedFolderID> twin;
        if (row.twin) {
            ScanProfile images = profileNamed("Images");
            images.kindFilter = KindFilter::image;
            twin = insertFolder(model.store(), path, "P", std::nullopt, images);
        }
        // True for the identical row alone. The trigger turns even a needless update into a
        // visible error.
        if (!row.twin && preset.scan == model.store()->history().trackedFolder(id).profile) {
            // Any write of a folder's profile fails from here on.
            model.store()->performWrite([](db::Connection& c) {
                c.execute(
                    "CREATE TRIGGER refuse BEFORE UPDATE OF profile ON tracked_folder "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
            });
        }
        model.reloadLists();
        const ScanProfile before = model.store()->history().trackedFolder(id).profile;
        model.rescanFolderWithProfile(id, preset);
        ASSERT_TRUE(f.waitIdle());
        // The streamed detail is evaluated only when the expectation fails, so the empty optional
        // is not read in a passing run.
        EXPECT_FALSE(model.presentedError()) << model.presentedError()->detail;
        EXPECT_EQ(model.folderScans(id).size(), row.expectThisScanned ? 1u : 0u);
        if (twin) {
            EXPECT_EQ(model.folderScans(*twin).size(), 1u);
            EXPECT_EQ(model.store()->history().trackedFolder(id).profile, before);
        } else {
            // The preset's name is stored as part of the profile, so it has to be carried over
            // before comparing.
            ScanProfile wanted = preset.scan;
            wanted.name = preset.name;
            EXPECT_EQ(model.store()->history().trackedFolder(id).profile, wanted);
        }
    }
}

TEST(AppModelFolderScans, AFailedProfileWriteScansNothing) {
    TempTree tree;
    tree.dir("p");
    FolderFixture f;
    AppModel& model = f.make();
    const TrackedFolderID id = insertFolder(model.store(), tree.path("p").bytes(), "P");
    model.store()->performWrite([](db::Connection& c) {
        // Refuses each update of a folder's row, not just of its profile.
        c.execute(
            "CREATE TRIGGER refuse BEFORE UPDATE ON tracked_folder "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    });
    model.reloadLists();
    ScanPreset preset;
    preset.name = "Checksums";
    preset.scan.calculateChecksums = true;
    preset.scan.includeSubfolders = true;
    model.rescanFolderWithProfile(id, preset);
    // The profile is written before the scan starts. Once that write is refused there must be no
    // scan, or its result would be filed under a profile that doesn't describe it.
    EXPECT_FALSE(model.activeScan());
    ASSERT_TRUE(model.presentedError());
    EXPECT_EQ(model.presentedError()->message, "The folder's profile couldn't be changed.");
}

TEST(AppModelFolderScans, CompareWithFolderWhileCompactingSetsNothing) {
    TempTree tree;
    tree.dir("p");
    FolderFixture f;
    AppModel& model = f.make();
    const ListID list = writeList(model.store(), ListSpec{});
    model.reloadLists();
    model.compactLibrary();
    // Refused because of the compaction, and the pair must stay unset, or it would wait for a scan
    // that never started.
    model.compareWithFolder(tree.path("p"), list);
    EXPECT_FALSE(model.compareAfterScan());
    EXPECT_EQ(model.presentedError()->message, "The library is being compacted.");
    pumpUntil([&] { return !model.isCompacting(); });

    // Clears the first refusal, so that it can't be taken for an outcome of the second attempt.
    model.setPresentedError(std::nullopt);
    model.compareWithFolder(tree.path("p"), list);
    ASSERT_TRUE(model.activeScan());
    // Read when the list is made: the scan of an empty folder may end, and
    // take the pair, before a loop that waits for the list comes back.
    std::optional<std::pair<ListID, ListID>> whenMade;
    // Zero stands for a callback that never came; it is checked below before the pair is compared.
    ListID made(0);
    model.whenScanListMade([&](ListID id) {
        made = id;
        whenMade = model.compareAfterScan();
    });
    ASSERT_TRUE(f.waitIdle());
    ASSERT_NE(made, ListID(0));
    // The new scan's list comes first, the list it is compared with second.
    EXPECT_EQ(whenMade, (std::pair<ListID, ListID>{made, list}));
    EXPECT_FALSE(model.compareAfterScan()) << "consumed when the scan finished";
}

TEST(AppModelFolderScans, ListsWithTheSameRoot) {
    FolderFixture f;
    AppModel& model = f.make();
    auto spec = [](std::vector<ListRoot> roots, State state = State::finished) {
        ListSpec s;
        s.roots = std::move(roots);
        s.state = state;
        return s;
    };
    const ListID a = writeList(model.store(), spec({{"/r/x", true}}));
    const ListID b = writeList(model.store(), spec({{"/r/x", true}}));
    // From here on come lists that must not match a: a cancelled one, one with a second root, one
    // with another root and one that carries a query.
    writeList(model.store(), spec({{"/r/x", true}}, State::cancelled));
    writeList(model.store(), spec({{"/r/x", true}, {"/r/y", true}}));
    writeList(model.store(), spec({{"/r/y", true}}));
    ListSpec query = spec({{"/r/x", true}});
    // An empty object is enough to make it a query list; its roots equal those of a, so only the
    // query sets it apart.
    query.query = Json::object();
    writeList(model.store(), query);
    const ListID two = writeList(model.store(), spec({{"/r/x", true}, {"/r/y", true}}));
    model.reloadLists();
    std::vector<ListID> got;
    for (const KelvaneInfo& i : model.listsWithSameRoot(a)) got.push_back(i.id);
    EXPECT_EQ(got, std::vector<ListID>{b});
    // An equal list with both roots was written above, yet nothing is returned: a list with more
    // than one root has no counterparts.
    EXPECT_TRUE(model.listsWithSameRoot(two).empty());
    // An unknown id gives an empty answer, not an error.
    EXPECT_TRUE(model.listsWithSameRoot(ListID(999)).empty());
}

TEST(AppModelFolderScans, AQuietScanKeepsTheSelection) {
    TempTree tree;
    tree.dir("p");
    FolderFixture f;
    ScriptedScan script;
    AppModel& model = f.make(script.source());
    FakeOpenList open(model);
    const ListID other = writeList(model.store(), ListSpec{});
    const TrackedFolderID id = insertFolder(model.store(), tree.path("p").bytes(), "P");
    model.reloadLists();
    model.selectList(other);
    // The last argument makes the scan quiet: it runs and is stored, but neither the sidebar nor
    // the open list follows it.
    model.startFolderScan(model.store()->history().trackedFolder(id), profileNamed("Default"),
                          {tree.path("p")}, std::nullopt, true);
    const ListID list = scanningList(model);
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(other));
    EXPECT_TRUE(open.scanning.empty());
    ASSERT_TRUE(f.waitIdle());
    // Asked again after the end, since finishing could move the selection as well as starting.
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(other));
    EXPECT_EQ(model.listInfo(list)->state, State::finished);
}

TEST(AppModelFolderScans, AFirstScanKeepsTheFoldersOwnLayout) {
    TempTree tree;
    tree.dir("p");
    FolderFixture f;
    ScriptedScan script;
    AppModel& model = f.make(script.source());
    const TrackedFolderID id = insertFolder(model.store(), tree.path("p").bytes(), "P");
    const ColumnLayoutOwner owner = ColumnLayoutOwner::folder(id);
    // Has to come before the scan: "Documents" is passed as a column set below, and a folder that
    // already has a layout must not take it over.
    model.columns().applyColumnSet("Photographer", owner);
    const ColumnLayout own = model.columns().ownLayouts().at(owner);
    model.reloadLists();
    model.startFolderScan(model.store()->history().trackedFolder(id), profileNamed("Default"), {},
                          "Documents", false);
    EXPECT_EQ(model.columns().ownLayouts().at(owner), own);
    ASSERT_TRUE(f.waitIdle());
}

TEST(AppModelFolderScans, RevealFolder) {
    FolderFixture f;
    AppModel& model = f.make();
    const TrackedFolderID id = insertFolder(model.store(), "/r/p", "P");
    model.reloadLists();
    model.revealFolder(id);
    // An unknown folder is passed over silently; the list below holds just the one real folder,
    // with a slash added.
    model.revealFolder(TrackedFolderID(999));
    EXPECT_EQ(f.revealed, std::vector<std::string>{"/r/p/"});
}

TEST(AppModelFolderScans, SameCoverage) {
    ScanProfile a = profileNamed("A");
    ScanProfile b = profileNamed("B");
    b.calculateChecksums = true;
    // Negated rather than set, so the two profiles differ whatever the default is. Name, checksums
    // and this flag leave the coverage equal; includeHidden does not.
    b.includeFolders = !a.includeFolders;
    EXPECT_TRUE(AppModel::sameCoverage(a, b));
    b.includeHidden = !a.includeHidden;
    EXPECT_FALSE(AppModel::sameCoverage(a, b));
}

}  // namespace
}  // namespace kel
