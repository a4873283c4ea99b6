// The Insights screen's sections over a real list with 30 subfolders: the
// default arrangement, the folder map with "6 more folders", opening a
// folder and going back, the sentence for a folder with one subfolder, a
// folder gone from the library, in-place updates when the arrangement or
// the figures change, and grabs of the screen in light and dark at the
// window's two sizes and pixel ratio 2.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/history/widgets/GrowthChart.h"
#include "app/history/widgets/InsightPanel.h"
#include "app/history/widgets/ScanHistoryPanel.h"
#include "app/history/widgets/StatTile.h"
#include "app/insights/FolderNavigation.h"
#include "app/insights/tests/InsightsTestSupport.h"
#include "app/insights/widgets/BreakdownBars.h"
#include "app/insights/widgets/FolderTreemap.h"
#include "app/insights/widgets/InsightSectionsLayout.h"
#include "app/insights/widgets/InsightsView.h"
#include "app/insights/widgets/tests/InsightsGrabs.h"
#include "app/window/tests/support/WindowHarness.h"
#include "store/write/ListWriter.h"

namespace kel {
namespace {

using namespace kel::testing;
using Piece = InsightsJobGate::Piece;

// Drives a real InsightsView over a list written to a test store and checks which blocks, panels
// and texts it lays out. The fixture writes the list, selects it in the model and waits for its
// totals; show() then builds the view and pumps events until its figures are laid out. After that
// a test changes the scope, search text, section store or window size. Background work delivers
// its results through the event loop, so the checks wait with pumpUntil or settled(). Many compare
// widget pointers taken before and after a change, to tell an update in place from a rebuild.
constexpr const char* kTreeRoot = "/data/Tree";

// The tens of `i` pick the letter and the ones the digit: 0 gives "Folder A0", 27 gives "Folder
// C7", 29 gives "Folder C9".
std::string subfolderName(int i) {
    return std::string("Folder ") + char('A' + i / 10) + char('0' + i % 10);
}

// /data/Tree: 30 subfolders of growing size (Folder A0 the smallest),
// "Only" holding one subfolder "Deep" with all of its files, three files
// lying in the root. Images, videos, text and PDFs by turns.
ListID writeTreeList(const std::shared_ptr<FileStore>& store) {
    // The tests below spell out names, counts and ranks that follow from the numbers here, so a
    // change to a size or a file count has to be carried through to them.
    ScanStructure structure;
    structure.roots.push_back({FilePath(kTreeRoot), true});
    std::vector<FileRecord> batch;
    int64_t id = 0;
    const FileKind kinds[] = {FileKind::image, FileKind::video, FileKind::text, FileKind::pdf};
    auto addFile = [&](const std::string& folder, int n, int64_t size) {
        // The kind follows the running id, not the folder, so the cycle goes on from one folder to
        // the next: A0 gets an image, A1 a video and a text, A2 a PDF, an image and a video.
        batch.push_back(fileRecord(id, folder + "/file" + std::to_string(n) + ".dat", kTreeRoot,
                                   size, kinds[id % 4]));
        ++id;
    };
    for (int i = 0; i < 30; ++i) {
        const std::string folder = std::string(kTreeRoot) + "/" + subfolderName(i);
        structure.folders.push_back({FilePath(folder), 0, false});
        // Size per file grows with `i`, but the file count cycles from 1 to 4, so the totals don't
        // grow steadily. For i = 27 that is 4 files of about 2.8 MB, 11.2 MB in all; for i = 29
        // only 2 files of about 3 MB, 6 MB in all. Adding `n` keeps the sizes within a folder
        // distinct.
        for (int n = 0; n < 1 + i % 4; ++n) addFile(folder, n, int64_t(i + 1) * 100'000 + n);
    }
    structure.folders.push_back({FilePath(std::string(kTreeRoot) + "/Only"), 0, false});
    structure.folders.push_back({FilePath(std::string(kTreeRoot) + "/Only/Deep"), 0, false});
    // 5 files of 2 MB make 10 MB, which puts "Only" just behind Folder C7 with 11.2 MB and ahead
    // of Folder C3 with 9.6 MB.
    for (int n = 0; n < 5; ++n) addFile(std::string(kTreeRoot) + "/Only/Deep", n, 2'000'000);
    for (int n = 0; n < 3; ++n) addFile(kTreeRoot, n, 50'000);
    auto writer =
        store->lists().makeListWriter("Tree", profileNamed("Default"), {FilePath(kTreeRoot)},
                                      std::nullopt, "test", TimePoint::fromReferenceSeconds(8e8));
    writer->addStructure(structure);
    writer->appendBatch(batch);
    writer->finish();
    return writer->listID();
}

class InsightSectionsTest : public ::testing::Test {
  protected:
    // Leaves `list` pointing at the open list with its totals in, which folderID() and show()
    // build on. A test that selects another list has to set `list` again and repeat the wait.
    void SetUp() override {
        f.make();
        const ListID id = writeTreeList(f.model->store());
        f.model->reloadLists();
        f.model->setSidebarSelection(SidebarItem::list(id));
        list = f.model->openList();
        ASSERT_TRUE(list);
        ASSERT_TRUE(pumpUntil([&] { return list->totals() && !list->isRefreshing(); }));
    }
    // The order matters. A test that stops at a failed ASSERT may leave the gate held, so it is
    // opened before the wait for the pool. The view goes next, and the last processEvents()
    // handles what the finished jobs queued while the model and the cache still exist.
    void TearDown() override {
        gate->release();
        view.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    // Replaces any earlier view; the cache is the fixture's and is shared by all views of one
    // test. The wait is an EXPECT because ASSERT can't be used in a function that returns a value,
    // so the view comes back even when it didn't settle.
    InsightsView& show(QSize size = QSize(1240, 780)) {
        view = std::make_unique<InsightsView>(
            *f.model, *list, [] {}, &cache);
        view->resize(size);
        view->show();
        EXPECT_TRUE(settled());
        return *view;
    }
    // The figures are in and laid out.
    bool settled() {
        // Results from before a change can still be on screen, so the view's state alone proves
        // little. The list must have no refresh running or pending and the model must be done
        // computing before the blocks are worth reading.
        return pumpUntil([&] {
            return view->state() == InsightsView::State::results && !view->model()->isComputing() &&
                   !list->isRefreshing() && !list->refreshPending() &&
                   !view->sections()->blocks().empty();
        });
    }
    InsightSectionsLayout& sections() { return *view->sections(); }
    // IDs in block order. A wide section is a block under its own ID, while a grid is named after
    // the first section in it, so moving a section to the front of a grid renames the block.
    std::vector<std::string> blockIDs() {
        std::vector<std::string> ids;
        for (const InsightsBlock& b : sections().blocks()) ids.push_back(b.id());
        return ids;
    }
    // The lookup is by list as well as path, since two lists can hold the same paths, as in the
    // history tiles test. The path has to be a folder of the current `list`; there is no handling
    // for a missing one.
    FolderID folderID(const std::string& path) {
        return f.model->store()->folders().folderAtPath(list->listID(), FilePath(path)).value().id;
    }

    WindowFixture f;
    ListViewModel* list = nullptr;
    std::shared_ptr<InsightsJobGate> gate = std::make_shared<InsightsJobGate>();
    ManualPause pause;
    // Built from `gate` and `pause`, so it has to be declared after both. `view` comes last so
    // that it is destroyed before the cache, the model and the list it was given.
    InsightsModelCache cache{gatedServices(gate, pause)};
    std::unique_ptr<InsightsView> view;
};

TEST_F(InsightSectionsTest, TheDefaultArrangementAndTheMapOfThirtyOneFolders) {
    show();
    // A plain list: no history; suggestions only when there are cards.
    std::vector<std::string> expected = {"tiles", "treemap"};
    // Whether there are cards depends on the figures, so the expectation asks the model instead of
    // fixing an answer.
    if (!view->model()->cards().empty()) expected.push_back("suggestions");
    expected.push_back("grid.kinds");
    EXPECT_EQ(blockIDs(), expected);
    FolderTreemap* map = sections().folderMap();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->blocks().size(), 25u);
    // 30 folders, "Only" and the files here: 32 blocks, 24 and the rest.
    EXPECT_EQ(map->blocks().back().name, "8 more folders");
    // Folder C7 (4 files of 2.8 MB) is the largest.
    EXPECT_EQ(map->blocks().front().name, "Folder C7");
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->mapArea()->height(), FolderTreemap::kMapHeight);
    EXPECT_FALSE(sections().enclosingFolderButton());
    // The grid's panels, with their titles.
    auto* kinds = qobject_cast<InsightPanel*>(sections().sectionWidget("kinds"));
    ASSERT_TRUE(kinds);
    EXPECT_EQ(kinds->title(), "Kinds");
    EXPECT_EQ(kinds->parentWidget(), sections().blockWidget("grid.kinds"));
    auto* folders = qobject_cast<InsightPanel*>(sections().sectionWidget("folders"));
    ASSERT_TRUE(folders);
    auto* bars = qobject_cast<BreakdownBars*>(folders->content());
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->rows().front().label, "Folder C7");
    // A folder's bar counts the files of its subfolders too, so "Only" and "Only/Deep" both stand
    // at 10 MB. The bars list nested folders by their path below the root, while the map has
    // blocks for the direct children alone.
    EXPECT_EQ(bars->rows()[1].label, "Only");
    EXPECT_EQ(bars->rows()[2].label, "Only/Deep");
}

TEST_F(InsightSectionsTest, OpeningAFolderAndGoingBack) {
    show();
    FolderTreemap* map = sections().folderMap();
    ASSERT_TRUE(map);
    // Block 0 is the largest, Folder C7. The scope isn't expected to change within the call, hence
    // the wait.
    map->activate(0);
    ASSERT_TRUE(pumpUntil([&] { return list->scope().has_value(); }));
    EXPECT_EQ(list->scope(), folderID(std::string(kTreeRoot) + "/Folder C7"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return sections().enclosingFolderButton() != nullptr; }));
    QToolButton* up = sections().enclosingFolderButton();
    EXPECT_EQ(up->text(), "Enclosing Folder");
    EXPECT_EQ(up->toolTip(), "Back up one folder (Ctrl+Up)");
    // No subfolders there: the sentence, once the folder's figures are in
    // (on a loaded machine that can be a turn after the button).
    QLabel* sentence = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        sentence = view->findChild<QLabel*>("folderMapSentence");
        return sentence != nullptr;
    }));
    EXPECT_TRUE(sentence->text().startsWith("Folder C7 has no subfolders. Its 4 files take "))
        << sentence->text().toStdString();
    // Up to the scan root's folder, then to the whole list.
    QTest::mouseClick(up, Qt::LeftButton);
    // The scan root is a scope of its own, distinct from no scope at all, so the way back from
    // Folder C7 takes two clicks. The click sets the scope before it returns, and no wait is
    // needed here.
    EXPECT_EQ(list->scope(), folderID(kTreeRoot));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return list->scopeFolder().has_value(); }));
    // Asked for again instead of using `up`, since the layout may have made another button after
    // the scope changed.
    QTest::mouseClick(sections().enclosingFolderButton(), Qt::LeftButton);
    EXPECT_FALSE(list->scope());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return sections().folderMap() != nullptr; }));
    EXPECT_FALSE(sections().enclosingFolderButton());
}

