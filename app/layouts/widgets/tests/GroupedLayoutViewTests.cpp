// The grouped layout over a real list, offscreen: the "Group by" box, the
// header rows (not selectable, skipped by the arrow keys, painted across,
// pinned at the top), checks over a selection, a header click's sort, the
// row actions made by the window's factory; and the grabs people look at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QUndoStack>

#include "app/layouts/widgets/GroupedLayoutView.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/model/AppModel.h"
#include "app/model/FolderAccess.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/WindowViews.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// Fixture that puts 120 records in a store and shows them through a real list model and grouped
// view. A test calls makeView, which loads the list, sets its grouping and then builds the view
// over it; choose and settleView then drive the picker and run the event loop until background
// work has landed. Checks read the view's group index, the table and the list model, which share
// one selection and one grouping. The view holds a reference to the list model, so it has to go
// first whenever either is replaced.
class GroupedLayoutViewTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records;
        // With i % 5 picking the folder, each one gets 24 records. "/2024" has none directly
        // inside it, only "/2024/Snow", so the folder titles show no group for 2024 by itself.
        const std::vector<std::string> folders = {"", "/2023", "/2023/Trip", "/2024/Snow",
                                                  "/Scans"};
        for (int i = 0; i < 120; ++i) {
            // Each fourth record is a PDF, which gives 30 PDFs and 90 images.
            const bool image = i % 4 != 0;
            FileRecord r = fileRecord(i,
                                      "/home/ada/Pictures" + folders[size_t(i % 5)] + "/IMG_" +
                                          std::to_string(1000 + i) + (image ? ".jpg" : ".pdf"),
                                      "/home/ada/Pictures", 150000 + 1000 * i,
                                      image ? FileKind::image : FileKind::pdf);
            r.setValue(ColumnID::kind, CellValue::text(image ? "JPEG image" : "PDF document"));
            // Only multiples of 6 get a duplicate group, so 20 records have one. Those i are even,
            // so 1 + i % 4 yields just 1 and 3: i = 0 goes to group 1, i = 6 to group 3, ten
            // records each. The other 100 leave the value unset.
            if (i % 6 == 0) r.setValue(ColumnID::duplicateGroup, CellValue::integer(1 + i % 4));
            records.push_back(r);
        }
        list = writeList(store, records, "/home/ada/Pictures");
        empty = writeList(store, {}, "/home/ada/Empty");
    }
    // The view goes before the model it refers to. Waiting for the pool then lets running jobs
    // finish, and the last processEvents delivers what they queued while the fixture still exists.
    void TearDown() override {
        view.reset();
        listModel.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }

    void makeView(ListID id, GroupBy by = GroupBy::folder, GroupedModel::Builder builder = {},
                  QSize size = {1240, 780}) {
        // A test may call this repeatedly, so the old view is dropped before the list model under
        // it is replaced.
        view.reset();
        listModel =
            std::make_unique<ListViewModel>(store, id, store->lists().info(id), preferences);
        ASSERT_TRUE(settle(*listModel));
        // Set before the view is constructed, so the view starts out with this grouping and needs
        // no second build to reach it.
        listModel->setGroupBy(by);
        view = std::make_unique<GroupedLayoutView>(*listModel, columns, *preferences, &access,
                                                   RowSource::Reads{}, std::move(builder));
        view->resize(size);
        view->show();
        settleView();
    }
    // Waits until the view has applied at least one result and has no pending work, running build
    // or read for visible rows. Emptying the pool inside the condition matters because a finished
    // job still needs the event loop to deliver its result, and that delivery may start another
    // job. After the first apply the count stays above zero, so later calls depend on the other
    // conditions.
    void settleView() {
        pumpListUntil([&] {
            ListViewModel::backgroundPool().waitForDone();
            return view->coordinator().applyCount() > 0 && !view->coordinator().hasPending() &&
                   !view->model().isBuilding() && view->model().source().visibleInFlight().empty();
        });
        pumpListFor(std::chrono::milliseconds(30));
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const auto& g : view->model().groupIndex().groups) out.push_back(g.title);
        return out;
    }
    // Picks an entry as a user would. QComboBox sends activated only for user interaction, not for
    // setCurrentIndex, so the signal is emitted by hand. It is also sent when the entry is already
    // current, as with a real box.
    void choose(const QString& title) {
        QComboBox* picker = view->picker();
        const int item = picker->findText(title);
        ASSERT_GE(item, 0);
        picker->setCurrentIndex(item);
        emit picker->activated(item);
        settleView();
    }

    ListID list{0};
    ListID empty{0};
    // Declared ahead of the column store and folder access because their initializers use it. The
    // view comes last, so it is also destroyed before the list model.
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ColumnLayoutStore columns{preferences};
    FolderAccess access{preferences};
    std::unique_ptr<ListViewModel> listModel;
    std::unique_ptr<GroupedLayoutView> view;
};

