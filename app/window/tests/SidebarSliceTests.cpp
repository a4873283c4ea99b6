// The sidebar applies a large difference a slice per turn of the event
// loop: the rows end as a model made at once shows them, in order at every
// turn, the selection stays on its row, and a reload or a deleted list
// meanwhile takes over from where the rows stand. The lists read in the
// background replace the lists only while no later reload began.
#include <gtest/gtest.h>

#include <QItemSelectionModel>

#include <set>

#include "app/window/SidebarModel.h"
#include "app/window/tests/support/WindowHarness.h"

namespace kel {
namespace {

using namespace kel::testing;

// Writes a plain list named `name`, made `created` seconds after the
// reference date (newer lists come first).
ListID slicedList(AppModel& model, const std::string& name, double created) {
    ListSpec spec;
    spec.roots = {{"/data/" + name, true}};
    spec.created = created;
    const ListID id = writeList(model.store(), spec);
    model.store()->lists().rename(id, name);
    return id;
}

// Every row, depth first, as "title" or "  title" for a folder's scan.
std::vector<std::string> allRows(const SidebarModel& model) {
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        rows.push_back(index.data().toString().toStdString());
        for (int child = 0; child < model.rowCount(index); ++child)
            rows.push_back("  " + model.index(child, 0, index).data().toString().toStdString());
    }
    return rows;
}

// The names of the list rows in the order shown.
std::vector<std::string> listRows(const SidebarModel& model) {
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount(); ++row)
        if (const KelvaneInfo* list = model.listAt(model.index(row, 0)))
            names.push_back(list->name);
    return names;
}

struct SliceFixture : WindowFixture {
    std::unique_ptr<SidebarModel> sidebar;
    int resets = 0;
    int largestInsert = 0;

    void makeSidebar(int sliceRows) {
        sidebar = std::make_unique<SidebarModel>(*model);
        sidebar->setSliceRows(sliceRows);
        QObject::connect(sidebar.get(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(sidebar.get(), &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             largestInsert = std::max(largestInsert, last - first + 1);
                         });
    }
    // The rows a model made now over the same application model shows.
    std::vector<std::string> expectedRows() { return allRows(SidebarModel(*model)); }
    // Turns the event loop until the sidebar has applied everything.
    bool finish() {
        return pumpUntil([this] { return !sidebar->isApplying(); });
    }
};

TEST(SidebarSlices, ALargeDifferenceArrivesInSlicesInOrder) {
    SliceFixture f;
    AppModel& model = f.make();
    f.makeSidebar(10);
    for (int i = 0; i < 60; ++i) slicedList(model, "List " + std::to_string(100 + i), 1000 + i);
    model.reloadLists();
    EXPECT_TRUE(f.sidebar->isApplying()) << "60 rows wait for later turns";
    EXPECT_LT(listRows(*f.sidebar).size(), 60u);
    // Newest first at every turn.
    int turns = 0;
    while (f.sidebar->isApplying() && turns < 1000) {
        const std::vector<std::string> names = listRows(*f.sidebar);
        EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend())) << "turn " << turns;
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_GT(turns, 3);
    EXPECT_EQ(allRows(*f.sidebar), f.expectedRows());
    EXPECT_LE(f.largestInsert, 10);
    EXPECT_EQ(f.resets, 0);
}