TEST_F(InsightSectionsTest, AFolderWithOneSubfolderShowsTheSentence) {
    // Set before show(), so the view starts out inside the folder instead of moving there.
    list->setScope(folderID(std::string(kTreeRoot) + "/Only"));
    show();
    EXPECT_FALSE(sections().folderMap());
    auto* sentence = view->findChild<QLabel*>("folderMapSentence");
    ASSERT_TRUE(sentence);
    EXPECT_TRUE(sentence->text().startsWith("Only has no subfolders. Its 5 files take "))
        << sentence->text().toStdString();
    EXPECT_TRUE(sections().enclosingFolderButton());
}

TEST_F(InsightSectionsTest, AListOfTwoRootsHasNoMap) {
    ListSpec spec;
    spec.roots = {ListRoot{"/data/One", true}, ListRoot{"/data/Two", true}};
    spec.files = 4;
    const ListID id = writeList(f.model->store(), spec);
    f.model->reloadLists();
    f.model->setSidebarSelection(SidebarItem::list(id));
    // The fixture's helpers read `list`, so it must point at the new list before show().
    list = f.model->openList();
    ASSERT_TRUE(pumpUntil([&] { return list->totals() && !list->isRefreshing(); }));
    show();
    const auto ids = blockIDs();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "treemap"), 0);
    EXPECT_FALSE(sections().folderMap());
}