TEST_F(GroupedLayoutViewTest, TheBoxListsTheSixGroupingsAndWritesTheListsGrouping) {
    makeView(list);
    QComboBox* picker = view->picker();
    QStringList shown;
    for (int i = 0; i < picker->count(); ++i) shown << picker->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Folder", "Kind", "Year modified", "Year created", "Extension",
                                  "Duplicate set"}));
    EXPECT_EQ(picker->currentText(), "Folder");
    EXPECT_EQ(view->table()->accessibleName(), "Files in groups");
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            "Pictures", "Pictures \u25B8 2023", "Pictures \u25B8 2023 \u25B8 Trip",
                            "Pictures \u25B8 2024 \u25B8 Snow", "Pictures \u25B8 Scans"}));
    // Choosing the grouping already in force must not start another build, so the counter has to
    // stay put.
    const int builds = view->model().buildsStarted();
    choose("Folder");
    EXPECT_EQ(view->model().buildsStarted(), builds);
    choose("Kind");
    EXPECT_EQ(listModel->groupBy(), GroupBy::kind);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Images", "PDF"}));
    // The other direction: a grouping set on the list model has to show up in the box.
    listModel->setGroupBy(GroupBy::fileExtension);
    settleView();
    EXPECT_EQ(picker->currentText(), "Extension");
    EXPECT_EQ(titles(), (std::vector<std::string>{"JPG", "PDF"}));
}

TEST_F(GroupedLayoutViewTest, ArrowKeysPassOverHeaderRows) {
    makeView(list, GroupBy::kind);
    GroupedTableView* table = view->table();
    // The row just above the second group's header. The header of Images is row 0 and its 90
    // records are rows 1 to 90, so this is 90, the PDF header is 91, and Down must land on 92.
    const int lastImage = int(view->model().groupIndex().headerRows[1]) - 1;
    table->setFocus();
    table->selectionModel()->setCurrentIndex(
        view->model().index(lastImage, 3),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), lastImage + 2);
    EXPECT_EQ(listModel->selection().size(), 1u);
    EXPECT_TRUE(listModel->selection().count(*view->model().rowID(lastImage + 2)));
    // A click on a header selects nothing.
    table->clearSelection();
    // The click point is in viewport coordinates, so row 0 must be scrolled into view for the
    // click to hit it.
    table->scrollToTop();
    QCoreApplication::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(60, table->rowViewportPosition(0) + 5));
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
}

