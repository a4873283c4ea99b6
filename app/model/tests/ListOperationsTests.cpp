/*
 * Covers what the model does to lists (rename, save, delete, build from rows, add rows) and how it
 * compacts the library. Renaming, saving and deleting show their result as soon as the call
 * returns, while building lists and compacting end with the listWorkFinished signal, for which the
 * fixture runs the event loop. Lists are written straight to the store and loaded with reloadLists
 * before the model acts on them. Where a scan has to be running, a gate holds the scripted scan
 * open until the test releases it.
 */
#include <gtest/gtest.h>

#include "app/model/ListNotices.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// The model is declared last and so destroyed first, before the services and the folder that holds
// its library file.
struct ListFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    std::unique_ptr<AppModel> model;

    AppModel& make(ScanSession::EventSource source = {}) {
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        s.scans.eventSource = std::move(source);
        model = readyModel(s);
        return *model;
    }
    // Runs the event loop until the model's pending list work is done.
    bool waitForListWork() {
        bool done = false;
        // Connected after the work was started, which is enough because the signal arrives through
        // the event loop. Work that finished before this call would be missed and the wait would
        // fail.
        auto c = QObject::connect(model.get(), &AppModel::listWorkFinished, [&] { done = true; });
        bool ok = pumpUntil([&] { return done; });
        QObject::disconnect(c);
        return ok;
    }
    // Every later write to the list table fails.
    void refuseListWrites() {
        // The triggers stay in the library, so a test has to write its own lists first.
        model->store()->performWrite([](db::Connection& c) {
            // There is no trigger for DELETE, yet EveryFailureSentence expects deleteList to fail
            // too, so a deletion has to update or insert a list row as well.
            c.execute(
                "CREATE TRIGGER refuse_update BEFORE UPDATE ON list "
                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
                "CREATE TRIGGER refuse_insert BEFORE INSERT ON list "
                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
        });
    }
};

// A row is named by its list and its record number together, so these ids are valid only with the
// list they were read from.
std::vector<RowID> rowsOf(FileStore& store, ListID list) {
    std::vector<RowID> rows;
    for (const FileRecord& r : store.views().allRecords(list))
        rows.push_back(RowID(list, static_cast<uint32_t>(r.id)));
    return rows;
}

// The two files by default are what the row counts in later tests build on.
ListSpec plainSpec(const std::string& root, int64_t files = 2) {
    ListSpec spec;
    spec.roots = {{root, true}};
    spec.files = files;
    return spec;
}

TEST(AppModelLists, RenameAndSave) {
    ListFixture f;
    AppModel& model = f.make();
    const ListID list = writeList(model.store(), ListSpec{});
    model.reloadLists();
    // Both changes show in listInfo right after the call, with no reload and no event loop.
    model.renameList(list, "New name");
    EXPECT_EQ(model.listInfo(list)->name, "New name");
    model.setListSaved(list, true);
    EXPECT_TRUE(model.listInfo(list)->isSaved);
    EXPECT_FALSE(model.presentedError());
}

