// The gallery's row actions as the window makes them: the removal key
// with undo on the window's stack, the row menu of a right click, and a
// double click that opens only an item whose record is read.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QUndoStack>

#include <memory>

#include "app/layouts/widgets/GalleryView.h"
#include "app/list/ListViewModel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/WindowViews.h"
#include "testing/StoreTestSupport.h"
#include "testing/TemporaryFolder.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

constexpr int kGalleryActionItems = 6;

// Six image rows in a real store, shown by a real gallery, with the undo stack, desktop and
// prompts replaced by members the tests can inspect.
class GalleryRowActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app = readyModel(services.make(folder.file("Library.sqlite")));
        ASSERT_TRUE(app);
        std::vector<FileRecord> records;
        for (int i = 0; i < kGalleryActionItems; ++i)
            records.push_back(fileRecord(i, "/r/photo" + std::to_string(i) + ".png", "/r", 1000 + i,
                                         FileKind::image));
        listID = writeList(app->store(), records, "/r");
        app->reloadLists();
        list = std::make_unique<ListViewModel>(app->store(), listID, app->listInfo(listID),
                                               services.preferences);
        // The list finishes its first refresh before the view is built on it, so the view starts
        // from the complete set of rows.
        ASSERT_TRUE(pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); }));
        RowActionHooks& hooks = RowActionHooks::shared();
        // The hooks are one process-wide object. They point at this fixture's members from here
        // until TearDown puts an empty set in their place.
        hooks.undoStack = &stack;
        hooks.desktop = &desktop;
        hooks.prompts = &prompts;
        LayoutInputs inputs;
        inputs.app = app.get();
        inputs.list = list.get();
        // With a null parent the view belongs to the unique_ptr alone.
        view.reset(static_cast<GalleryView*>(GalleryView::make(inputs, nullptr)));
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->rowActions());
        view->resize(1240, 780);
        view->show();
        ASSERT_TRUE(settle(kGalleryActionItems));
    }
    void TearDown() override {
        // The order matters. The view goes first because it works on the list and the app; the
        // hooks then let go of the members; the pool finishes its jobs and their queued results
        // are delivered while the list still exists; the list and the app go last.
        view.reset();
        RowActionHooks::shared() = RowActionHooks{};
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        list.reset();
        app.reset();
    }
    // Until the gallery shows `count` items, every one of them read.
    bool settle(int count) {
        GalleryModel& model = view->model();
        return pumpUntil([&] {
            if (list->isRefreshing() || list->refreshPending() || model.hasPending() ||
                model.isQuerying() || model.rowCount() != count)
                return false;
            // grab() forces a paint on each round, so whatever the grid requests while painting is
            // under way before the records are checked.
            view->grab();
            for (int i = 0; i < count; ++i)
                if (!model.readyRecord(i)) return false;
            // A row action still running on the pool could change the list after the wait, so the
            // gallery is not settled until none is left.
            return view->rowActions()->pendingJobs() == 0;
        });
    }
    void select(int item) {
        // Goes through the grid's selection model, as a user's click would, so the list model
        // learns of it from the view.
        view->grid()->selectionModel()->select(view->model().index(item),
                                               QItemSelectionModel::ClearAndSelect);
    }

    TemporaryFolder folder;
    FakeServices services;
    std::unique_ptr<AppModel> app;
    ListID listID{0};
    std::unique_ptr<ListViewModel> list;
    QUndoStack stack;
    FakeDesktop desktop;
    FakePrompts prompts;
    std::unique_ptr<GalleryView> view;
};

TEST_F(GalleryRowActionsTest, TheRemovalKeyTakesTheSelectedItemAndUndoPutsItBack) {
    // Copied by value: the model's id vector changes once the row is removed.
    const RowID removed = view->model().ids()[2];
    select(2);
    view->grid()->setFocus();
    QTest::keyClick(view->grid(), Qt::Key_Delete);
    ASSERT_TRUE(settle(kGalleryActionItems - 1));
    EXPECT_EQ(list->orderedIDs().size(), size_t(kGalleryActionItems - 1));
    const std::vector<RowID>& left = view->model().ids();
    EXPECT_EQ(std::find(left.begin(), left.end(), removed), left.end());
    // One key press gives one undo command, whose text the window can show beside Undo.
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Remove from List");

    stack.undo();
    ASSERT_TRUE(settle(kGalleryActionItems));
    // The item is back at index 2, its old place, not appended at the end.
    EXPECT_EQ(view->model().ids()[2], removed);
}

TEST_F(GalleryRowActionsTest, ARightClickOpensTheRowMenuOfTheClickedItem) {
    GalleryGridView* grid = view->grid();
    const QPoint at = grid->visualRect(view->model().index(3)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->mapToGlobal(at));
    // A scroll area receives context menu events through its viewport, and the point is in
    // viewport coordinates.
    QCoreApplication::sendEvent(grid->viewport(), &click);
    EXPECT_EQ(list->selection(), (ListViewModel::RowSet{view->model().ids()[3]}));
    QMenu* menu = nullptr;
    // The selection is checked straight after the event, but the menu is polled for, since it may
    // open later in the event loop. It is found as a child of the grid.
    ASSERT_TRUE(pumpUntil([&] { return (menu = grid->findChild<QMenu*>()) != nullptr; }));
    EXPECT_FALSE(menu->actions().isEmpty());
    menu->close();
}

