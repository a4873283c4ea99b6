// The changes screen in its states, grabbed light and dark at two sizes:
// computing, failed, no changes, a table with a selected row, no results;
// and the cards' enablement, highlight and toggling; the tree layout, the
// context menu and the export of the changes shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "app/export/ExportController.h"
#include "app/history/ChangesTableModel.h"
#include "app/history/ChangesTreeModel.h"
#include "app/history/widgets/ChangesExport.h"
#include "app/history/widgets/ChangesMenu.h"
#include "app/history/widgets/ChangesScreen.h"
#include "app/history/widgets/ChangesTreeView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/IconSegmentedPicker.h"
#include "app/window/widgets/WindowToolbar.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// The type decides which sides exist: an added entry has only a target, a removed one only a base,
// the others both. Sizes are fixed at 100 bytes before and 180 after, so an entry with both sides
// grows by 80, the figure sampleResult adds to its totals. The row ids 1 and 2 merely mark a side
// as present until sampleResult replaces them with stored rows.
ChangeEntry screenEntry(ChangeType type, std::string path, ChangeDetail detail = {}) {
    ChangeEntry e;
    e.change = type;
    e.detail = detail;
    e.setPath(std::move(path));
    if (type != ChangeType::added) {
        e.setBase(RowID(1));
        e.setBaseSize(100);
    }
    if (type != ChangeType::removed) {
        e.setTarget(RowID(2));
        e.setTargetSize(180);
    }
    // Only the folder differs from the new path: "Photos/img103.jpg" was "old/img103.jpg" before.
    // That fits the folderChanged detail sampleResult passes, and gives the tree its second top
    // folder.
    if (type == ChangeType::moved) e.setPreviousPath("old/" + std::string(nameOfPath(e.path())));
    return e;
}

// With a store, every entry's base and target rows are stored records
// with sizes and dates, so the metadata columns have values to show.
DiffResultPtr sampleResult(bool empty, const std::shared_ptr<FileStore>& store = nullptr) {
    auto result = std::make_shared<DiffResult>();
    result->summary.baseBytes = 4000;
    result->summary.targetBytes = 5200;
    // The empty result keeps its two byte sums but has no entries, totals or warning.
    if (empty) return result;
    const ChangeType types[] = {ChangeType::added, ChangeType::removed, ChangeType::modified,
                                ChangeType::moved};
    // The type follows i % 4, which gives ten entries of each: 0 is added, 1 removed, 2 modified,
    // 3 moved, 4 added again. Tests count on this: row 0 shows 180 bytes, entry 1 has no target,
    // and one card alone leaves ten rows.
    for (int i = 0; i < 40; ++i) {
        const ChangeType type = types[i % 4];
        result->entries.push_back(screenEntry(type, "Photos/img" + std::to_string(100 + i) + ".jpg",
                                              type == ChangeType::moved
                                                  ? ChangeDetail(ChangeDetail::folderChanged)
                                                  : ChangeDetail()));
        ChangeTotals& totals = result->summary.totals[type];
        totals.count += 1;
        totals.delta += type == ChangeType::added ? 180 : type == ChangeType::removed ? -100 : 80;
    }
    result->summary.warnings = {DiffWarning::unreadableFolders(1, 0)};
    // Without a store the entries keep their placeholder ids, which is enough for tests that look
    // at counts, cards, paths or menus.
    if (!store) return result;
    std::vector<FileRecord> bases, targets;
    // Both lists get a record for every entry, even for the side that entry lacks. So record i
    // belongs to entry i in either list, and the index can serve as the row number in the second
    // pass below.
    for (size_t i = 0; i < result->entries.size(); ++i) {
        const ChangeEntry& e = result->entries[i];
        for (bool target : {false, true}) {
            // The base record of a moved file lies at its old path: entry 3 has
            // "/srv/photos/old/img103.jpg" as base and "/srv/photos/Photos/img103.jpg" as target.
            const std::string path(!target && e.previousPath() ? *e.previousPath() : e.path());
            FileRecord r =
                testing::fileRecord(int64_t(i), "/srv/photos/" + path, "/srv/photos",
                                    target ? e.targetSize() : e.baseSize(), FileKind::image);
            // Fixed dates, independent of the clock: each entry is a day later than the one
            // before, and its target an hour later than its base.
            r.setValue(ColumnID::date,
                       CellValue::date(TimePoint::fromReferenceSeconds(
                           780000000.0 + 86400.0 * double(i) + (target ? 3600 : 0))));
            (target ? targets : bases).push_back(std::move(r));
        }
    }
    // The list ids are known only once the lists are written, so the entries get their real row
    // ids in a pass after this.
    const ListID baseList = testing::writeList(store, bases, "/srv/photos");
    const ListID targetList = testing::writeList(store, targets, "/srv/photos");
    for (size_t i = 0; i < result->entries.size(); ++i) {
        ChangeEntry& e = result->entries[i];
        // Only a side that is already there is pointed at its record. Setting both would give an
        // added entry a base and a removed one a target, and so change what the entry says.
        if (e.base()) e.setBase(RowID(baseList, uint32_t(i)));
        if (e.target()) e.setTarget(RowID(targetList, uint32_t(i)));
    }
    return result;
}

