// The file table over a real list, offscreen: the coalesced apply, the
// scroll position kept or reset by the view, the selection and check boxes,
// the context-menu click, the header's double click, the thumbnails' row
// height, the modified dates; and the grabs people look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/model/FolderAccess.h"
#include "app/table/DebugProbe.h"
#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/GridTableView.h"
#include "app/values/ValueFormatter.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// The modified date of the fixture's record `i`: 5 March 2024 14:07:30 UTC,
// then three days and an hour earlier for each later record.
TimePoint modifiedDate(int i) {
    // Record 1 gives 1709384850, and record 399 lies 399 × 73 hours back, some 1213 days, so no
    // two records share a date.
    return TimePoint::fromUnixSeconds(1709647650.0 - i * 262800.0);
}

// Holds a settled list of 400 records for each test, which then calls makeView itself, so that it
// can choose the size and the reads. After changing the list model or the inputs a test has to
// settle again before it looks at the table, as the view applies changes later, from the event
// loop.
class FileGridViewTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records;
        // Every third record, starting with 0, is a text file and the others are images. The
        // numbers 1000 to 400000 never repeat, so a sort by size has exactly one right order.
        for (int i = 0; i < 400; ++i) {
            FileRecord r = fileRecord(i,
                                      "/home/ada/Pictures/Trip " + std::to_string(i % 9) + "/IMG_" +
                                          std::to_string(1000 + i) + (i % 3 ? ".jpg" : ".txt"),
                                      "/home/ada/Pictures", 1000 * (i + 1),
                                      i % 3 ? FileKind::image : FileKind::text);
            r.setValue(ColumnID::kind, CellValue::text(i % 3 ? "JPEG image" : "Plain text"));
            // Modified dates a few days and hours apart, as scanned files have.
            r.setValue(ColumnID::date, CellValue::date(modifiedDate(i)));
            records.push_back(r);
        }
        list = writeList(store, records, "/home/ada/Pictures");
        listModel =
            std::make_unique<ListViewModel>(store, list, store->lists().info(list), preferences);
        // A failure here is fatal, and gtest then skips the test's body, so tests may take the
        // model as settled.
        ASSERT_TRUE(settle(*listModel));
    }
    void TearDown() override {
        // The view was built on *listModel, so it has to go first.
        view.reset();
        listModel.reset();
        // Work still in the background pool is waited for after the model is gone, and the events
        // it posted are then delivered here, not during a later test.
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }

    void makeView(RowSource::Reads reads = {}, QSize size = {1240, 780}) {
        // Noted before the move below, after which `reads` can no longer be relied on to tell.
        readsHeld = bool(reads);
        view = std::make_unique<FileGridView>(*listModel, columns, *preferences, &access,
                                              std::move(reads));
        view->resize(size);
        view->show();
        settleView();
    }
    // Until the list is applied and the rows on screen are read (unless the
    // reads are held).
    void settleView() {
        // Each turn drains the background pool and then asks whether the view has caught up:
        // nothing pending, the model's current version applied, no visible row still being read,
        // and the selection mapped. Held reads never finish, so without readsHeld the third
        // condition could never come true.
        pumpListUntil([&] {
            ListViewModel::backgroundPool().waitForDone();
            return !view->coordinator().hasPending() &&
                   view->coordinator().appliedVersion() == listModel->version() &&
                   (readsHeld || view->model().source().visibleInFlight().empty()) &&
                   !view->coordinator().isMappingSelection();
        });
        // A little more time for events that the last apply itself has posted.
        pumpListFor(std::chrono::milliseconds(30));
    }
    // The model settles before the view, because settleView compares against the model's version:
    // the other way round, the view could match the old version and the wait would end too early.
    void refreshList() {
        listModel->scheduleRefresh();
        ASSERT_TRUE(settle(*listModel));
        settleView();
    }
    int scroll() const { return view->table()->verticalScrollBar()->value(); }
    // The identifier must belong to a known column, as the result is dereferenced without a check.
    int section(std::string_view identifier) const { return *sectionOfIdentifier(identifier); }

    ListID list{0};
    // Declared ahead of columns and access, whose initialisers use it. Members are destroyed in
    // reverse order, so the preferences also outlive both.
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ColumnLayoutStore columns{preferences};
    FolderAccess access{preferences};
    std::unique_ptr<ListViewModel> listModel;
    std::unique_ptr<FileGridView> view;
    bool readsHeld = false;
};