TEST_F(GroupedLayoutViewTest, ACheckOnASelectedRowChecksTheWholeSelection) {
    makeView(list, GroupBy::kind);
    GroupedModel& model = view->model();
    GroupedTableView* table = view->table();
    // Rows 1 to 4 across the full width: four records, as row 0 is the header.
    table->selectionModel()->select(
        QItemSelection(model.index(1, 0), model.index(4, model.columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    const int checked = *sectionOfIdentifier(kCheckedColumn);
    EXPECT_TRUE(model.setData(model.index(2, checked), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(listModel->checked().size(), 4u);
    // Row 9 is outside the selection, so only that record is added: 4 + 1 = 5. The header row
    // below refuses the check.
    EXPECT_TRUE(model.setData(model.index(9, checked), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(listModel->checked().size(), 5u);
    EXPECT_FALSE(model.setData(model.index(0, checked), Qt::Checked, Qt::CheckStateRole));
}

TEST_F(GroupedLayoutViewTest, AHeaderClickSortsTheListWithoutStoringTheSort) {
    makeView(list, GroupBy::kind);
    QHeaderView* header = view->table()->horizontalHeader();
    const int size = *sectionOfIdentifier("size");
    // A hidden section has no place to click, so the position worked out next would mean nothing.
    ASSERT_FALSE(header->isSectionHidden(size));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(size) + 10, header->height() / 2));
    // The list model has to finish sorting before the view can settle on groups built from the new
    // order.
    ASSERT_TRUE(settle(*listModel));
    settleView();
    ASSERT_FALSE(listModel->sort().empty());
    EXPECT_EQ(listModel->sort().front().column, ColumnID::size);
    EXPECT_FALSE(preferences->contains("ListSort"));
    // The sort changes the order inside groups; the groups themselves and their order stay.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Images", "PDF"}));
}

TEST_F(GroupedLayoutViewTest, TheFirstVisibleRowsGroupIsPinned) {
    makeView(list, GroupBy::folder);
    GroupedTableView* table = view->table();
    // At the very top the first header is itself in view, so nothing is pinned.
    EXPECT_EQ(table->pinnedGroup(), -1);
    // Scroll values are pixels with rows 22 high: 225 is 5 pixels into row 10, inside the first
    // group's rows 0 to 24.
    table->verticalScrollBar()->setValue(22 * 10 + 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->pinnedGroup(), 0);
    // Five folders of 24 rows: row 60 is in the third.
    table->verticalScrollBar()->setValue(22 * 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->pinnedGroup(), 2);
}

TEST_F(GroupedLayoutViewTest, ANewVersionKeepsTheScrollAndANewGroupingGoesToTheSelection) {
    makeView(list, GroupBy::folder);
    QScrollBar* bar = view->table()->verticalScrollBar();
    bar->setValue(22 * 60);
    const int builds = view->model().buildsStarted();
    listModel->scheduleRefresh();
    ASSERT_TRUE(settle(*listModel));
    settleView();
    // One refresh must cost exactly one build, and the scroll position has to survive it.
    EXPECT_EQ(view->model().buildsStarted(), builds + 1);
    EXPECT_EQ(bar->value(), 22 * 60);

    choose("Kind");
    // With nothing selected, a new grouping starts at the top.
    EXPECT_EQ(bar->value(), 0);
    const RowID last = view->model().groupIndex().ids.back();
    listModel->setSelection({last});
    choose("Extension");
    // Turns a position among the records into a table row by counting the headers above it.
    // Position 119 with two groups is row 121.
    const int row =
        int(view->model().groupIndex().row(int64_t(view->model().groupIndex().ids.size()) - 1));
    EXPECT_EQ(view->model().rowID(row), last);
    EXPECT_TRUE(view->table()->selectionModel()->isRowSelected(row, {}));
    EXPECT_GT(bar->value(), 0);
}

TEST_F(GroupedLayoutViewTest, TheWindowsLayoutActsOnRecordRowsThroughTheRowActions) {
    AppServices services;
    services.preferences = preferences;
    AppModel app(store, std::make_unique<FolderAccess>(preferences), true, services);
    QUndoStack stack;
    FakePrompts prompts;
    FakeDesktop desktop;
    // The hooks are one shared object, filled before the factory runs so that the row actions it
    // makes work on the local stack, prompts and desktop.
    RowActionHooks& hooks = RowActionHooks::shared();
    hooks.undoStack = &stack;
    hooks.prompts = &prompts;
    hooks.desktop = &desktop;
    listModel =
        std::make_unique<ListViewModel>(store, list, store->lists().info(list), preferences);
    ASSERT_TRUE(settle(*listModel));
    listModel->setGroupBy(GroupBy::kind);
    LayoutInputs inputs;
    inputs.app = &app;
    inputs.list = listModel.get();
    view.reset(static_cast<GroupedLayoutView*>(GroupedLayoutView::make(inputs, nullptr)));
    // Cleared once the view exists, because the shared hooks would otherwise keep pointers to this
    // test's locals after it ends.
    hooks = RowActionHooks{};
    view->resize(1240, 780);
    view->show();
    settleView();
    RowActions* actions = view->coordinator().rowActions();
    ASSERT_TRUE(actions);
    GroupedTableView* table = view->table();
    // Until the row actions' jobs are done and the table shows `ids` rows.
    auto settleActions = [&](std::optional<size_t> ids = std::nullopt) {
        EXPECT_TRUE(pumpListUntil([&] {
            return actions->pendingJobs() == 0 &&
                   (!ids || view->model().groupIndex().ids.size() == *ids);
        }));
        ASSERT_TRUE(settle(*listModel));
        settleView();
    };
    auto rowCenter = [&](int row) {
        return QPoint(60, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
    };

    // Delete removes the selected record row; undo puts it back.
    const size_t rows = view->model().groupIndex().ids.size();
    const RowID chosen = *view->model().rowID(2);
    table->setFocus();
    table->selectionModel()->setCurrentIndex(
        view->model().index(2, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(view->coordinator().selectedIDs(), std::vector<RowID>{chosen});
    QTest::keyClick(table, Qt::Key_Delete);
    settleActions(rows - 1);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Remove from List");
    EXPECT_EQ(view->model().groupIndex().ids.size(), rows - 1);
    EXPECT_FALSE(listModel->orderedIDs().empty());
    for (RowID id : view->model().groupIndex().ids) EXPECT_NE(id, chosen);
    stack.undo();
    settleActions(rows);
    EXPECT_EQ(view->model().groupIndex().ids.size(), rows);

    // A right click on a record row opens the row menu for it; on a header
    // row nothing is selected and no menu opens.
    table->scrollToTop();
    table->clearSelection();
    QCoreApplication::processEvents();
    // Sends the context menu event itself, since a simulated right button press does not produce
    // one. Menus are then found as children of the table. Their texts are copied before each menu
    // is deleted, so the next call sees only its own menu.
    auto rightClick = [&](int row) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, rowCenter(row),
                                table->viewport()->mapToGlobal(rowCenter(row)));
        QCoreApplication::sendEvent(table->viewport(), &event);
        settleActions();
        QList<QMenu*> menus = table->findChildren<QMenu*>();
        QStringList titles;
        for (QMenu* menu : menus) {
            for (QAction* action : menu->actions()) titles << action->text();
            delete menu;
        }
        return titles;
    };
    EXPECT_TRUE(rightClick(0).isEmpty());
    const QStringList titles = rightClick(1);
    EXPECT_TRUE(titles.contains("Open")) << titles.join("|").toStdString();
    EXPECT_TRUE(titles.contains("Remove from List")) << titles.join("|").toStdString();

    // A double click opens a record row's item and does nothing on a header.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowCenter(0));
    settleActions();
    EXPECT_TRUE(desktop.calls.empty());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowCenter(1));
    settleActions();
    ASSERT_EQ(desktop.calls.size(), 1u);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(desktop.calls.front().rfind("open /home/ada/Pictures", 0), 0u)
        << desktop.calls.front();
    // The view goes now rather than in TearDown, because the app, undo stack, prompts and desktop
    // it was given are locals that die when this body returns.
    view.reset();
}

// Saves an image of each of six states at two window sizes, twelve files in all. The pictures are
// for people to judge; the test itself checks only that they were saved and that the empty and
// failed states have no rows.
TEST_F(GroupedLayoutViewTest, Grabs) {
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    // Stands in for the group builder and throws, which puts the view in its failed state.
    auto failing = [](const ViewSpec&, GroupBy, const CancellationToken&) -> GroupIndex {
        throw std::runtime_error("disk I/O error");
    };
    struct Shot {
        const char* name;
        bool emptyList;
        GroupBy by;
        bool fail;
        int scroll;
    };
    // The scroll of the pinned shot is 668, which is 8 pixels into row 30. That row is in the
    // second folder group, rows 25 to 49, so its header has scrolled out of view.
    const Shot shots[] = {{"folder", false, GroupBy::folder, false, 0},
                          {"folder-pinned", false, GroupBy::folder, false, 22 * 30 + 8},
                          {"duplicates", false, GroupBy::duplicateSet, false, 0},
                          {"kind", false, GroupBy::kind, false, 0},
                          {"empty", true, GroupBy::folder, false, 0},
                          {"failed", false, GroupBy::kind, true, 0}};
    for (const QSize size : {QSize(1240, 780), QSize(900, 560)})
        for (const Shot& shot : shots) {
            makeView(shot.emptyList ? empty : list, shot.by,
                     shot.fail ? GroupedModel::Builder(failing) : GroupedModel::Builder{}, size);
            if (shot.scroll) {
                view->table()->verticalScrollBar()->setValue(shot.scroll);
                // Scrolling brings in rows whose values may still have to be read, so the grab
                // waits for them.
                settleView();
            }
            if (shot.fail || shot.emptyList) {
                EXPECT_EQ(view->model().rowCount(), 0);
            }
            // The first shot becomes grouped-folder-1240x780.png.
            const QString name = QStringLiteral("%1/grouped-%2-%3x%4.png")
                                     .arg(dir)
                                     .arg(shot.name)
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(view->grab().save(name)) << name.toStdString();
        }
}

}  // namespace
}  // namespace kel