// Each operation has its own sentence, and the cause from the database goes into the detail.
// background marks the operations whose error arrives only with listWorkFinished.
TEST(AppModelLists, EveryFailureSentence) {
    struct Row {
        const char* expected;
        std::function<void(AppModel&, ListID, ListID)> act;
        bool background;
    };
    const std::vector<Row> rows = {
        {"The list couldn't be renamed.",
         [](AppModel& m, ListID a, ListID) { m.renameList(a, "x"); }, false},
        {"The list couldn't be saved.",
         [](AppModel& m, ListID a, ListID) { m.setListSaved(a, true); }, false},
        {"The list couldn't be deleted.", [](AppModel& m, ListID a, ListID) { m.deleteList(a); },
         false},
        {"The new list couldn't be made.",
         [](AppModel& m, ListID a, ListID) {
             m.makeListFromRows("N", a, rowsOf(*m.store(), a), std::nullopt, false);
         },
         true},
        {"The items couldn't be added to the list.",
         [](AppModel& m, ListID a, ListID b) { m.addRowsToList(rowsOf(*m.store(), b), b, a); },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        ListFixture f;
        AppModel& model = f.make();
        const ListID a = writeList(model.store(), plainSpec("/a"));
        const ListID b = writeList(model.store(), plainSpec("/b"));
        model.reloadLists();
        // Has to follow the two writes above, which would be refused themselves otherwise.
        f.refuseListWrites();
        row.act(model, a, b);
        // The others fail within the call and send no signal to wait for.
        if (row.background) {
            ASSERT_TRUE(f.waitForListWork());
        }
        ASSERT_TRUE(model.presentedError());
        EXPECT_EQ(model.presentedError()->message, row.expected);
        // The trigger's own text must get through, so that the user sees the cause and not only
        // the general sentence.
        EXPECT_NE(model.presentedError()->detail.find("refused by the test"), std::string::npos)
            << model.presentedError()->detail;
    }
}

TEST(AppModelLists, DeletingTheLastScanOfAFolderStopsTrackingIt) {
    ListFixture f;
    AppModel& model = f.make();
    const TrackedFolderID folder = insertFolder(model.store(), "/f");
    ListSpec spec = plainSpec("/f");
    spec.folder = folder;
    const ListID older = writeList(model.store(), spec);
    spec.created = 200;
    const ListID newer = writeList(model.store(), spec);
    model.reloadLists();
    // The layout belongs to the folder, not to one scan, so it must survive as long as a scan is
    // left.
    model.columns().applyColumnSet("Photographer", ColumnLayoutOwner::folder(folder));
    model.selectList(newer);

    model.deleteList(newer);
    EXPECT_FALSE(model.sidebarSelection()) << "cleared before the store deleted it";
    EXPECT_TRUE(model.folderSummary(folder)) << "one scan is left";
    EXPECT_TRUE(model.columns().ownLayouts().count(ColumnLayoutOwner::folder(folder)));

    // The folder goes together with its last scan, without being asked for; otherwise an entry
    // with no scans would stay in the sidebar.
    model.deleteList(older);
    EXPECT_FALSE(model.presentedError());
    EXPECT_FALSE(model.folderSummary(folder));
    EXPECT_TRUE(model.folders().empty());
    EXPECT_TRUE(model.lists().empty());
}

TEST(AppModelLists, DeletingAPlainListRemovesItsOwnLayout) {
    ListFixture f;
    AppModel& model = f.make();
    const ListID list = writeList(model.store(), ListSpec{});
    model.reloadLists();
    // Here the list itself owns the layout, so it goes with the list, unlike a folder's layout,
    // which its remaining scans still share.
    model.columns().applyColumnSet("Photographer", ColumnLayoutOwner::list(list));
    model.deleteList(list);
    EXPECT_FALSE(model.columns().ownLayouts().count(ColumnLayoutOwner::list(list)));
    EXPECT_FALSE(model.listInfo(list));
}

TEST(AppModelLists, TheRunningScansListIsNotDeleted) {
    ListFixture f;
    ScriptedScan script;
    // Keeps the scan from ending, so that the deletion below surely meets a running one.
    script.gate = std::make_shared<Gate>();
    AppModel& model = f.make(script.source());
    model.startScan({FilePath("/x"), FilePath("/y")});
    ASSERT_TRUE(model.activeScan());
    const ListID list = scanningList(model);
    // Ignored, not postponed: the list stays selected, and the scan later finishes into it with
    // all its six rows.
    model.deleteList(list);
    EXPECT_TRUE(model.listInfo(list));
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(list));
    // Needed before the wait: while the gate is closed the scan can't end.
    script.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
    EXPECT_EQ(model.listInfo(list)->state, State::finished);
    EXPECT_EQ(model.listInfo(list)->fileRowCount(), 6);
}

TEST(AppModelLists, ANewListFromAFoldersScanStartsWithTheFoldersLayout) {
    ListFixture f;
    AppModel& model = f.make();
    const TrackedFolderID folder = insertFolder(model.store(), "/f");
    ListSpec spec = plainSpec("/f");
    spec.folder = folder;
    const ListID scan = writeList(model.store(), spec);
    model.reloadLists();
    model.columns().applyColumnSet("Photographer", ColumnLayoutOwner::folder(folder));
    const ColumnLayout folderLayout =
        model.columns().ownLayouts().at(ColumnLayoutOwner::folder(folder));
    model.selectList(scan);

    // The rows come from a folder's scan, so the layout to copy is the folder's; the scan's list
    // has none of its own.
    model.makeListFromRows("Picked", scan, rowsOf(*model.store(), scan), std::nullopt, false);
    ASSERT_TRUE(f.waitForListWork());
    EXPECT_FALSE(model.presentedError());
    // Found by its name, since makeListFromRows runs in the background and gives no id back.
    std::optional<KelvaneInfo> made;
    for (const KelvaneInfo& info : model.lists())
        if (info.name == "Picked") made = info;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->fileRowCount(), 2);
    // The new list gets the layout as its own, so it no longer depends on the folder's.
    EXPECT_EQ(model.columns().ownLayouts().at(ColumnLayoutOwner::list(made->id)), folderLayout);
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(scan)) << "the selection stays";
}