// Each test calls show() or builds its own window, then pumps events until the comparison has what
// it needs, since results come in from work on the pool and not during the call.
class ChangesScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Jobs started through app.exports() need the real controller, so its factory is put among
        // the fakes before the model is made.
        fixture.fakes.makeExports = &ExportController::forModel;
        fixture.make();
    }

    // Opens a screen on the given result, or on none, which leaves the changes to be computed. Ids
    // 901 and 902 name no written list; a test whose rows are to be read through the target passes
    // the id of a real one. Without withStore the comparison has no store to read records from.
    ChangesScreen& show(DiffResultPtr result, bool withStore = false,
                        ListID targetID = ListID(902)) {
        KelvaneInfo base, target;
        base.id = ListID(901);
        base.name = "Photos 1";
        target.id = targetID;
        target.name = "Photos 2";
        // Entry paths are relative to this root: "Photos/img100.jpg" is shown in the file manager
        // as "/srv/photos/Photos/img100.jpg". The base gets no root.
        target.roots = {FilePath("/srv/photos/")};
        AppModel& app = *fixture.model;
        // The comparison works on the fixture's own pool, so that TearDown can wait for exactly
        // these jobs.
        comparison =
            std::make_unique<ComparisonModel>(&app, withStore ? app.store() : nullptr, base, target,
                                              std::move(result), nullptr, &pool);
        screen = std::make_unique<ChangesScreen>(app, *comparison, SizeUnit::automatic, desktop);
        screen->resize(900, 560);
        screen->show();
        return *screen;
    }
    // Saves one picture for each palette, or two with bothSizes, under names such as
    // "changes-table-dark-1240.png". The screen is left in the dark palette at the last size used,
    // so a later check must not depend on its size or colours.
    void grab(const QString& name, bool bothSizes = false) {
        QDir().mkpath(KEL_GRAB_DIR);
        for (bool dark : {false, true}) {
            // The palette is set on the screen and not on the application, so it goes away with
            // the screen.
            screen->setPalette(dark ? darkTestPalette() : QApplication::style()->standardPalette());
            for (QSize size : {QSize(900, 560), QSize(1240, 780)}) {
                if (!bothSizes && size.width() == 1240) continue;
                screen->resize(size);
                // Pending layout and palette events have to run first, or the picture could show
                // the state before the resize.
                QApplication::processEvents();
                EXPECT_TRUE(
                    screen->grab().save(QString("%1/changes-%2-%3-%4.png")
                                            .arg(KEL_GRAB_DIR, name, dark ? "dark" : "light")
                                            .arg(size.width())));
            }
        }
    }
    // The screen was made on the comparison and so goes before it. Waiting for the pool here lets
    // jobs still running finish while the model and its store exist.
    void TearDown() override {
        screen.reset();
        comparison.reset();
        pool.waitForDone();
    }

    // Members are destroyed from the last to the first, so what the comparison and the screen are
    // built on has to stay declared above them.
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    QThreadPool pool;
    std::unique_ptr<ComparisonModel> comparison;
    std::unique_ptr<ChangesScreen> screen;
};

TEST_F(ChangesScreenTest, ComputingAndFailed) {
    show(nullptr);
    grab("computing");
    show(nullptr, true);  // lists that don't exist: the store refuses
    // The failure arrives after show() has returned, so the picture waits for the error text.
    ASSERT_TRUE(pumpUntil([&] { return !comparison->errorText().empty(); }));
    grab("error");
}