TEST(SidebarSlices, TheSelectionStaysOnItsRowAcrossASlicedReload) {
    SliceFixture f;
    AppModel& model = f.make();
    const ListID kept = slicedList(model, "Kept", 500);
    const ListID gone = slicedList(model, "Gone", 400);
    model.reloadLists();
    f.makeSidebar(8);
    QItemSelectionModel selection(f.sidebar.get());
    selection.setCurrentIndex(f.sidebar->listIndex(kept),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Forty newer lists come above it, an older one goes below it.
    for (int i = 0; i < 40; ++i) slicedList(model, "New " + std::to_string(10 + i), 1000 + i);
    model.store()->lists().deleteList(gone);
    model.reloadLists();
    ASSERT_TRUE(f.sidebar->isApplying());
    ASSERT_TRUE(f.finish());
    EXPECT_EQ(allRows(*f.sidebar), f.expectedRows());
    const QModelIndexList selected = selection.selectedRows();
    ASSERT_EQ(selected.size(), 1);
    ASSERT_NE(f.sidebar->listAt(selected.front()), nullptr);
    EXPECT_EQ(f.sidebar->listAt(selected.front())->id, kept);
    EXPECT_EQ(selection.currentIndex(), f.sidebar->listIndex(kept));
}

// Over more than a thousand lists the rows are made on the pool, which
// marks the records unchanged since the rows made before: the renamed lists'
// rows change, the others don't, and the rows end as a model made at once
// shows them, also when a second reload arrives while the first one's rows
// are being made.
TEST(SidebarSlices, RowsMadeOnThePoolEndAsAFreshBuild) {
    SliceFixture f;
    AppModel& model = f.make();
    std::vector<ListID> lists;
    for (int i = 0; i < 1100; ++i)
        lists.push_back(slicedList(model, "List " + std::to_string(10000 + i), 1000 + i));
    model.reloadLists();
    f.makeSidebar(400);
    ASSERT_EQ(listRows(*f.sidebar).size(), 1100u);
    std::set<int64_t> changed;
    QObject::connect(
        f.sidebar.get(), &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& first, const QModelIndex& last) {
            for (int row = first.row(); row <= last.row(); ++row)
                if (const KelvaneInfo* list = f.sidebar->listAt(f.sidebar->index(row, 0)))
                    changed.insert(list->id.rawValue);
        });

    // Renamed and deleted lists; the rows' texts were made before.
    allRows(*f.sidebar);
    for (int i = 0; i < 1100; i += 100) model.store()->lists().rename(lists[size_t(i)], "Renamed");
    model.store()->lists().deleteList(lists[5]);
    model.reloadListsInBackground();
    ASSERT_TRUE(pumpUntil([&] { return model.lists().size() == 1099; }));
    ASSERT_TRUE(f.finish());
    EXPECT_EQ(allRows(*f.sidebar), f.expectedRows());
    std::set<int64_t> renamed;
    for (int i = 0; i < 1100; i += 100) renamed.insert(lists[size_t(i)].rawValue);
    EXPECT_EQ(changed, renamed);
    EXPECT_FALSE(f.sidebar->listIndex(lists[5]).isValid());

    // New lists, then a rename while their rows are being made.
    changed.clear();
    for (int i = 0; i < 3; ++i) slicedList(model, "New " + std::to_string(10 + i), 5000 + i);
    model.reloadLists();
    EXPECT_TRUE(f.sidebar->isApplying());
    QCoreApplication::processEvents();
    model.store()->lists().rename(lists[50], "Renamed later");
    model.reloadLists();
    ASSERT_TRUE(f.finish());
    EXPECT_EQ(allRows(*f.sidebar), f.expectedRows());
    EXPECT_EQ(changed, (std::set<int64_t>{lists[50].rawValue}));
    EXPECT_EQ(f.resets, 0);
}

// A reload that arrives while slices of the one before wait, and a list
// deleted then, whose row may not have been inserted yet.
TEST(SidebarSlices, AReloadOrADeletionWhileSlicesWaitTakesOver) {
    SliceFixture f;
    AppModel& model = f.make();
    f.makeSidebar(6);
    std::vector<ListID> lists;
    for (int i = 0; i < 30; ++i)
        lists.push_back(slicedList(model, "List " + std::to_string(10 + i), 1000 + i));
    const TrackedFolderID folder = insertFolder(model.store(), "/data/folder", "Folder");
    for (int i = 0; i < 12; ++i) {
        ListSpec scan;
        scan.roots = {{"/data/folder", true}};
        scan.folder = folder;
        scan.created = 2000 + i;
        writeList(model.store(), scan);
    }
    model.setFolderExpanded(folder, true);
    model.reloadLists();
    ASSERT_TRUE(f.sidebar->isApplying());
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.sidebar->isApplying());

    // Another reload: ten more lists, and the oldest of the first ten go.
    for (int i = 0; i < 10; ++i) slicedList(model, "Later " + std::to_string(10 + i), 3000 + i);
    for (int i = 0; i < 10; ++i) model.store()->lists().deleteList(lists[size_t(i)]);
    model.reloadLists();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.sidebar->isApplying());

    // The newest list, shown already, and the oldest left, perhaps not yet.
    model.deleteList(lists.back());
    model.deleteList(lists[10]);
    ASSERT_TRUE(f.finish());
    EXPECT_EQ(allRows(*f.sidebar), f.expectedRows());
    EXPECT_FALSE(f.sidebar->listIndex(lists.back()).isValid());
    EXPECT_FALSE(f.sidebar->listIndex(lists[10]).isValid());
    EXPECT_EQ(f.sidebar->rowCount(f.sidebar->folderIndex(folder)), 12);
    EXPECT_EQ(f.resets, 0);
}

TEST(SidebarSlices, ABackgroundReadGivesWayToALaterReload) {
    SliceFixture f;
    AppModel& model = f.make();
    f.makeSidebar(400);
    slicedList(model, "First", 1000);
    model.reloadListsInBackground();
    ASSERT_TRUE(pumpUntil([&] { return model.lists().size() == 1; }));
    EXPECT_EQ(listRows(*f.sidebar), (std::vector<std::string>{"First"}));

    // Read in the background before "Second" was written; a reload on the
    // main thread meanwhile sees both, and the stale read is dropped.
    model.reloadListsInBackground();
    slicedList(model, "Second", 2000);
    model.reloadLists();
    ASSERT_EQ(model.lists().size(), 2u);
    model.jobs().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.lists().size(), 2u);
    EXPECT_EQ(listRows(*f.sidebar), (std::vector<std::string>{"Second", "First"}));
}

}  // namespace
}  // namespace kel