TEST(AppModelLists, AddingRowsThatDoNothing) {
    ListFixture f;
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    AppModel& model = f.make(script.source());
    const ListID a = writeList(model.store(), plainSpec("/a"));
    const ListID b = writeList(model.store(), plainSpec("/b"));
    model.reloadLists();
    model.startScan({FilePath("/x"), FilePath("/y")});
    const ListID running = scanningList(model);
    // Kept for comparison, so that even a change to a name, state or count would be noticed.
    const KelvaneInfo aBefore = model.store()->lists().info(a);
    const KelvaneInfo bBefore = model.store()->lists().info(b);

    bool worked = false;
    QObject::connect(&model, &AppModel::listWorkFinished, [&] { worked = true; });
    // Three requests without effect: no rows at all, a list added to itself, and a target that the
    // running scan is still filling.
    model.addRowsToList({}, b, a);
    model.addRowsToList(rowsOf(*model.store(), a), a, a);
    model.addRowsToList(rowsOf(*model.store(), b), b, running);
    // A signal that should not come can't be waited for, so the loop runs for a fixed time
    // instead.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(worked);
    // The two written lists and the one of the running scan; a fourth would mean that one of the
    // requests made a list.
    EXPECT_EQ(model.store()->lists().all().size(), 3u);
    EXPECT_EQ(model.store()->lists().info(a), aBefore);
    EXPECT_EQ(model.store()->lists().info(b), bBefore);
    // The scan is let go and awaited, so that it isn't still running when the fixture is
    // destroyed.
    script.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
}

TEST(AppModelLists, ANewListFromAddingRowsTakesTheSelectionAndTheLayout) {
    ListFixture f;
    AppModel& model = f.make();
    const ListID target = writeList(model.store(), plainSpec("/a"));
    const ListID source = writeList(model.store(), plainSpec("/b", 3));
    model.reloadLists();
    model.columns().applyColumnSet("Photographer", ColumnLayoutOwner::list(target));
    const ColumnLayout layout = model.columns().ownLayouts().at(ColumnLayoutOwner::list(target));
    model.selectList(target);

    // The target is not extended in place: a new list with 2 + 3 = 5 rows replaces it, taking over
    // the selection and the layout while the old list disappears.
    model.addRowsToList(rowsOf(*model.store(), source), source, target);
    ASSERT_TRUE(f.waitForListWork());
    EXPECT_FALSE(model.presentedError());
    // Waited for separately, so the test doesn't rely on the selection having moved by the time
    // the signal is sent.
    ASSERT_TRUE(pumpUntil([&] { return model.sidebarSelection() != SidebarItem::list(target); }));
    const ListID made(model.sidebarSelection()->id);
    EXPECT_NE(made, target);
    EXPECT_EQ(model.listInfo(made)->fileRowCount(), 5);
    EXPECT_FALSE(model.listInfo(target));
    EXPECT_EQ(model.columns().ownLayouts().at(ColumnLayoutOwner::list(made)), layout);
    EXPECT_FALSE(model.columns().ownLayouts().count(ColumnLayoutOwner::list(target)));
}

// ---- Compaction ----

TEST(AppModelCompaction, NothingWhileAScanOrAnExportRuns) {
    // An export and a scan both use the library, so each alone must keep compaction from starting.
    // The export flag is taken back before the second half, which leaves the scan as the only
    // reason there.
    ListFixture f;
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    AppModel& model = f.make(script.source());
    model.setExportRunning(true);
    model.compactLibrary();
    EXPECT_FALSE(model.isCompacting());
    model.setExportRunning(false);

    model.startScan({FilePath("/x"), FilePath("/y")});
    model.compactLibrary();
    EXPECT_FALSE(model.isCompacting());
    script.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
}