TEST_F(FileGridViewTest, ShowsTheListsRowsAsATableNamedFiles) {
    makeView();
    GridTableView* table = view->table();
    EXPECT_EQ(table->model()->rowCount(), 400);
    EXPECT_EQ(table->accessibleName(), "Files");
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 22);
    EXPECT_TRUE(table->alternatingRowColors());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_TRUE(table->horizontalHeader()->sectionsMovable());
    const QModelIndex first = table->model()->index(0, section("name"));
    // Real contents can be expected at once, because makeView returns only after the visible rows
    // have been read.
    EXPECT_FALSE(first.data(PlaceholderRole).toBool());
    EXPECT_FALSE(first.data().toString().isEmpty());
    EXPECT_EQ(DebugProbe::shared().grid, &view->coordinator());
}

TEST_F(FileGridViewTest, ShowsEachRowsModifiedDateAsTheFormatterWritesIt) {
    makeView();
    const QAbstractItemModel* model = view->table()->model();
    const int dates = section("date");
    // Rows on screen: the ones read.
    for (int row : {0, 1, 17, 30}) {
        const QString shown = model->index(row, dates).data().toString();
        // The fixture numbers each record by its place in the fixture.
        const uint32_t record = listModel->orderedIDs()[size_t(row)].record();
        SCOPED_TRACE(row);
        EXPECT_FALSE(shown.isEmpty());
        // The expected text comes from the same formatter, so the test doesn't depend on one fixed
        // spelling of the date.
        EXPECT_EQ(shown.toStdString(),
                  ValueFormatter::shared().text(CellValue::date(modifiedDate(int(record))),
                                                ColumnID::date));
    }
}

TEST_F(FileGridViewTest, InputsWithinOnePassApplyOnceWithTheLatest) {
    makeView();
    // A difference is checked, not a total, since making the view has already applied inputs.
    const int before = view->coordinator().applyCount();
    GridInputs inputs = view->currentInputs();
    for (bool thumbnails : {true, false, true}) {
        inputs.thumbnails = thumbnails;
        view->coordinator().schedulePending(inputs);
    }
    // Scheduling alone applies nothing; the one apply happens when the event loop runs.
    EXPECT_EQ(view->coordinator().applyCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->coordinator().applyCount(), before + 1);
    // The last input had thumbnails on, hence 34; had the middle one won, the rows would be 22
    // high.
    EXPECT_EQ(view->table()->verticalHeader()->defaultSectionSize(), 34);
}

TEST_F(FileGridViewTest, ThumbnailsSwitchTheRowHeightAndTheArtworkWidth) {
    makeView();
    QHeaderView* header = view->table()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(section("artwork")), 20);
    preferences->set("ShowThumbnails", true);
    // Setting the preference is followed by updateInputs, which hands the view its new inputs, and
    // by a wait for the deferred apply.
    view->updateInputs();
    settleView();
    EXPECT_EQ(view->table()->verticalHeader()->defaultSectionSize(), 34);
    EXPECT_EQ(header->sectionSize(section("artwork")), 34);
    EXPECT_NE(view->model().cells().thumbnailAccess(), nullptr);
    preferences->set("ShowThumbnails", false);
    view->updateInputs();
    settleView();
    EXPECT_EQ(view->table()->verticalHeader()->defaultSectionSize(), 22);
    EXPECT_EQ(header->sectionSize(section("artwork")), 20);
    // Switching off must undo all three effects: row height, artwork width and the access to
    // thumbnails.
    EXPECT_EQ(view->model().cells().thumbnailAccess(), nullptr);
}