TEST_F(ChangesScreenTest, NoChangesDisablesTheCards) {
    show(sampleResult(true));
    // The version becomes 1 when the first filtering has been applied. With no entries there is no
    // row count to wait for, so the version is what tells that the result is in.
    ASSERT_TRUE(pumpUntil([&] { return comparison->version() == 1; }));
    const auto cards = screen->findChildren<QPushButton*>();
    int disabled = 0;
    // The cards are the buttons that carry a "changeType" property; other buttons on the screen
    // are passed over. There is one card for each of the four types, and all four stand at zero
    // here.
    for (QPushButton* card : cards)
        if (card->property("changeType").isValid() && !card->isEnabled()) ++disabled;
    EXPECT_EQ(disabled, 4);
    grab("no-changes");
}

// "Show sizes in" changed in Settings reaches an open changes screen.
TEST_F(ChangesScreenTest, AChangedSizeUnitReachesTheOpenScreen) {
    show(sampleResult(false, fixture.model->store()), true);
    ASSERT_TRUE(pumpUntil([&] { return screen->table()->model()->rowCount() == 40; }));
    ChangesTableModel* rows = screen->tableModel();
    // A column's place among the identifiers is its number in the model. If "size" were not among
    // them, find would return the end and the number would equal the count, which the assertion
    // stops before it is used as a column.
    const auto& ids = rows->identifiers();
    const auto sizeColumn = int(std::find(ids.begin(), ids.end(), "size") - ids.begin());
    ASSERT_LT(size_t(sizeColumn), ids.size());
    ASSERT_TRUE(
        pumpUntil([&] { return rows->index(0, sizeColumn).data().toString() == "180 bytes"; }));
    fixture.model->preferences().set("SizeFormat", PreferenceValue(int64_t(2)));  // KB
    // The signal comes after the value is stored, so that whoever reads the setting in answer to
    // it finds the new unit.
    emit fixture.model->displaySettingsChanged();
    EXPECT_TRUE(pumpUntil([&] {
        return rows->index(0, sizeColumn).data().toString().endsWith(QStringLiteral("KB"));
    })) << rows->index(0, sizeColumn).data().toString().toStdString();
    fixture.model->preferences().remove("SizeFormat");
}

TEST_F(ChangesScreenTest, TableCardsAndNoResults) {
    show(sampleResult(false, fixture.model->store()), true);
    ASSERT_TRUE(pumpUntil([&] { return screen->table()->model()->rowCount() == 40; }));
    screen->table()->selectRow(1);
    // The row count is known before the rows' records are. Entry 39 is the last one, so once it is
    // there the cells below can be checked without waiting.
    ASSERT_TRUE(pumpUntil([&] { return comparison->row(39) != nullptr; }));
    QApplication::processEvents();
    // The selection holds entry indexes. Nothing is filtered yet, so table row 1 is entry 1.
    EXPECT_EQ(comparison->selection(), (std::vector<int64_t>{1}));
    // The layout's metadata columns show the stored records' values.
    ChangesTableModel* rows = screen->tableModel();
    const auto& ids = rows->identifiers();
    const auto sizeColumn = int(std::find(ids.begin(), ids.end(), "size") - ids.begin());
    ASSERT_LT(size_t(sizeColumn), ids.size());
    EXPECT_EQ(rows->index(0, sizeColumn).data().toString(), "180 bytes");
    grab("table", true);

    QPushButton* added = nullptr;
    for (QPushButton* card : screen->findChildren<QPushButton*>())
        if (card->property("changeType").toInt() == int(ChangeType::added)) added = card;
    ASSERT_NE(added, nullptr);
    // A click on a card narrows the table to its type, and 10 of the 40 entries are added ones.
    // The card also has to tell its state in words, through its accessible name, and not by its
    // highlight alone.
    added->click();
    ASSERT_TRUE(pumpUntil([&] { return screen->table()->model()->rowCount() == 10; }));
    EXPECT_TRUE(added->isChecked());
    EXPECT_TRUE(added->accessibleName().endsWith("Shown alone"));
    grab("added-shown");

    comparison->setSearch("zzz");
    // Each filtering raises the version: 1 on opening, 2 for the card, 3 for this search. Waiting
    // for 3 makes sure the picture shows the outcome of the search and not the ten added rows.
    ASSERT_TRUE(pumpUntil([&] { return comparison->version() == 3; }));
    grab("no-results");
}