TEST_F(InsightSectionsTest, AFolderGoneFromTheLibraryOrAChangedViewDoesNothing) {
    show();
    // Empty until the callback runs, which keeps "no answer yet" apart from the answer "not
    // moved".
    std::optional<bool> moved;
    openFolderAtPath(*list, std::string(kTreeRoot) + "/Gone", [&](bool m) { moved = m; });
    ASSERT_TRUE(pumpUntil([&] { return moved.has_value(); }));
    EXPECT_FALSE(*moved);
    EXPECT_FALSE(list->scope());
    // The view changes while the folder is looked up: the answer is dropped.
    moved.reset();
    // Folder A1 does exist, so a false answer here can only come from the changed search. No
    // events are processed between the two calls, so the change is in place before the answer is
    // handled.
    openFolderAtPath(*list, std::string(kTreeRoot) + "/Folder A1", [&](bool m) { moved = m; });
    list->setSearchText("file1");
    ASSERT_TRUE(pumpUntil([&] { return moved.has_value(); }));
    EXPECT_FALSE(*moved);
    EXPECT_FALSE(list->scope());
}

TEST_F(InsightSectionsTest, ArrangementChangesMovePanelsWithoutMakingThemAgain) {
    show();
    // Kept to compare with the widgets after the rearrangement: the same pointers mean the panels
    // were moved, not made again.
    QWidget* tiles = sections().sectionWidget("tiles");
    QWidget* kinds = sections().sectionWidget("kinds");
    QWidget* years = sections().sectionWidget("years");
    const int made = sections().madeCount();
    EXPECT_TRUE(saveInsightsGrab(*view, "insights-sections-arranged-before-1240x780"));
    InsightSectionStore& store = f.model->insightSections();
    store.setShown(false, "treemap");
    // Applies the store's change now instead of waiting for the event loop, so the block IDs can
    // be read on the next line.
    sections().refreshNow();
    EXPECT_EQ(blockIDs().front(), "tiles");
    const auto hidden = blockIDs();
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), "treemap"), 0);
    EXPECT_FALSE(sections().folderMap());
    // Genre between the summary and the grid: its own grid, then the rest.
    store.addColumn(ColumnID::genre);
    // addColumn() puts the new section at the end, so its index is the size less one. Moving it to
    // 1 places it right after the tiles.
    const size_t genre = store.sections().size() - 1;
    store.move({genre}, 1);
    ASSERT_TRUE(settled());
    // The breakdown of a newly added column arrives separately from the figures settled() waits
    // for.
    ASSERT_TRUE(
        pumpUntil([&] { return view->model()->columnBreakdowns().contains(ColumnID::genre); }));
    sections().refreshNow();
    // Without a history or a map, Genre starts the one grid; the kinds
    // panel moved into it.
    const auto ids = blockIDs();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], "tiles");
    EXPECT_EQ(ids[1], "grid.column.genre");
    // With cards, the suggestions block stands between Genre and the kinds and splits the grid, so
    // the kinds panel shares Genre's grid only without them.
    if (view->model()->cards().empty())
        EXPECT_EQ(kinds->parentWidget(), sections().blockWidget("grid.column.genre"));
    EXPECT_EQ(sections().sectionWidget("tiles"), tiles);
    EXPECT_EQ(sections().sectionWidget("kinds"), kinds);
    EXPECT_EQ(sections().sectionWidget("years"), years);
    EXPECT_EQ(sections().madeCount(), made + 1);  // the genre panel alone
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveInsightsGrab(*view, "insights-sections-arranged-after-1240x780"));
    auto* panel = qobject_cast<InsightPanel*>(sections().sectionWidget("column.genre"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title(), "Genre");
    // The test's files have no genre, so the panel holds a label in place of bars.
    auto* empty = qobject_cast<QLabel*>(panel->content());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "No Genre values in what\u2019s shown.");
}

