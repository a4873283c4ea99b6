// The list's preview from outside its layout (the inspector's "Preview"
// button runs togglePreviewPanel): in each layout that has a selection it
// opens the one preview window on the selected file and closes it again,
// and a layout that went away leaves no toggle behind.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QUndoStack>

#include <memory>

#include "app/layouts/widgets/GalleryView.h"
#include "app/layouts/widgets/GroupedLayoutView.h"
#include "app/layouts/widgets/TreeLayoutView.h"
#include "app/list/ListViewModel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/PreviewPanel.h"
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

// Each row carries a pointer to the member of PreviewPanelHooks that its layout fills, so the loop
// can read `hooks.*slot` on the shared object and run the same body for the four layouts.
struct PanelLayout {
    const char* name;
    ListViewModel::Layout layout;
    QWidget* (*make)(const LayoutInputs&, QWidget*);
    PreviewPanelHooks::Layout PreviewPanelHooks::*slot;
};

const PanelLayout kPanelLayouts[] = {
    {"table", ListViewModel::Layout::list, &FileGridView::make, &PreviewPanelHooks::table},
    {"grouped", ListViewModel::Layout::grouped, &GroupedLayoutView::make,
     &PreviewPanelHooks::grouped},
    {"tree", ListViewModel::Layout::tree, &TreeLayoutView::make, &PreviewPanelHooks::tree},
    {"gallery", ListViewModel::Layout::gallery, &GalleryView::make, &PreviewPanelHooks::gallery},
};

class PreviewPanelTest : public ::testing::Test {
  protected:
    // The four records get ids 0 to 3, and their names and sizes rise with the ids, so ascending
    // order by any of the three is the same. The hooks are filled here, before a test makes a
    // view.
    void SetUp() override {
        app = readyModel(services.make(folder.file("Library.sqlite")));
        ASSERT_TRUE(app);
        std::vector<FileRecord> records;
        for (int i = 0; i < 4; ++i)
            records.push_back(fileRecord(i, "/r/photo" + std::to_string(i) + ".png", "/r", 1000 + i,
                                         FileKind::image));
        listID = writeList(app->store(), records, "/r");
        app->reloadLists();
        RowActionHooks& hooks = RowActionHooks::shared();
        hooks.undoStack = &stack;
        hooks.desktop = &desktop;
        hooks.prompts = &prompts;
    }
    // The shared hooks hold raw pointers to this fixture's members, so they are emptied first.
    // Then the background work is waited for and its queued events are delivered while the app
    // model and its store still exist; only after that is the model destroyed.
    void TearDown() override {
        RowActionHooks::shared() = RowActionHooks{};
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        app.reset();
    }

    TemporaryFolder folder;
    FakeServices services;
    std::unique_ptr<AppModel> app;
    ListID listID{0};
    QUndoStack stack;
    FakeDesktop desktop;
    FakePrompts prompts;
};

TEST_F(PreviewPanelTest, OpensAndClosesThePreviewOfTheSelectedFileInEveryLayout) {
    for (const PanelLayout& c : kPanelLayouts) {
        SCOPED_TRACE(c.name);
        // Each layout gets a new list model, so no selection or layout carries over from the round
        // before; only the app, the store and the preferences are shared.
        auto list = std::make_unique<ListViewModel>(app->store(), listID, app->listInfo(listID),
                                                    services.preferences);
        list->setLayout(c.layout);
        ASSERT_TRUE(pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); }));
        LayoutInputs inputs;
        inputs.app = app.get();
        inputs.list = list.get();
        inputs.version = list->version();
        std::unique_ptr<QWidget> view(c.make(inputs, nullptr));
        ASSERT_TRUE(view);
        view->resize(1240, 780);
        view->show();
        PreviewPanelHooks& hooks = PreviewPanelHooks::shared();
        ASSERT_TRUE((hooks.*c.slot).live());
        auto* items = qobject_cast<QAbstractItemView*>((hooks.*c.slot).view.data());
        ASSERT_NE(items, nullptr);

        // Index 2 is the third of four rows. With the records in ascending order that is
        // photo2.png, the path expected from the window below.
        const RowID chosen = list->orderedIDs().at(2);
        list->setSelection({chosen});
        list->scheduleRefresh();
        // The selection was set on the list model, not on the view. The toggle has to wait until
        // the view's own selection model shows it, and grab() makes the view lay out and paint on
        // each poll.
        ASSERT_TRUE(pumpUntil([&] {
            view->grab();
            return !list->isRefreshing() && items->selectionModel() &&
                   items->selectionModel()->selectedIndexes().size() > 0;
        }));

        // Fetched before the toggle so that the wait can poll the same window for both its
        // visibility and its controller.
        PreviewWindow& window = PreviewWindow::shared(view.get());
        togglePreviewPanel();
        ASSERT_TRUE(pumpUntil([&] { return window.isVisible() && window.controller(); }));
        EXPECT_EQ(window.controller()->urls(), std::vector<FilePath>{FilePath("/r/photo2.png")});
        // The table, grouped table and tree take the focus first.
        if (c.slot != &PreviewPanelHooks::gallery) EXPECT_EQ(livePreviewView(hooks), items);
        togglePreviewPanel();
        ASSERT_TRUE(pumpUntil([&] { return !window.isVisible(); }));

        // Gone with its view: the button no longer reaches it.
        view.reset();
        EXPECT_FALSE((hooks.*c.slot).live());
        // No expectation follows this toggle: with the view destroyed, the call just has to return
        // without reaching for it.
        togglePreviewPanel();
        // Work still running for this round ends, and its events are delivered, before the list
        // model is destroyed.
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        list.reset();
    }
}

}  // namespace
}  // namespace kel