TEST_F(ChangesScreenTest, TreeLayoutShowsFolders) {
    show(sampleResult(false, fixture.model->store()), true);
    ASSERT_TRUE(pumpUntil([&] { return screen->table()->model()->rowCount() == 40; }));
    comparison->setLayout(ComparisonModel::Layout::tree);
    // The tree view has to exist as soon as setLayout returns; no events run in between.
    ASSERT_NE(screen->treeView(), nullptr);
    QTreeView* tree = screen->treeView()->tree();
    ChangesTreeModel* model = screen->treeView()->model();
    // Two top rows: "Photos", which holds all the entries, and "old", which comes only from the
    // previous paths of the ten moved files.
    ASSERT_TRUE(pumpUntil([&] { return model->rowCount() == 2; }));
    EXPECT_EQ(tree->accessibleName(), "Changes by folder");
    EXPECT_EQ(tree->indentation(), 14);
    // "Photos" (40 changes) opens within the budget; "old" (the moved
    // files' old folder) has no rows.
    const int photosRow = model->node(model->index(0, 0))->name == "Photos" ? 0 : 1;
    // The order of the two top rows is not taken for granted. photosRow is 0 or 1, and 1 -
    // photosRow is then the other folder.
    const QModelIndex photos = model->index(photosRow, 0);
    ASSERT_EQ(model->node(photos)->name, "Photos");
    EXPECT_TRUE(tree->isExpanded(photos));
    EXPECT_FALSE(model->hasChildren(model->index(1 - photosRow, 0)));
    tree->selectionModel()->select(model->index(1, 0, photos),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::processEvents();
    // The expected index is asked of the model, because a row number below a folder is not itself
    // an entry index.
    EXPECT_EQ(comparison->selection(),
              (std::vector<int64_t>{*model->entryIndex(model->index(1, 0, photos))}));
    // A change's Size and Date Modified come from its stored record (the
    // older scan's for a removed file) once its row is read.
    const QModelIndex first = model->index(0, 0, photos);
    ASSERT_TRUE(pumpUntil([&] {
        return !first.siblingAtColumn(ChangesTreeModel::sizeColumn).data().toString().isEmpty();
    }));
    EXPECT_EQ(first.siblingAtColumn(ChangesTreeModel::sizeColumn).data().toString(), "180 bytes");
    EXPECT_FALSE(first.siblingAtColumn(ChangesTreeModel::dateColumn).data().toString().isEmpty());
    // Row 1 in "Photos" is img101.jpg, the removed entry, so its size is the base's 100 bytes.
    // There is no second wait: the record is expected to have come in together with that of row 0.
    const QModelIndex removed = model->index(1, 0, photos);
    EXPECT_EQ(removed.siblingAtColumn(ChangesTreeModel::sizeColumn).data().toString(), "100 bytes");
    // A folder's own row leaves the size column empty.
    EXPECT_TRUE(photos.siblingAtColumn(ChangesTreeModel::sizeColumn).data().toString().isEmpty());
    // The last column reaches the view's right edge.
    QHeaderView* header = tree->header();
    // logicalIndex turns the last position on screen into a column number, so the check holds even
    // if columns have been reordered. The column's left edge plus its width must reach the width
    // of the viewport.
    const int last = header->logicalIndex(header->count() - 1);
    EXPECT_GE(header->sectionViewportPosition(last) + header->sectionSize(last),
              header->viewport()->width());
    grab("tree", true);

    // A double click on a folder closes it and opens it again.
    emit tree->doubleClicked(photos);
    EXPECT_FALSE(tree->isExpanded(photos));
    // The second double click lands in column 2, since a click anywhere in the folder's row has to
    // count and not just one on its name.
    emit tree->doubleClicked(photos.siblingAtColumn(2));
    EXPECT_TRUE(tree->isExpanded(photos));

    // Back to the list.
    comparison->setLayout(ComparisonModel::Layout::list);
    QApplication::processEvents();
    // Both views live in the stack named "changesArea", and its current page tells which layout is
    // shown.
    EXPECT_EQ(screen->findChild<QStackedWidget*>("changesArea")->currentWidget(), screen->table());
}

// "Show sizes in" changed in Settings while the screen is open: the table
// and the tree show the new unit without the screen being made again.
TEST_F(ChangesScreenTest, SizesFollowTheSizeUnitSetting) {
    show(sampleResult(false, fixture.model->store()), true);
    ASSERT_TRUE(pumpUntil([&] { return screen->table()->model()->rowCount() == 40; }));
    ChangesTableModel* rows = screen->tableModel();
    const auto& ids = rows->identifiers();
    const auto sizeColumn = int(std::find(ids.begin(), ids.end(), "size") - ids.begin());
    ASSERT_LT(size_t(sizeColumn), ids.size());
    // The text is read anew on every call, so the waits below see a change as soon as the model
    // has it.
    const auto tableSize = [&] { return rows->index(0, sizeColumn).data().toString(); };
    ASSERT_TRUE(pumpUntil([&] { return tableSize() == "180 bytes"; })) << qPrintable(tableSize());
    comparison->setLayout(ComparisonModel::Layout::tree);
    ASSERT_NE(screen->treeView(), nullptr);
    ChangesTreeModel* tree = screen->treeView()->model();
    ASSERT_TRUE(pumpUntil([&] { return tree->rowCount() == 2; }));
    const int photosRow = tree->node(tree->index(0, 0))->name == "Photos" ? 0 : 1;
    // This index is kept across the change of unit, so the test relies on the tree's rows staying
    // in place while their texts are refreshed.
    const QModelIndex first = tree->index(0, 0, tree->index(photosRow, 0));
    const auto treeSize = [&] {
        return first.siblingAtColumn(ChangesTreeModel::sizeColumn).data().toString();
    };
    ASSERT_TRUE(pumpUntil([&] { return treeSize() == "180 bytes"; })) << qPrintable(treeSize());

    fixture.model->preferences().set("SizeFormat", PreferenceValue(int64_t(2)));  // KB
    emit fixture.model->displaySettingsChanged();
    // Waits for any change first and checks the unit afterwards, so a wrong unit fails with the
    // text that was shown instead of a timeout.
    EXPECT_TRUE(pumpUntil([&] { return treeSize() != "180 bytes"; })) << qPrintable(treeSize());
    EXPECT_TRUE(treeSize().endsWith("KB")) << qPrintable(treeSize());
    // The tree is the layout on show at this point; the table behind it has to follow the setting
    // as well.
    EXPECT_TRUE(pumpUntil([&] { return tableSize() != "180 bytes"; })) << qPrintable(tableSize());
    EXPECT_TRUE(tableSize().endsWith("KB")) << qPrintable(tableSize());
}

TEST_F(ChangesScreenTest, ContextMenuActsOnTheChosenChanges) {
    show(sampleResult(false));
    ASSERT_TRUE(pumpUntil([&] { return comparison->version() == 1; }));
    // Writes a menu as text: "-" for a separator, and a disabled action's title in parentheses, so
    // one comparison covers order, wording and enablement.
    auto titles = [](const QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* action : menu.actions())
            out.push_back(action->isSeparator() ? std::string("-")
                          : action->isEnabled() ? action->text().toStdString()
                                                : "(" + action->text().toStdString() + ")");
        return out;
    };
    QMenu menu;
    // Entry 1 is removed: only the older scan has it.
    fillChangesMenu(menu, *comparison, desktop, {1});
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Show in Older Scan",
                                                      "(Show in File Manager)", "-", "Copy Path"}));
    // The menu is filled again without being cleared here, so the old actions have to go. The
    // indexes come unordered, and 99 lies beyond the 40 entries: it is dropped, and the paths
    // below come out in entry order.
    fillChangesMenu(menu, *comparison, desktop, {2, 0, 1, 99});
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Show in File Manager", "-", "Copy Paths"}));
    // Position 1 is the separator, so the actions are 0 and 2. Revealing takes full paths and
    // leaves out img101.jpg, which the newer scan no longer has; copying takes the relative paths
    // of all three.
    menu.actions()[0]->trigger();
    menu.actions()[2]->trigger();
    EXPECT_EQ(desktop.calls,
              (std::vector<std::string>{
                  "reveal all /srv/photos/Photos/img100.jpg /srv/photos/Photos/img102.jpg",
                  "copy text Photos/img100.jpg\nPhotos/img101.jpg\nPhotos/img102.jpg"}));
    // With no rows the menu ends up empty, even though it held actions before.
    fillChangesMenu(menu, *comparison, desktop, {});
    EXPECT_TRUE(menu.isEmpty());

    // The menu's rows: the clicked row alone unless it is selected.
    QStandardItemModel rows(3, 1);
    const QModelIndexList selected{rows.index(0, 0), rows.index(2, 0)};
    // Row 1 is not in the selection of rows 0 and 2, so it stands alone. A click on the selected
    // row 2 gives the whole selection, and so does an invalid index, where no row was clicked.
    EXPECT_EQ(changesMenuRows(rows.index(1, 0), selected), QModelIndexList{rows.index(1, 0)});
    EXPECT_EQ(changesMenuRows(rows.index(2, 0), selected), selected);
    EXPECT_EQ(changesMenuRows({}, selected), selected);
}

