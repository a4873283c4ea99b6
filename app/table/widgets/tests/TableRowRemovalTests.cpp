// Removing many selected rows of the file table with the keyboard: the
// selection's targets are read on the pool, every selected row leaves the
// list, and the undo entry puts them all back.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/model/AppModel.h"
#include "app/model/FolderAccess.h"
#include "app/table/RowActions.h"
#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/GridTableView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// Fixture with a real model, table view and row actions over one stored list. Only the desktop is
// a fake, and undo entries land in a vector instead of an undo stack, so a test can inspect an
// entry and run it by hand. Work passes between the pool and the main thread, so tests call
// settleView before they look at results.
class TableRowRemovalTest : public ViewStoreTest {
  protected:
    static constexpr int kRows = 6000;

    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records;
        records.reserve(kRows);
        // Counting from 100000 gives each name six digits, f100000 to f105999, so sorting the
        // names as text gives the same order as sorting by number.
        for (int i = 0; i < kRows; ++i)
            records.push_back(fileRecord(i, "/r/f" + std::to_string(100000 + i) + ".txt", "/r",
                                         10 * (i + 1), FileKind::text));
        list = writeList(store, records);
        AppServices services;
        services.preferences = preferences;
        // Mount changes are ignored, so nothing outside the test can trigger a refresh through
        // this service.
        services.watchMounts = [](std::function<void()>) {};
        app = std::make_unique<AppModel>(store, std::make_unique<FolderAccess>(preferences), true,
                                         services);
        listModel =
            std::make_unique<ListViewModel>(store, list, store->lists().info(list), preferences);
        ASSERT_TRUE(settle(*listModel));
        view = std::make_unique<FileGridView>(*listModel, columns, *preferences, &access,
                                              RowSource::Reads{});
        view->resize(1240, 780);
        view->show();
        RowActionServices rowServices;
        rowServices.desktop = &desktop;
        // The fixture takes ownership of each entry; a non-empty vector is also the tests' signal
        // that a removal has been done.
        rowServices.pushUndo = [this](std::unique_ptr<RemovalUndo> entry) {
            undo.push_back(std::move(entry));
        };
        actions = new RowActions(*app, *listModel, rowServices, view.get());
        view->coordinator().setRowActions(actions);
        // This must come after actions is set, because settleView asks it for its pending jobs.
        settleView();
    }
    // The view goes first because it works on the model. The pool is then drained and its queued
    // results are delivered while the model and the app still exist. Undo entries are dropped
    // before the model, and the last wait catches jobs started during the teardown itself.
    void TearDown() override {
        view.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        undo.clear();
        listModel.reset();
        app.reset();
        ListViewModel::backgroundPool().waitForDone();
    }
    // Waits until pool, model, view and row actions are all idle. One pass is not enough: a
    // finished pool job can queue a result on the main thread, and that result can start another
    // job. Comparing the versions makes sure the view shows the model's latest rows and not an
    // earlier state.
    void settleView() {
        pumpListUntil([&] {
            ListViewModel::backgroundPool().waitForDone();
            return !view->coordinator().hasPending() &&
                   view->coordinator().appliedVersion() == listModel->version() &&
                   !view->coordinator().isMappingSelection() && !listModel->isRefreshing() &&
                   !listModel->refreshPending() && actions->pendingJobs() == 0;
        });
    }
    // Replaces the selection with the rows from first to last, both included, so 0 to 3999 selects
    // 4,000. Naming column 0 is enough because the Rows flag widens the range to whole rows. The
    // table's selection reaches the model only after being mapped, hence the wait.
    void selectRows(int first, int last) {
        GridTableView* table = view->table();
        table->selectionModel()->select(
            QItemSelection(view->model().index(first, 0), view->model().index(last, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settleView();
    }

    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ColumnLayoutStore columns{preferences};
    FolderAccess access{preferences};
    ListID list{0};
    std::unique_ptr<AppModel> app;
    std::unique_ptr<ListViewModel> listModel;
    std::unique_ptr<FileGridView> view;
    FakeDesktop desktop;
    RowActions* actions = nullptr;
    std::vector<std::unique_ptr<RemovalUndo>> undo;
};

TEST_F(TableRowRemovalTest, BackspaceRemovesEverySelectedRowAndUndoPutsThemBack) {
    // A copy, not a reference, because the model's own order changes with the removal and is
    // compared with this one after the undo.
    const std::vector<RowID> before = listModel->orderedIDs();
    ASSERT_EQ(before.size(), size_t(kRows));
    // Two ranges: the targets keep the display order across them.
    GridTableView* table = view->table();
    selectRows(0, 3999);
    // Without the Clear flag this range is added to the first: 4,000 and 500 rows make 4,500, and
    // rows 4000 to 4999 stay unselected.
    table->selectionModel()->select(
        QItemSelection(view->model().index(5000, 0), view->model().index(5499, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    settleView();
    ASSERT_EQ(listModel->selection().size(), 4500u);

    std::vector<RowTarget> seen;
    // The targets are handed to a callback that may run later, so they are read only after
    // settling.
    view->coordinator().selectedTargets([&](RowTargets targets) { seen = std::move(targets); });
    settleView();
    ASSERT_EQ(seen.size(), 4500u);
    EXPECT_EQ(seen.front().rowID, before[0]);
    // The first range fills positions 0 to 3999, so position 4000 is the first row of the second
    // range, shown at 5000. The last target, at position 4499, is row 5499.
    EXPECT_EQ(seen[4000].rowID, before[5000]);
    EXPECT_EQ(seen.back().rowID, before[5499]);

    table->setFocus();
    QTest::keyClick(table, Qt::Key_Backspace);
    // The key only starts the removal: targets are read first and the entry is pushed later, so
    // the wait is for the entry itself.
    pumpListUntil([&] {
        settleView();
        return !undo.empty();
    });
    settleView();
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo.front()->removed().count(), 4500u);
    // Of 6,000 rows 1,500 remain, and the model and the table must agree on that.
    EXPECT_EQ(listModel->orderedIDs().size(), size_t(kRows - 4500));
    EXPECT_EQ(view->model().rowCount(), kRows - 4500);
    EXPECT_TRUE(listModel->selection().empty());

    // Undoing also runs in the background. Afterwards the rows must be back at their old places,
    // not just present, and selected again.
    undo.front()->undo();
    pumpListUntil([&] {
        settleView();
        return !undo.front()->isBusy();
    });
    settleView();
    EXPECT_EQ(listModel->orderedIDs(), before);
    EXPECT_EQ(listModel->selection().size(), 4500u);
}

TEST_F(TableRowRemovalTest, TheRowMenuActsOnTheWholeSelection) {
    selectRows(100, 2599);
    RowTargets menuTargets;
    view->coordinator().selectedTargets(
        [&](RowTargets targets) { menuTargets = std::move(targets); });
    settleView();
    ASSERT_EQ(menuTargets.size(), 2500u);
    const std::vector<RowMenuItem> items = actions->buildRowMenu(menuTargets);
    // The item is found by its command, so the test does not depend on its title or place in the
    // menu. Its action is then called directly, without opening a menu.
    auto remove = std::find_if(items.begin(), items.end(), [](const RowMenuItem& item) {
        return item.command == RowCommand::remove;
    });
    ASSERT_NE(remove, items.end());
    ASSERT_TRUE(remove->enabled && remove->action);
    remove->action();
    pumpListUntil([&] {
        settleView();
        return !undo.empty();
    });
    settleView();
    // Rows 100 to 2599 are 2,500 rows, which leaves 3,500 in the list.
    EXPECT_EQ(undo.front()->removed().count(), 2500u);
    EXPECT_EQ(listModel->orderedIDs().size(), size_t(kRows - 2500));
}

// The menu over a selection holds the selected rows as their ids and
// reads one page of targets to open; Copy Paths reads every page when
// chosen, so the rows past the first page are copied too, in the order
// shown.
TEST_F(TableRowRemovalTest, TheRowMenuOverTheSelectionCopiesEveryPath) {
    // Starting at row 10 rather than 0 makes a wrong offset show up in the copied text.
    selectRows(10, 2509);
    std::optional<RowActions::MenuRows> menu;
    // Two steps, both answering through callbacks: the selection is handed over as pages of rows,
    // then menuRows turns them into what the menu needs. The optional stays empty until the second
    // answer arrives.
    view->coordinator().selectedRows([&](RowTargetPages rows) {
        actions->menuRows(std::move(rows), [&](RowActions::MenuRows made) { menu = made; });
    });
    pumpListUntil([&] {
        settleView();
        return menu.has_value();
    });
    ASSERT_EQ(menu->rows.size(), 2500u);
    // The count covers the whole selection, while only one full page of targets has been read so
    // far.
    EXPECT_EQ(menu->firstPage.size(), RowTargetPages::kPageSize);
    EXPECT_FALSE(menu->allChecked);
    const std::vector<RowMenuItem> items = actions->buildRowMenu(*menu);
    auto copyPaths = std::find_if(items.begin(), items.end(), [](const RowMenuItem& item) {
        return item.command == RowCommand::copyPaths;
    });
    ASSERT_NE(copyPaths, items.end());
    ASSERT_TRUE(copyPaths->enabled && copyPaths->action);
    copyPaths->action();
    pumpListUntil([&] {
        settleView();
        return !desktop.calls.empty();
    });
    const std::vector<RowID>& shown = listModel->orderedIDs();
    std::string expected = "copy text ";
    // The expected text is built from the store's records, not from the target pages under test.
    // Paths are separated by line breaks, with none after the last.
    for (size_t row = 10; row <= 2509; ++row) {
        if (row > 10) expected += '\n';
        expected += store->views().record(shown[row])->url.text();
    }
    // All the pages must end up in a single copy; one call per page would leave only the last page
    // on the clipboard.
    ASSERT_EQ(desktop.calls.size(), 1u);
    EXPECT_EQ(desktop.calls[0], expected);
}

}  // namespace
}  // namespace kel