TEST_F(FileGridViewTest, ANewVersionOfTheSameViewKeepsTheScrollAndAnotherViewGoesToTheSelection) {
    makeView();
    view->table()->scrollToBottom();
    settleView();
    const int bottom = scroll();
    // Guards the check below: in a table that couldn't scroll, a kept position and a reset one
    // would both be 0.
    ASSERT_GT(bottom, 0);
    refreshList();
    EXPECT_EQ(scroll(), bottom);
    // Another sort with nothing selected: the top.
    listModel->setSort({QuerySort{ColumnID::size, false}});
    ASSERT_TRUE(settle(*listModel));
    settleView();
    EXPECT_EQ(scroll(), 0);
    // Another sort with a selection: its first row shows, still selected.
    const RowID picked = listModel->orderedIDs()[5];
    listModel->setSelection({picked});
    listModel->setSort({QuerySort{ColumnID::size, true}});
    ASSERT_TRUE(settle(*listModel));
    settleView();
    const int row =
        int(std::find(listModel->orderedIDs().begin(), listModel->orderedIDs().end(), picked) -
            listModel->orderedIDs().begin());
    // The second sort reverses the first, and the sizes are all different, so row 5 moves to 399 −
    // 5 = 394. That is far from the top, where the view stood before.
    EXPECT_GT(row, 300);
    EXPECT_TRUE(view->table()->selectionModel()->isRowSelected(row, {}));
    // The rows under the viewport's first and last pixel bound what is on screen; the picked row
    // has to lie between them, both ends included.
    const auto [lower, upper] = std::pair{
        view->table()->rowAt(0), view->table()->rowAt(view->table()->viewport()->height() - 1)};
    EXPECT_LE(lower, row);
    EXPECT_GE(upper, row);
}

TEST_F(FileGridViewTest, TheUsersSelectionReachesTheListByID) {
    makeView();
    GridTableView* table = view->table();
    table->selectRow(3);
    // The table knows rows and the list knows IDs, so row 3 has to arrive as the ID at that place
    // in the current order.
    EXPECT_EQ(listModel->selection(), (ListViewModel::RowSet{listModel->orderedIDs()[3]}));
    table->selectAll();
    settleView();
    EXPECT_EQ(listModel->selection().size(), 400u);
    // The header keeps a selection of its own, always empty: it never walks
    // the rows to ask whether a column is wholly selected.
    QItemSelectionModel* headerSelection = table->horizontalHeader()->selectionModel();
    ASSERT_TRUE(headerSelection);
    EXPECT_NE(headerSelection, table->selectionModel());
    EXPECT_EQ(headerSelection->model(), table->model());
    EXPECT_FALSE(headerSelection->hasSelection());
}

// Home and End, with or without Ctrl, go to the first and last row and
// select it, keeping the column: never sideways along the row.
TEST_F(FileGridViewTest, HomeAndEndMoveUpAndDownNeverSideways) {
    makeView();
    GridTableView* table = view->table();
    const int column = section("size");
    // A plain QTableView moves Home and End along the row, which would change this column.
    table->setCurrentIndex(table->model()->index(5, column));
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
        QTest::keyClick(table, Qt::Key_End, modifiers);
        EXPECT_EQ(table->currentIndex().row(), 399);
        EXPECT_EQ(table->currentIndex().column(), column);
        EXPECT_TRUE(table->selectionModel()->isRowSelected(399, {}));
        QTest::keyClick(table, Qt::Key_Home, modifiers);
        EXPECT_EQ(table->currentIndex().row(), 0);
        EXPECT_EQ(table->currentIndex().column(), column);
    }
}