TEST_F(ChangesScreenTest, ExportPanelAndOptions) {
    // The slash in the title becomes a dash, as it would otherwise split the suggested name into a
    // folder and a file.
    const SavePanel panel = changesSavePanel(ExportFormat::markdown, "Changes in a/b");
    EXPECT_EQ(panel.title, "Export Changes as Markdown");
    EXPECT_EQ(panel.suggestedName, "Changes in a-b.md");
    EXPECT_EQ(panel.prompt, "Export");
    EXPECT_EQ(changesSavePanel(ExportFormat::csv, "x").suggestedName, "x.csv");
    std::vector<std::string> names;
    for (ExportFormat format : changesExportFormats()) names.push_back(changesExportName(format));
    EXPECT_EQ(names, (std::vector<std::string>{"Excel Workbook", "CSV", "Tab-Separated Text",
                                               "JSON", "Markdown", "Web Page (HTML)", "PDF"}));
    // The unit is read from the preferences each time the options are made: 3 gives megabytes,
    // while 7 matches no unit and falls back to automatic.
    fixture.fakes.preferences->set("SizeFormat", PreferenceValue(int64_t(3)));
    show(sampleResult(false));
    EXPECT_EQ(changesExportOptions(*fixture.model, *comparison, ColumnLayout{}).sizeUnit,
              SizeUnit::mb);
    fixture.fakes.preferences->set("SizeFormat", PreferenceValue(int64_t(7)));
    EXPECT_EQ(changesExportOptions(*fixture.model, *comparison, ColumnLayout{}).sizeUnit,
              SizeUnit::automatic);
}