TEST_F(GalleryRowActionsTest, SpaceTogglesThePreviewOfTheSelection) {
    select(1);
    view->grid()->setFocus();
    QTest::keyClick(view->grid(), Qt::Key_Space);
    PreviewController& preview = view->previewController();
    // The first Space gives the shared preview window to this gallery's controller; the second
    // makes it let go. Both are awaited because the change need not happen within the key press.
    ASSERT_TRUE(pumpUntil([&] { return preview.isControlling(); }));
    EXPECT_EQ(PreviewWindow::shared().controller(), &preview);
    EXPECT_EQ(preview.urls(), std::vector<FilePath>{FilePath("/r/photo1.png")});
    QTest::keyClick(view->grid(), Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return !preview.isControlling(); }));
}

TEST_F(GalleryRowActionsTest, OnlyAnItemWhoseRecordIsReadOpens) {
    GalleryGridView* grid = view->grid();
    // A copy, so the ids stay usable whatever the model does after the eviction.
    const std::vector<RowID> ids = view->model().ids();
    // A record the pager no longer holds is not read: nothing opens.
    const RowID unread = ids[4];
    view->model().pager().evict(std::span<const RowID>(&unread, 1));
    ASSERT_FALSE(view->model().readyRecord(4));
    grid->activate(4);
    // Item 9 lies past the last of six, and activating it must be ignored too.
    grid->activate(kGalleryActionItems + 3);
    // The jobs are drained before the empty check; otherwise an open still on its way would be
    // missed.
    ASSERT_TRUE(pumpUntil([&] { return view->rowActions()->pendingJobs() == 0; }));
    EXPECT_TRUE(desktop.calls.empty());

    grid->activate(1);
    ASSERT_TRUE(pumpUntil([&] { return !desktop.calls.empty(); }));
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"open /r/photo1.png"});
}

// Thousands of selected items: their targets are read on the pool and
// every one of them leaves the list.
TEST(GalleryLargeRemovalTest, TheRemovalKeyTakesThousandsOfSelectedItems) {
    constexpr int kItems = 5000;
    // 3500 of 5000 go, so 1500 stay.
    constexpr int kRemoved = 3500;
    TemporaryFolder folder;
    FakeServices services;
    std::unique_ptr<AppModel> app = readyModel(services.make(folder.file("Library.sqlite")));
    ASSERT_TRUE(app);
    std::vector<FileRecord> records;
    // Adding 100000 gives names of equal length, so text order is creation order: photo100002
    // comes before photo100010, whereas photo2 would come after photo10.
    for (int i = 0; i < kItems; ++i)
        records.push_back(fileRecord(i, "/r/photo" + std::to_string(100000 + i) + ".png", "/r",
                                     1000 + i, FileKind::image));
    const ListID listID = writeList(app->store(), records, "/r");
    app->reloadLists();
    auto list = std::make_unique<ListViewModel>(app->store(), listID, app->listInfo(listID),
                                                services.preferences);
    QUndoStack stack;
    FakeDesktop desktop;
    FakePrompts prompts;
    RowActionHooks& hooks = RowActionHooks::shared();
    hooks.undoStack = &stack;
    hooks.desktop = &desktop;
    hooks.prompts = &prompts;
    LayoutInputs inputs;
    inputs.app = app.get();
    inputs.list = list.get();
    std::unique_ptr<GalleryView> view(
        static_cast<GalleryView*>(GalleryView::make(inputs, nullptr)));
    ASSERT_TRUE(view && view->rowActions());
    view->resize(1240, 780);
    view->show();
    // Unlike the fixture's settle, this does not ask for each record to be read; with 5000 items
    // only the state and the row count are checked.
    auto settled = [&](int count) {
        GalleryModel& model = view->model();
        return pumpUntil([&] {
            return !list->isRefreshing() && !list->refreshPending() && !model.hasPending() &&
                   !model.isQuerying() && model.rowCount() == count &&
                   view->rowActions()->pendingJobs() == 0;
        });
    };
    ASSERT_TRUE(settled(kItems));

    // One range covers items 0 to 3499, so the selection itself stays a single entry however many
    // items it spans.
    view->grid()->selectionModel()->select(
        QItemSelection(view->model().index(0), view->model().index(kRemoved - 1)),
        QItemSelectionModel::ClearAndSelect);
    view->grid()->setFocus();
    // Backspace is a removal key as well; the fixture's test covers Delete.
    QTest::keyClick(view->grid(), Qt::Key_Backspace);
    // The undo command marks the removal as made; the gallery's own requery is awaited after it.
    ASSERT_TRUE(pumpUntil([&] { return stack.count() == 1; }));
    ASSERT_TRUE(settled(kItems - kRemoved));
    EXPECT_EQ(list->orderedIDs().size(), size_t(kItems - kRemoved));

    stack.undo();
    // Undo is followed in two steps: first the list has its 5000 ids again, then the gallery has
    // caught up with the list.
    ASSERT_TRUE(pumpUntil([&] { return list->orderedIDs().size() == size_t(kItems); }));
    ASSERT_TRUE(settled(kItems));

    // Same order as the fixture's TearDown. The hooks point at locals of this test, so they are
    // cleared before those go out of scope.
    view.reset();
    RowActionHooks::shared() = RowActionHooks{};
    ListViewModel::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    list.reset();
    app.reset();
}

}  // namespace
}  // namespace kel