TEST_F(InsightSectionsTest, NewFiguresUpdateBarsInPlaceAndKeepTheHover) {
    show();
    auto* kinds = qobject_cast<InsightPanel*>(sections().sectionWidget("kinds"));
    ASSERT_TRUE(kinds);
    auto* bars = qobject_cast<BreakdownBars*>(kinds->content());
    ASSERT_TRUE(bars);
    // The bars must be scrolled into view before the mouse is moved onto their first line.
    view->scrollArea()->ensureWidgetVisible(bars, 0, 0);
    QCoreApplication::processEvents();
    QTest::mouseMove(bars, bars->lineRect(0).center());
    const std::optional<std::string> hovered = bars->hovered();
    // Makes sure a hover was really set; otherwise the later comparison would hold for two empty
    // values.
    ASSERT_TRUE(hovered);
    FolderTreemap* map = sections().folderMap();
    map->setHovered(map->blocks()[1].id);
    const int scroll = view->scrollArea()->verticalScrollBar()->value();
    // Every file is named "file" and a number, so this search keeps them all. The figures are
    // computed anew, yet the ranking stays, and blocks()[1] is still the same folder.
    list->setSearchText("file");
    ASSERT_TRUE(settled());
    sections().refreshNow();
    EXPECT_EQ(kinds->content(), bars);
    EXPECT_EQ(bars->hovered(), hovered);
    EXPECT_EQ(sections().folderMap(), map);
    EXPECT_EQ(map->hovered(), map->blocks()[1].id);
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), scroll);
}

