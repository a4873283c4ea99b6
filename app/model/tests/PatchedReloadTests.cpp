// The reloads at a scan's start and end read only the scan's lists again:
// what they leave is what a read of the whole library gives, and a
// background reload they overtake is begun again rather than lost.
#include <gtest/gtest.h>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "store/FileStore.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;

struct PatchedReloadFixture {
    // Before the model, so that they outlive it.
    TempTree tree;
    ScriptedScan script;
    TemporaryFolder folder;
    FakeServices fakes;
    std::unique_ptr<AppModel> model;

    AppModel& make(ScanSession::EventSource source = {}) {
        AppServices services = fakes.make(folder.file("Library.sqlite"));
        services.scans.access = std::make_shared<FakeAccess>();
        services.scans.activity = std::make_shared<FakeActivity>();
        services.scans.eventSource = std::move(source);
        model = readyModel(std::move(services));
        return *model;
    }
    // A model whose scans are scripted and held at the script's gate, and
    // a folder "a" of one file to scan.
    AppModel& makeHeldScan() {
        tree.dir("a");
        tree.file("a/one.txt", "1");
        script.gate = std::make_shared<Gate>();
        return make(script.source());
    }
    // The model holds what a read of the whole library gives. While a scan
    // runs, its writer records the list's roots and counts as they come,
    // after the reload at its start: those of the `running` list are taken
    // as the model holds them, and of the folders only what the counts
    // leave alone is compared.
    void expectWholeRead(std::optional<ListID> running = std::nullopt) const {
        std::vector<KelvaneInfo> whole = model->store()->lists().all();
        if (std::optional<KelvaneInfo> held = running ? model->listInfo(*running) : std::nullopt)
            for (KelvaneInfo& info : whole)
                if (info.id == *running) {
                    info.roots = held->roots;
                    info.rowCount = held->rowCount;
                    info.folderRowCount = held->folderRowCount;
                    info.folderCount = held->folderCount;
                    info.totalBytes = held->totalBytes;
                }
        EXPECT_EQ(model->lists(), whole);
        const std::vector<TrackedFolderSummary> folders =
            model->store()->history().trackedFolderSummaries();
        if (!running) {
            EXPECT_EQ(model->folders(), folders);
            return;
        }
        ASSERT_EQ(model->folders().size(), folders.size());
        for (size_t i = 0; i < folders.size(); ++i) {
            const TrackedFolderSummary& held = model->folders()[i];
            EXPECT_EQ(held.folder, folders[i].folder);
            EXPECT_EQ(held.snapshotCount, folders[i].snapshotCount);
            EXPECT_EQ(held.latest.has_value(), folders[i].latest.has_value());
            if (held.latest && folders[i].latest) EXPECT_EQ(held.latest->id, folders[i].latest->id);
        }
    }
};

ListSpec listAt(double created, std::optional<TrackedFolderID> folder = std::nullopt,
                const std::string& root = "/elsewhere") {
    ListSpec spec;
    spec.roots = {{root, true}};
    spec.created = created;
    spec.folder = folder;
    return spec;
}

TEST(PatchedReload, AFolderScansStartAndEndLeaveWhatAWholeReadGives) {
    PatchedReloadFixture f;
    AppModel& model = f.makeHeldScan();
    ScriptedScan& script = f.script;
    TempTree& tree = f.tree;
    // Plain lists and another folder's scans around the scanned folder's.
    const TrackedFolderID other = insertFolder(model.store(), "/other");
    for (double created : {100.0, 300.0, 500.0}) writeList(model.store(), listAt(created));
    for (double created : {200.0, 400.0}) writeList(model.store(), listAt(created, other));
    model.reloadLists();

    model.startScan({tree.path("a")});
    const ListID list = scanningList(model);
    ASSERT_NE(list, ListID(0));
    ASSERT_TRUE(model.activeScan()->trackedFolderID());
    f.expectWholeRead(list);
    EXPECT_EQ(model.lists().front().id, list);
    EXPECT_EQ(model.lists().front().state, KelvaneInfo::State::scanning);

    script.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
    f.expectWholeRead();
    ASSERT_TRUE(model.listInfo(list));
    EXPECT_EQ(model.listInfo(list)->state, KelvaneInfo::State::finished);
}

TEST(PatchedReload, ACancelledFirstScanLeavesNoFolderBehind) {
    PatchedReloadFixture f;
    AppModel& model = f.makeHeldScan();
    ScriptedScan& script = f.script;
    TempTree& tree = f.tree;
    writeList(model.store(), listAt(100));
    model.reloadLists();

    model.startScan({tree.path("a")});
    ASSERT_NE(scanningList(model), ListID(0));
    ASSERT_TRUE(pumpUntil([&] { return script.gate->reached.load(); }));
    model.cancelScan();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
    EXPECT_TRUE(model.folders().empty());
    f.expectWholeRead();
}

TEST(PatchedReload, ABackgroundReloadItOvertakesIsBegunAgain) {
    PatchedReloadFixture f;
    AppModel& model = f.make();
    writeList(model.store(), listAt(100));
    model.reloadLists();
    ASSERT_EQ(model.lists().size(), 1u);

    // Written by another command: only a whole read finds it.
    writeList(model.store(), listAt(200));
    model.reloadListsInBackground();
    model.reloadListsOf({}, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return model.lists().size() == 2; }));
    f.expectWholeRead();
}

TEST(PatchedReload, ListsFromTheServicesAreReadWhole) {
    PatchedReloadFixture f;
    KelvaneInfo made;
    made.id = ListID(77);
    made.name = "From elsewhere";
    AppServices services = f.fakes.make(f.folder.file("Library.sqlite"));
    services.readLists = [made](FileStore&) { return std::vector<KelvaneInfo>{made}; };
    f.model = readyModel(std::move(services));
    ASSERT_TRUE(f.model->reloadListsOf({}, std::nullopt));
    ASSERT_EQ(f.model->lists().size(), 1u);
    EXPECT_EQ(f.model->lists().front().name, "From elsewhere");
}

}  // namespace
}  // namespace kel