TEST(AppModelCompaction, AScanAskedForWhileCompactingIsRefused) {
    ListFixture f;
    AppModel& model = f.make();
    model.compactLibrary();
    // The flag is set within compactLibrary itself, so the scan request that follows is sure to
    // meet a compaction in progress.
    ASSERT_TRUE(model.isCompacting());
    model.startScan({FilePath("/x"), FilePath("/y")});
    EXPECT_FALSE(model.activeScan());
    ASSERT_TRUE(model.presentedError());
    EXPECT_EQ(model.presentedError()->message, "The library is being compacted.");
    EXPECT_EQ(model.presentedError()->detail,
              "Scan again when compacting has finished (Settings > Storage shows its progress).");
    model.compactLibrary();  // a second compaction does nothing
    ASSERT_TRUE(f.waitForListWork());
    EXPECT_FALSE(model.isCompacting());
}

TEST(AppModelCompaction, ALibraryWithFreePagesShrinks) {
    ListFixture f;
    AppModel& model = f.make();
    // Enough rows that deleting them frees a clear number of pages.
    const ListID big = writeList(model.store(), plainSpec("/big", 20000));
    model.reloadLists();
    model.deleteList(big);
    // The rows are removed in the background after deleteList returns. Without this wait,
    // compaction could start while their pages are still in use and free little.
    model.store()->lists().waitForBackgroundPurge();
    const int64_t before = model.store()->storageInfo().fileBytes;
    model.compactLibrary();
    ASSERT_TRUE(f.waitForListWork());
    EXPECT_FALSE(model.isCompacting());
    const StorageInfo after = model.store()->storageInfo();
    EXPECT_LT(after.fileBytes, before);
    // Compaction gives back all free pages, not only a part of them.
    EXPECT_EQ(after.freeBytes, 0);
    EXPECT_NO_THROW(model.store()->integrityCheck());
}

TEST(AppModelCompaction, TheLaunchDecision) {
    struct Row {
        std::optional<StorageInfo> storage;
        bool considered;
    };
    auto info = [](int64_t file, int64_t free) {
        StorageInfo s;
        s.fileBytes = file;
        s.freeBytes = free;
        return s;
    };
    // The limit is 512 MiB and is itself excluded: 536870911 bytes are still considered, 536870912
    // are not. An unknown size counts as considered.
    const std::vector<Row> rows = {
        {std::nullopt, true},
        {info(536870911, 0), true},
        {info(536870912, 0), false},
        {info(1024, 0), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AppModel::launchCompactionConsiders(row.storage), row.considered)
            << (row.storage ? row.storage->fileBytes : -1);

    struct Threshold {
        int64_t file, free;
        bool rebuilds;
    };
    // 16 of 64 MiB is a quarter and passes, 4096 bytes less does not. 20 of 100 MiB is more in
    // bytes but only a fifth and fails, so the amount alone is not enough; 20 of 40 MiB passes.
    const std::vector<Threshold> thresholds = {
        {64 << 20, 16 << 20, true},
        {64 << 20, (16 << 20) - 4096, false},
        {100 << 20, 20 << 20, false},
        {40 << 20, 20 << 20, true},
    };
    for (const Threshold& t : thresholds)
        EXPECT_EQ(info(t.file, t.free)
                      .meetsCompactionThresholds(AppModel::kLaunchCompactionMinFreeBytes,
                                                 AppModel::kLaunchCompactionMinFreeFraction),
                  t.rebuilds)
            << t.file << " " << t.free;
}

TEST(AppModelCompaction, TheLaunchCompactionRuns) {
    ListFixture f;
    AppModel& model = f.make();
    const ListID big = writeList(model.store(), plainSpec("/big", 20000));
    model.reloadLists();
    model.deleteList(big);
    model.store()->lists().waitForBackgroundPurge();
    // The short delay keeps the test quick. The call only schedules the work, and its end is seen
    // through listWorkFinished.
    model.compactAfterLaunch(std::chrono::milliseconds(10));
    EXPECT_FALSE(model.isCompacting());
    ASSERT_TRUE(f.waitForListWork());
    // Code that looks at isCompacting therefore doesn't notice this compaction, unlike one started
    // by compactLibrary.
    EXPECT_FALSE(model.isCompacting()) << "the launch compaction doesn't set it";
}

// The notices are built directly here, so a change of wording shows up apart from a change in when
// the model presents them.
TEST(ListNotices, Texts) {
    EXPECT_EQ(DriveNotConnected("Photos").description(),
              "Connect \u201CPhotos\u201D, then choose Scan Again. Its scans stay in your library "
              "meanwhile.");
    EXPECT_EQ(CompactingNotice().description(),
              "Scan again when compacting has finished (Settings > Storage shows its progress).");
}

}  // namespace
}  // namespace kel
