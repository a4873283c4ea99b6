/*
 * Checks how the application model opens, keeps, replaces and closes the list shown for the
 * sidebar selection, and the comparison tied to it. Typically a test first writes lists and
 * folders through the fixture's store, then calls open(), which gives that store up and builds a
 * model on the same library file; later writes go through the model's own store. The open list
 * changes as soon as the selection does, whereas its rows arrive by a refresh that has to be
 * waited for.
 */
#include <gtest/gtest.h>

#include "app/model/tests/support/AppHarness.h"

namespace kel {
namespace {

using namespace kel::testing;
using Layout = ListViewModel::Layout;

// In these tests created decides which scan of a folder is the newest, and the 3 files are the row
// count expected after a refresh.
ListSpec savedList(double created, std::optional<TrackedFolderID> folder = std::nullopt) {
    ListSpec spec;
    spec.created = created;
    spec.saved = true;
    spec.folder = folder;
    spec.files = 3;
    return spec;
}

class AppModelOpenList : public ::testing::Test {
  protected:
    void SetUp() override {
        library = folder.file("Library.sqlite");
        store = FileStore::open(library, testOptions());
    }
    // Waits for background list work to end before the members, among them the temporary folder
    // with the library, are destroyed.
    void TearDown() override { ListViewModel::backgroundPool().waitForDone(); }
    std::unique_ptr<AppModel> open() {
        // From here store is null, so everything a test writes through it has to come before
        // open().
        store.reset();
        return readyModel(fakes.make(library));
    }
    static bool refreshed(AppModel& model) {
        // Waits until the open list is idle with nothing pending. The version check keeps a list
        // still at version 0 from passing merely because it is idle.
        return pumpUntil([&] {
            return model.openList() && !model.openList()->isRefreshing() &&
                   !model.openList()->refreshPending() && model.openList()->version() > 0;
        });
    }