TEST_F(FileGridViewTest, ACheckBoxOfASelectedRowChangesTheWholeSelection) {
    makeView();
    GridTableView* table = view->table();
    // The Rows flag widens the single column given here to whole rows 0 to 2.
    table->selectionModel()->select(
        QItemSelection(table->model()->index(0, 0), table->model()->index(2, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QAbstractItemModel* model = table->model();
    // Row 1 is in the selection, so one tick checks all three selected rows.
    ASSERT_TRUE(
        model->setData(model->index(1, section("checked")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(listModel->checked().size(), 3u);
    // Row 7 lies outside the selection, so it is checked by itself: 3 + 1 = 4.
    ASSERT_TRUE(
        model->setData(model->index(7, section("checked")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(listModel->checked().size(), 4u);
    EXPECT_EQ(model->index(2, section("checked")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(FileGridViewTest, ARightClickOnAnUnselectedRowSelectsItAlone) {
    makeView();
    GridTableView* table = view->table();
    int menus = 0;
    table->rowMenu = [&](const QPoint&) { ++menus; };
    table->selectRow(1);
    // 5 points below the top of row 4, well within its height of 22.
    const int y = table->rowViewportPosition(4) + 5;
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(100, y),
                            table->viewport()->mapToGlobal(QPoint(100, y)));
    // Sent straight to the viewport with no mouse press before it, so the context-menu event alone
    // has to move the selection from row 1 to row 4.
    QCoreApplication::sendEvent(table->viewport(), &click);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(4, {}));
    EXPECT_FALSE(table->selectionModel()->isRowSelected(1, {}));
}

TEST_F(FileGridViewTest, ADoubleClickOnTheHeaderActivatesNothing) {
    makeView();
    GridTableView* table = view->table();
    std::vector<int> activated;
    table->activate = [&](int row) { activated.push_back(row); };
    QHeaderView* header = table->horizontalHeader();
    const int x = header->sectionViewportPosition(section("name")) + 20;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_TRUE(activated.empty());
    // The same double click on the body must activate row 2 exactly once, which shows that the
    // callback works and that the header's silence means something.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       QPoint(x, table->rowViewportPosition(2) + 5));
    EXPECT_EQ(activated, std::vector<int>{2});
}

TEST_F(FileGridViewTest, AHeaderClickSortsTheListAndRemembersIt) {
    makeView();
    QHeaderView* header = view->table()->horizontalHeader();
    const int x = header->sectionViewportPosition(section("size")) + 10;
    // Makes sure that the section starts at or right of the viewport's left edge, so the click
    // lands inside it.
    ASSERT_GE(x, 10);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    ASSERT_FALSE(listModel->sort().empty());
    EXPECT_EQ(listModel->sort().front().column, ColumnID::size);
    // The sort must also be written to the preferences, not only set on the model.
    EXPECT_TRUE(preferences->contains("ListSort"));
}

// ---- Grabs ----

QPalette gridDarkPalette() {
    // Roles not set below keep the colours of a default palette.
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 40));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(42, 110, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Light, QColor(70, 70, 72));
    p.setColor(QPalette::Midlight, QColor(60, 60, 62));
    p.setColor(QPalette::Mid, QColor(50, 50, 52));
    p.setColor(QPalette::Dark, QColor(20, 20, 20));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

TEST_F(FileGridViewTest, Grabs) {
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    const QSize sizes[] = {{1240, 780}, {900, 560}};
    for (const QSize& size : sizes)
        for (bool thumbnails : {false, true})
            for (bool held : {false, true})
                for (bool dark : {false, true}) {
                    // 2 sizes × 2 × 2 × 2 make 16 combinations; leaving out dark placeholders
                    // drops 4, so 12 pictures are saved.
                    if (dark && held) continue;
                    // Set before the view is made, so it starts out with the right row height.
                    preferences->set("ShowThumbnails", thumbnails);
                    RowSource::Reads reads;
                    // Held reads never come back: every row stays a placeholder.
                    if (held) reads = [](RowRead) {};
                    makeView(reads, size);
                    view->table()->selectRow(2);
                    listModel->setChecked({listModel->orderedIDs()[1]});
                    if (dark) view->setPalette(gridDarkPalette());
                    settleView();
                    // For example, the small size with thumbnails and held reads becomes
                    // file-grid-900x560-thumbnails-placeholders.png.
                    const QString name = QString("%1/file-grid-%2x%3%4%5%6.png")
                                             .arg(dir)
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(thumbnails ? "-thumbnails" : "")
                                             .arg(held ? "-placeholders" : "")
                                             .arg(dark ? "-dark" : "");
                    EXPECT_TRUE(view->grab().save(name)) << name.toStdString();
                    // Dropped before the next round, because makeView builds the new view before
                    // its assignment would destroy the old one, and two views would then share the
                    // list model for a while.
                    view.reset();
                }
}

}  // namespace
}  // namespace kel