TEST_F(InsightSectionsTest, GridPanelsAreMadeOnlyOnceTheyComeIntoView) {
    // The smaller window keeps the last grid panel well below the visible part.
    show(QSize(900, 560));
    // Far below the view: the last grid panel holds only its space.
    auto* lastUsed = qobject_cast<InsightPanel*>(sections().sectionWidget("lastUsed"));
    ASSERT_TRUE(lastUsed);
    EXPECT_FALSE(sections().isCurrent("lastUsed"));
    EXPECT_EQ(lastUsed->content()->objectName(), "sectionPlaceholder");
    EXPECT_EQ(lastUsed->title(), "Last used");
    EXPECT_TRUE(sections().isCurrent("tiles"));
    EXPECT_TRUE(sections().isCurrent("treemap"));
    // The keyboard reaches it: it is made, and the focus goes on (its bars
    // take none).
    view->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    lastUsed->content()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return sections().isCurrent("lastUsed"); }));
    EXPECT_NE(lastUsed->content()->objectName(), "sectionPlaceholder");
    // Making the panel replaces the placeholder that had the focus; the focus must land on some
    // other widget and not be lost.
    EXPECT_TRUE(pumpUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // Brings the panel into view, so that the new figures further down have to reach it at once.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(sections().sectionWidget("lastUsed"), lastUsed);
    // New figures: the panels in view follow at once, the summary above
    // too (wide sections always do).
    list->setSearchText("file");
    ASSERT_TRUE(settled());
    sections().refreshNow();
    EXPECT_TRUE(sections().isCurrent("lastUsed"));
    EXPECT_TRUE(sections().isCurrent("tiles"));
    bar->setValue(0);
    ASSERT_TRUE(pumpUntil([&] { return sections().isCurrent("kinds"); }));
    EXPECT_TRUE(saveInsightsGrab(*view, "insights-sections-scrolled-back-900x560"));
}

TEST_F(InsightSectionsTest, AFinishedScanOfATrackedFolderShowsItsHistory) {
    const TrackedFolderID folder = insertFolder(f.model->store(), kTreeRoot, "Tree");
    // Writes to the database behind the model's back, so the list's info knows the tracked folder
    // only after reloadLists() and the wait.
    f.model->store()->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", folder.rawValue,
              list->listID().rawValue);
    });
    f.model->reloadLists();
    ASSERT_TRUE(pumpUntil([&] { return list->info() && list->info()->trackedFolderID; }));
    show();
    const auto ids = blockIDs();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], "tiles");
    EXPECT_EQ(ids[1], "history");
    EXPECT_EQ(ids[2], "treemap");
    auto* history = qobject_cast<ScanHistoryPanel*>(sections().sectionWidget("history"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->measure(), InsightsMeasure::bytes);
    // Changing the measure must reach the existing panel: the pointer stays the same and only its
    // measure differs.
    view->preferences().setMeasure(InsightsMeasure::count);
    sections().refreshNow();
    EXPECT_EQ(sections().sectionWidget("history"), history);
    EXPECT_EQ(history->measure(), InsightsMeasure::count);
}