    TemporaryFolder folder;
    FilePath library;
    std::shared_ptr<FileStore> store;
    FakeServices fakes;
};

TEST_F(AppModelOpenList, TheRememberedLayoutOpensNewLists) {
    const ListID list = writeList(store, savedList(100));
    store.reset();
    struct Row {
        std::optional<std::string> stored;
        Layout expected;
    };
    for (const Row& r : std::vector<Row>{
             {std::nullopt, Layout::list}, {"tree", Layout::tree}, {"bogus", Layout::list}}) {
        // Fresh services for each row give it preferences of its own, so a layout stored for one
        // row can't reach the next. Declared before the model, they are also destroyed after it.
        FakeServices services;
        if (r.stored) services.preferences->set("LastLayout", *r.stored);
        auto model = readyModel(services.make(library));
        model->selectList(list);
        ASSERT_NE(model->openList(), nullptr);
        EXPECT_EQ(model->openList()->layout(), r.expected) << r.stored.value_or("absent");
        EXPECT_EQ(model->openList()->listID(), list);
        EXPECT_TRUE(refreshed(*model));
        EXPECT_EQ(model->openList()->orderedIDs().size(), 3u);
    }
}

TEST_F(AppModelOpenList, TheLayoutIsRememberedWhenTheSelectionMoves) {
    const ListID a = writeList(store, savedList(100));
    const ListID b = writeList(store, savedList(200));
    auto model = open();
    model->selectList(a);
    model->openList()->setLayout(Layout::gallery);
    model->selectList(b);
    EXPECT_EQ(fakes.preferences->string("LastLayout"), "gallery");
    EXPECT_EQ(model->openList()->layout(), Layout::gallery);
    model->openList()->setLayout(Layout::insights);
    model->setSidebarSelection(std::nullopt);
    EXPECT_EQ(model->openList(), nullptr);
    EXPECT_EQ(fakes.preferences->string("LastLayout"), "insights");
}

TEST_F(AppModelOpenList, TheSameSelectionKeepsTheSameListState) {
    const ListID a = writeList(store, savedList(100));
    auto model = open();
    int openListSignals = 0;
    QObject::connect(model.get(), &AppModel::openListChanged, [&] { ++openListSignals; });
    model->selectList(a);
    ListViewModel* first = model->openList();
    ASSERT_NE(first, nullptr);
    model->selectList(a);
    EXPECT_EQ(model->openList(), first);
    model->setSidebarSelection(SidebarItem::duplicates(a));
    EXPECT_EQ(model->openList(), first);
    EXPECT_EQ(openListSignals, 1);
    // The argument true makes the same selection open anew, which the second signal shows; first
    // may be dangling from here on, so it must not be used.
    model->openSelectedList(true);
    EXPECT_NE(model->openList(), nullptr);
    EXPECT_EQ(openListSignals, 2);
}

TEST_F(AppModelOpenList, FoldersOpenTheirNewestScanAndOlderScansAreReadOnly) {
    const TrackedFolderID f = insertFolder(store, "/r");
    const TrackedFolderID empty = insertFolder(store, "/e");
    const ListID older = writeList(store, savedList(100, f));
    const ListID newer = writeList(store, savedList(200, f));
    const ListID plain = writeList(store, savedList(300));
    auto model = open();

    model->setSidebarSelection(SidebarItem::folder(empty));
    EXPECT_EQ(model->openList(), nullptr);
    EXPECT_EQ(model->columns().activeOwner(), std::nullopt);

    model->setSidebarSelection(SidebarItem::folder(f));
    ASSERT_NE(model->openList(), nullptr);
    EXPECT_EQ(model->openList()->listID(), newer);
    EXPECT_FALSE(model->openList()->isReadOnly());
    EXPECT_EQ(model->columns().activeOwner(), ColumnLayoutOwner::folder(f));

    // In f the scan created at 100 is superseded by the one at 200, hence read-only, but it still
    // uses the folder's columns. The list plain has no folder, so it is writable and owns its
    // columns.
    model->selectList(older);
    EXPECT_TRUE(model->openList()->isReadOnly());
    EXPECT_EQ(model->columns().activeOwner(), ColumnLayoutOwner::folder(f));

    model->selectList(plain);
    EXPECT_FALSE(model->openList()->isReadOnly());
    EXPECT_EQ(model->columns().activeOwner(), ColumnLayoutOwner::list(plain));
}

TEST_F(AppModelOpenList, AReloadUpdatesTheOpenListsRecordUnlessItIsScanning) {
    const ListID a = writeList(store, savedList(100));
    auto model = open();
    model->selectList(a);
    model->store()->lists().rename(a, "Renamed");
    model->reloadLists();
    EXPECT_EQ(model->openList()->info()->name, "Renamed");
    // While the flag is set a reload leaves the open list's record alone: the store says "Again",
    // the list still "Renamed".
    model->openList()->setIsScanning(true);
    model->store()->lists().rename(a, "Again");
    model->reloadLists();
    EXPECT_EQ(model->openList()->info()->name, "Renamed");
}

TEST_F(AppModelOpenList, AComparisonLivesWhileItsTargetIsShownAndItsListsExist) {
    const ListID base = writeList(store, savedList(100));
    const ListID target = writeList(store, savedList(200));
    const ListID other = writeList(store, savedList(300));
    auto model = open();
    auto compare = [&] {
        model->setComparison(std::make_unique<ComparisonModel>(
            model.get(), model->store(), *model->listInfo(base), *model->listInfo(target)));
    };
    model->selectList(target);
    compare();
    model->selectList(target);
    EXPECT_NE(model->comparison(), nullptr);
    model->selectList(other);
    EXPECT_EQ(model->comparison(), nullptr);

    model->selectList(other);
    compare();
    model->selectList(other);  // the same selection, but not the target
    EXPECT_EQ(model->comparison(), nullptr);

    model->selectList(target);
    compare();
    model->reloadLists();
    EXPECT_NE(model->comparison(), nullptr);
    // The target stays selected and present; losing the base alone is enough to end the comparison
    // at the next reload.
    model->store()->lists().deleteList(base);
    model->reloadLists();
    EXPECT_EQ(model->comparison(), nullptr);
}

TEST_F(AppModelOpenList, AComparisonKeepsItsRecordsAndShownTypes) {
    KelvaneInfo base, target;
    base.id = ListID(1);
    target.id = ListID(2);
    ComparisonModel comparison(nullptr, nullptr, base, target);
    EXPECT_EQ(comparison.base().id, ListID(1));
    EXPECT_EQ(comparison.target().id, ListID(2));
    EXPECT_EQ(comparison.result(), nullptr);
    EXPECT_TRUE(comparison.shownTypes().empty());
    int changes = 0;
    QObject::connect(&comparison, &ComparisonModel::shownTypesChanged, [&] { ++changes; });
    comparison.setShownTypes({ChangeType::added});
    // The same set again must not signal, hence one change for two calls.
    comparison.setShownTypes({ChangeType::added});
    EXPECT_EQ(changes, 1);
}

TEST_F(AppModelOpenList, DestroyingTheModelWithARefreshRunningIsSafe) {
    const ListID a = writeList(store, savedList(100));
    auto model = open();
    model->selectList(a);
    // The search text sets off a refresh that the model is destroyed under; the 30 ms of event
    // loop afterwards gives late results a chance to arrive with the model gone.
    model->openList()->setSearchText("f");
    model.reset();
    pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(AppModel::shared(), nullptr);
}

}  // namespace
}  // namespace kel