TEST_F(ChangesScreenTest, ExportWritesTheShownChangesOnly) {
    AppModel& app = *fixture.model;
    // Private temporary files: no other process's export folders mix in.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const QString temp = QString::fromStdString(fixture.folder.file("tmp").bytes());
    QDir().mkpath(temp);
    // This has to be set before the first export, so that its private folder is made in here; the
    // last check of the test expects to find no folder left.
    qputenv("TMPDIR", temp.toUtf8());
    std::vector<FileRecord> records;
    auto result = std::make_shared<DiffResult>();
    // Thirty files, f100.txt to f129.txt. Record i and entry i describe the same file, and the
    // list is written first because the entries' row ids need its id.
    for (int i = 0; i < 30; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".txt";
        records.push_back(testing::fileRecord(i, "/srv/photos/" + name, "/srv/photos", 10 + i));
    }
    const ListID list = testing::writeList(app.store(), records);
    for (int i = 0; i < 30; ++i) {
        ChangeEntry e;
        e.change = ChangeType::added;
        e.setPath("f" + std::to_string(100 + i) + ".txt");
        e.setTarget(RowID(list, uint32_t(i)));
        e.setTargetSize(10 + i);
        result->entries.push_back(e);
        result->summary.totals[ChangeType::added].count += 1;
    }
    // The target is the list just written, so the export can read the stored rows.
    show(result, true, list);
    comparison->setSearch("f11");  // f110 … f119
    // The first filtering may be superseded by the search's.
    ASSERT_TRUE(pumpUntil([&] {
        // A version above 0 means that a filtering has been applied at all, and the count of 10
        // keeps the 30 rows of an unfiltered list from ending the wait.
        return comparison->version() > 0 && !comparison->isFiltering() &&
               comparison->entryCount() == 10;
    })) << comparison->entryCount();
    ASSERT_EQ(comparison->entryCount(), 10);
    ChangesExportMenu exportMenu(app, *comparison, prompts);
    EXPECT_TRUE(exportMenu.isEnabled());

    const FilePath destination = fixture.folder.file("out.csv");
    // The answer is queued before choose(), which asks for the destination at once: the panel is
    // checked right after the call, with no events run in between.
    prompts.saveAnswers.push_back(destination);
    // The job waits at its gate while the progress row and the disabled
    // menu are grabbed.
    const QString gate = QString::fromStdString(fixture.folder.file("gate").bytes());
    QDir().mkpath(gate);
    qputenv("KEL_TEST_GATE_EXPORT", gate.toUtf8());
    exportMenu.choose(ExportFormat::csv);
    ASSERT_EQ(prompts.savePanels.size(), 1u);
    EXPECT_EQ(prompts.savePanels[0].title, "Export Changes as CSV");
    QString reached;
    ASSERT_TRUE(pumpUntil([&] {
        // The job reports by a file "reached-…" in the gate folder and goes on once an "open-…"
        // file with the same ending is there. The name is kept so that the second can be made from
        // it.
        const QStringList files = QDir(gate).entryList({"reached-*"}, QDir::Files);
        if (!files.isEmpty()) reached = files.front();
        return !reached.isEmpty();
    }));
    EXPECT_FALSE(exportMenu.isEnabled());
    grab("progress", true);
    // Opening the file for writing creates it, and that is all the job waits for; the temporary
    // object closes it again at the end of the statement.
    QFile(gate + "/" + QString(reached).replace("reached-", "open-")).open(QIODevice::WriteOnly);
    // Unset again so that the JSON export further down isn't held at the gate.
    qunsetenv("KEL_TEST_GATE_EXPORT");
    ASSERT_TRUE(pumpUntil([&] {
        return !app.exports().job() && QFile::exists(QString::fromStdString(destination.bytes()));
    }));
    QFile written(QString::fromStdString(destination.bytes()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // One header line and the ten changes shown. The final line break adds no line, since empty
    // parts are skipped.
    ASSERT_EQ(lines.size(), 11) << text.toStdString();
    // The export engine puts the computed columns first, as the command
    // line's export of changes does.
    EXPECT_TRUE(lines[0].startsWith("Change,Previous Path,Size Change,")) << lines[0].toStdString();
    EXPECT_TRUE(text.contains("f115.txt"));
    EXPECT_FALSE(text.contains("f105.txt"));
    EXPECT_FALSE(app.presentedError());

    // Into a folder that is gone: one error, and no private folder is left.
    prompts.saveAnswers.push_back(fixture.folder.file("gone/out.csv"));
    exportMenu.choose(ExportFormat::json);
    ASSERT_TRUE(pumpUntil([&] { return app.presentedError().has_value(); }));
    EXPECT_EQ(app.presentedError()->message, "The changes couldn't be exported.");
    // The error can be presented before the job is cleared, so the temporary folder is looked at
    // only once the job is gone.
    ASSERT_TRUE(pumpUntil([&] { return !app.exports().job(); }));
    EXPECT_TRUE(QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    qputenv("TMPDIR", savedTemp);
}

TEST_F(ChangesScreenTest, TheToolbarCarriesTheComparisonsItems) {
    AppModel& app = *fixture.model;
    WindowViews views;
    // The toolbar makes the export menu through this function once it has a comparison to hand
    // over; until then changesExportMenu() is null. The parent passed in owns the menu.
    views.changesExportMenu = [this](AppModel& model, ComparisonModel& shown,
                                     QWidget* parent) -> QWidget* {
        return new ChangesExportMenu(model, shown, prompts, parent);
    };
    QWidget window;
    auto* toolbar = new WindowToolbar(app, prompts, views, &window);
    window.resize(1240, 48);
    toolbar->resize(window.size());
    window.show();
    EXPECT_FALSE(toolbar->changesLayoutPicker()->isVisible());
    EXPECT_FALSE(toolbar->changesDoneButton()->isVisible());
    EXPECT_EQ(toolbar->changesExportMenu(), nullptr);

    KelvaneInfo base, target;
    base.id = ListID(901);
    target.id = ListID(902);
    target.name = "Photos 2";
    // The model owns this comparison. The fixture's own comparison and screen stay empty, and
    // TearDown just waits for the pool.
    app.setComparison(std::make_unique<ComparisonModel>(&app, nullptr, base, target,
                                                        sampleResult(false), nullptr, &pool));
    QApplication::processEvents();
    EXPECT_EQ(toolbar->title(), "Changes in Photos 2");
    EXPECT_EQ(toolbar->subtitleLabel()->text().toStdString(), app.comparison()->subtitle());
    // The picker in the middle, then the export menu and Done before the
    // search field; the list's own items are away.
    IconSegmentedPicker* picker = toolbar->changesLayoutPicker();
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->accessibleName(), "Layout");
    EXPECT_FALSE(toolbar->layoutPicker()->isVisible());
    EXPECT_FALSE(toolbar->findDuplicatesButton()->isVisible());
    ASSERT_NE(toolbar->changesExportMenu(), nullptr);
    EXPECT_TRUE(toolbar->changesExportMenu()->isVisible());
    QToolButton* done = toolbar->changesDoneButton();
    ASSERT_TRUE(done->isVisible());
    EXPECT_EQ(done->text(), "Done");
    // Comparing the x positions fixes the order from left to right: title, picker, export menu,
    // Done, search field.
    EXPECT_LT(toolbar->changesExportMenu()->x(), done->x());
    EXPECT_LT(done->x(), toolbar->searchField()->x());
    EXPECT_LT(toolbar->titleLabel()->x(), picker->x());
    EXPECT_LT(picker->x() + picker->width(), toolbar->changesExportMenu()->x());
    // Button 1 is the tree and button 0 the list. The click goes from picker to model; the call
    // after it goes the other way, and the picker has to follow.
    picker->button(1)->click();
    EXPECT_EQ(app.comparison()->layout(), ComparisonModel::Layout::tree);
    app.comparison()->setLayout(ComparisonModel::Layout::list);
    EXPECT_EQ(picker->selectedIndex(), 0);
    QDir().mkpath(KEL_GRAB_DIR);
    for (bool dark : {false, true}) {
        window.setPalette(dark ? darkTestPalette() : QApplication::style()->standardPalette());
        for (int width : {900, 1240}) {
            window.resize(width, 48);
            toolbar->resize(window.size());
            QApplication::processEvents();
            EXPECT_TRUE(toolbar->grab().save(QString("%1/changes-toolbar-%2-%3.png")
                                                 .arg(KEL_GRAB_DIR, dark ? "dark" : "light")
                                                 .arg(width)));
        }
    }

    // Done (or Esc) ends the comparison; the items go with it.
    done->click();
    // The comparison is gone as soon as the click returns. The picker and Done are only hidden and
    // their pointers stay usable, whereas the export menu belonged to the comparison and is null
    // again.
    EXPECT_EQ(app.comparison(), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(toolbar->title().isEmpty());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(done->isVisible());
    EXPECT_EQ(toolbar->changesExportMenu(), nullptr);
}

TEST_F(ChangesScreenTest, EscapeClearsTheSearchThenClosesTheComparison) {
    AppModel& app = *fixture.model;
    WindowViews views;
    QWidget window;
    auto* toolbar = new WindowToolbar(app, prompts, views, &window);
    KelvaneInfo base, target;
    base.id = ListID(901);
    target.id = ListID(902);
    app.setComparison(std::make_unique<ComparisonModel>(&app, nullptr, base, target,
                                                        sampleResult(false), nullptr, &pool));
    // The window owns both the toolbar and the screen, and the model owns the comparison, so the
    // comparison can end while the screen is still there.
    auto* shown = new ChangesScreen(app, *app.comparison(), SizeUnit::automatic, desktop, &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(toolbar);
    column->addWidget(shown);
    window.resize(1240, 780);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return shown->table()->model()->rowCount() == 40; }));
    // A QPointer turns null when its object is deleted, which tells at the end whether the screen
    // is still alive.
    QPointer<ChangesScreen> screenAlive(shown);
    toolbar->searchField()->setFocus();
    QTest::keyClicks(toolbar->searchField(), "img");
    EXPECT_EQ(app.comparison()->search(), "img");
    // While there is text in the search field, Escape only clears it, and the comparison has to
    // stay open. From the table, with the search empty, the next Escape closes it.
    QTest::keyClick(toolbar->searchField(), Qt::Key_Escape);
    EXPECT_EQ(app.comparison()->search(), "");
    ASSERT_NE(app.comparison(), nullptr);
    shown->table()->setFocus();
    QTest::keyClick(shown->table(), Qt::Key_Escape);
    EXPECT_TRUE(pumpUntil([&] { return app.comparison() == nullptr; }));
    QApplication::processEvents();  // the screen outlives its model safely
    EXPECT_TRUE(screenAlive);
}

}  // namespace
}  // namespace kel