TEST_F(InsightSectionsTest, TheHistoryTilesWrapWithTheWidthEitherWay) {
    // The open list and an earlier scan of the same folder: the history
    // panel compares them and shows its six tiles, on one row when wide,
    // on two when narrow.
    const TrackedFolderID folder = insertFolder(f.model->store(), kTreeRoot, "Tree");
    const ListID earlier = writeTreeList(f.model->store());
    f.model->store()->performWrite([&](db::Connection& c) {
        // `earlier` was written second, so the times are what make it the earlier scan: it runs
        // from 70 to 100 seconds after 8e8, the open list from 170 to 200.
        for (const auto& [id, finished] :
             {std::pair(earlier, 8e8 + 100), std::pair(list->listID(), 8e8 + 200)})
            c.run("UPDATE list SET tracked_folder_id = ?, created = ?, finished = ? WHERE id = ?",
                  folder.rawValue, finished - 30, finished, id.rawValue);
    });
    f.model->reloadLists();
    ASSERT_TRUE(pumpUntil([&] { return list->info() && list->info()->trackedFolderID; }));
    show();
    auto* history = qobject_cast<ScanHistoryPanel*>(sections().sectionWidget("history"));
    ASSERT_TRUE(history);
    StatTile* moved = history->changeTile(ChangeType::moved);
    ASSERT_TRUE(pumpUntil([&] { return moved->isVisible(); }));
    // The tiles, the grid and the chart may have different parents, so their rectangles are
    // brought into the history panel's coordinates before they are compared.
    const auto inHistory = [&](const QWidget* w) {
        return QRect(w->mapTo(history, QPoint(0, 0)), w->size());
    };
    // Narrow, wide, narrow, wide covers both directions of resizing. The flag takes one grab for
    // each direction, and the file name gives the width before and after, such as "900-1240".
    const std::pair<QSize, bool> steps[] = {
        {{900, 560}, false}, {{1240, 780}, true}, {{900, 560}, true}, {{1240, 780}, false}};
    for (const auto& [size, grab] : steps) {
        SCOPED_TRACE(size.width());
        view->resize(size);
        pumpFor(std::chrono::milliseconds(50));
        const QRect grid = inHistory(history->tileGrid());
        const QRect chart = inHistory(history->chart());
        const bool oneRow = inHistory(moved).top() == inHistory(history->shownTiles()[0]).top();
        EXPECT_EQ(oneRow, size.width() == 1240);
        EXPECT_TRUE(grid.contains(inHistory(moved))) << "the Moved tile is cut";
        // The grid must really take the height its tiles need at this width; a height left over
        // from the previous width would cut the second row or leave a gap.
        EXPECT_EQ(grid.height(), history->tileGrid()->heightForWidth(grid.width()));
        // QRect's bottom() is top + height - 1, so a chart directly below the grid is 1 away from
        // it. The gap may be up to 16.
        EXPECT_GE(chart.top(), grid.bottom());
        EXPECT_LE(chart.top() - grid.bottom(), 16) << "room left empty above the chart";
        // geometry() is in the coordinates of the panel's parent, so this comparison relies on the
        // insight panel lying directly in the history panel.
        EXPECT_LE(chart.bottom(), history->insightPanel()->geometry().bottom())
            << "the chart is cut";
        if (grab)
            EXPECT_TRUE(
                saveInsightsGrab(*view, "insights-history-after-" +
                                            std::to_string(size.width() == 1240 ? 900 : 1240) +
                                            "-" + std::to_string(size.width())));
    }
}

TEST_F(InsightSectionsTest, AColumnNotWorkedOutYetShowsASpinner) {
    show();
    // Held only after show(), so the first figures are in and just the Genre breakdown is kept
    // waiting.
    gate->hold();
    f.model->insightSections().addColumn(ColumnID::genre);
    ASSERT_TRUE(pumpUntil([&] { return sections().sectionWidget("column.genre") != nullptr; }));
    auto* panel = qobject_cast<InsightPanel*>(sections().sectionWidget("column.genre"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->accessory());
    EXPECT_TRUE(panel->content()->findChild<QWidget*>());
    view->scrollArea()->ensureWidgetVisible(panel, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveInsightsGrab(*view, "insights-sections-spinner-1240x780"));
    gate->release();
}

TEST_F(InsightSectionsTest, Grabs) {
    for (bool dark : {false, true}) {
        // Set before the view is made, so the view is built with this palette. The destructor puts
        // the old one back even when an ASSERT leaves the test early.
        InsightsTheme theme(dark);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            show(size);
            FolderTreemap* map = sections().folderMap();
            ASSERT_TRUE(map);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
            // Hovers the third block, so the grabs include the map's hover state.
            QTest::mouseMove(map->mapArea(), map->drawnRect(2)->center().toPoint());
            const std::string name = std::string("insights-sections-") +
                                     (dark ? "dark-" : "light-") + std::to_string(size.width()) +
                                     "x" + std::to_string(size.height());
            EXPECT_TRUE(saveInsightsGrab(*view, name));
            EXPECT_TRUE(saveInsightsGrab2x(*view, name));
            // The grid of breakdowns further down.
            view->scrollArea()->ensureWidgetVisible(sections().blockWidget("grid.kinds"), 0, 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveInsightsGrab(*view, name + "-grid"));
            // The view goes while its palette is still set, and its background jobs end before the
            // next view is made.
            view.reset();
            ListViewModel::backgroundPool().waitForDone();
        }
    }
}

}  // namespace
}  // namespace kel
