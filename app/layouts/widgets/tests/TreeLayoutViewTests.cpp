// The tree layout over stored lists, offscreen: one root's contents, two
// roots, a scope, a filter's badges, an empty list; checks over a
// selection; a right click's selection; the row actions made by the
// window's factory (Delete with undo, double click scoping a folder); `*`
// going to the budgeted expansion; and the grabs people look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

#include "app/layouts/widgets/TreeLayoutView.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/model/AppModel.h"
#include "app/model/FolderAccess.h"
#include "app/table/DebugProbe.h"
#include "app/table/widgets/NameCell.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/WindowViews.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"
#include "testing/qt/ColorContrast.h"

namespace kel {
namespace {

using namespace kel::testing;

// The view is built on references to the list model, the columns and the preferences, plus a
// pointer to the access object. It is therefore declared last, so that it is destroyed before
// them, and the helpers below keep the same order when they replace a model.
class TreeLayoutViewTest : public ViewStoreTest {
  protected:
    // Builds three lists: eleven records under one root, the same eleven plus two songs under two
    // roots, and one with no records. One file name holds the lone byte 0xE9, which is not valid
    // UTF-8, so a name that cannot be decoded cleanly goes through the tree too.
    void SetUp() override {
        ViewStoreTest::SetUp();
        const std::string p = "/home/ada/Projects";
        std::vector<FileRecord> records = {
            folderRecord(1, p + "/Kelvane", p),
            folderRecord(2, p + "/Kelvane/src", p),
            fileRecord(3, p + "/Kelvane/src/main.cpp", p, 4200, FileKind::text),
            fileRecord(4, p + "/Kelvane/src/tree.cpp", p, 9100, FileKind::text),
            fileRecord(5, p + "/Kelvane/README.md", p, 1200, FileKind::text),
            folderRecord(6, p + "/Notes", p),
            fileRecord(7, p + "/Notes/caf\xe9.txt", p, 300, FileKind::text),
            fileRecord(8, p + "/Notes/plan.txt", p, 800, FileKind::text),
            fileRecord(9, p + "/Example.app", p, 52000000, FileKind::application),
            fileRecord(10, p + "/talk.mov", p, 180000000, FileKind::video),
            fileRecord(11, p + "/cover.jpg", p, 2400000, FileKind::image),
        };
        // Indexes here are one below the record ids: records[8] is Example.app (id 9), a directory
        // that is also a package, and records[9] is talk.mov (id 10), marked with a media timeout.
        // Inserting a record above them would move both marks to other files.
        records[8].isDirectory = true;
        records[8].isPackage = true;
        records[9].issues.rawValue = RecordIssues::kMediaTimedOut;
        oneRoot = writeList(store, records, p);

        // This list needs two root paths, so it goes through the list writer directly instead of
        // writeList, which is given a single root. All thirteen records are appended before
        // finish().
        auto writer = store->lists().makeListWriter("Two", std::nullopt,
                                                    {FilePath(p), FilePath("/home/ada/Music")},
                                                    std::nullopt, std::nullopt, TimePoint::now());
        std::vector<FileRecord> both = records;
        both.push_back(fileRecord(12, "/home/ada/Music/song.flac", "/home/ada/Music", 30000000,
                                  FileKind::audio));
        both.push_back(fileRecord(13, "/home/ada/Music/live.flac", "/home/ada/Music", 41000000,
                                  FileKind::audio));
        writer->appendBatch(both);
        twoRoots = writer->listID();
        writer->finish();
        empty = writeList(store, {}, "/home/ada/Empty");
    }
    // The view goes before the model it refers to. Then both pools are drained, the list's and the
    // tree's kind lookups, and the events they queued are delivered while the store is still
    // there.
    void TearDown() override {
        view.reset();
        listModel.reset();
        ListViewModel::backgroundPool().waitForDone();
        TreeModel::kindPool().waitForDone();
        QCoreApplication::processEvents();
    }
    // An earlier view still refers to the old list model, so it is dropped before the model is
    // replaced. A test must call makeView() again afterwards.
    void makeList(ListID id) {
        view.reset();
        listModel =
            std::make_unique<ListViewModel>(store, id, store->lists().info(id), preferences);
        ASSERT_TRUE(settle(*listModel));
    }
    void makeView(QSize size = {1240, 780}) {
        view = std::make_unique<TreeLayoutView>(*listModel, columns, *preferences, &access);
        view->resize(size);
        view->show();
        settleView();
    }
    // Waiting on the pools alone is not enough: a finished job may queue an event, and that event
    // may start another load. Each poll therefore drains both pools and then checks that the tree
    // has loaded at least once and that neither the tree nor the list has work left. The short
    // pump at the end lets late events through before a grab or a lookup.
    void settleView() {
        pumpListUntil([&] {
            ListViewModel::backgroundPool().waitForDone();
            TreeModel::kindPool().waitForDone();
            return view->model().reloadCount() > 0 && !view->model().hasPending() &&
                   !view->model().isLoading() && !view->model().matchesLoading() &&
                   !listModel->isRefreshing() && !listModel->refreshPending();
        });
        pumpListFor(std::chrono::milliseconds(30));
    }
    // Searches the direct children of the parent only, comparing the exact text of the name
    // column, and returns the first match at column 0 or an invalid index. Callers open a folder
    // before looking inside it, and look rows up again after a reload, because a plain QModelIndex
    // does not survive a model reset.
    QModelIndex rowNamed(const QString& name, const QModelIndex& parent = {}) {
        TreeModel& model = view->model();
        const int nameSection = *sectionOfIdentifier("name");
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex at = model.index(row, 0, parent);
            if (at.siblingAtColumn(nameSection).data().toString() == name) return at;
        }
        return {};
    }
    // Settles after opening, so the folder's children can be looked up as soon as this returns.
    void expand(const QModelIndex& index) {
        view->outline()->expand(index);
        settleView();
    }

    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ColumnLayoutStore columns{preferences};
    FolderAccess access{preferences};
    ListID oneRoot, twoRoots, empty;
    std::unique_ptr<ListViewModel> listModel;
    std::unique_ptr<TreeLayoutView> view;
};

TEST_F(TreeLayoutViewTest, TheOutlineIsSetUpAsTheLayoutAsks) {
    makeList(oneRoot);
    makeView();
    TreeOutlineView* outline = view->outline();
    EXPECT_EQ(outline->indentation(), 14);
    EXPECT_TRUE(outline->alternatingRowColors());
    EXPECT_TRUE(outline->uniformRowHeights());
    EXPECT_EQ(outline->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(outline->accessibleName(), QStringLiteral("Folders and files"));
    EXPECT_TRUE(outline->header()->sectionsMovable());
    EXPECT_EQ(outline->treePosition(), *sectionOfIdentifier("name"));
    // With uniform row heights Qt takes one row's height for all of them, so row 0 speaks for the
    // whole outline.
    EXPECT_EQ(outline->sizeHintForRow(0), TreeOutlineView::kRowHeight);
    // The root's contents at the top: folders, the package and the files.
    EXPECT_TRUE(rowNamed("Kelvane").isValid());
    EXPECT_TRUE(rowNamed("Example.app").isValid());
    EXPECT_TRUE(rowNamed("talk.mov").isValid());
    // The probe points at the model while the view lives and has to let go of it when the view is
    // destroyed, or it would keep a dangling pointer.
    EXPECT_EQ(DebugProbe::shared().tree, &view->model());
    view.reset();
    EXPECT_FALSE(DebugProbe::shared().tree);
}

TEST_F(TreeLayoutViewTest, ChecksFollowTheSelectionAndARightClickSelectsItsRow) {
    makeList(oneRoot);
    makeView();
    TreeOutlineView* outline = view->outline();
    TreeModel& model = view->model();
    const int check = *sectionOfIdentifier(kCheckedColumn);
    const QModelIndex movie = rowNamed("talk.mov");
    const QModelIndex cover = rowNamed("cover.jpg");
    const QModelIndex notes = rowNamed("Notes");
    outline->selectRows({movie, cover});
    EXPECT_EQ(listModel->selection().size(), 2u);
    // Only the movie's box is set, but the movie is part of the two-row selection, so cover.jpg is
    // checked with it and the count is 2.
    model.setData(movie.siblingAtColumn(check), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(listModel->checked().size(), 2u);
    // An unselected row checks alone.
    model.setData(notes.siblingAtColumn(check), Qt::Checked, Qt::CheckStateRole);
    // Notes lies outside the selection, so the two earlier checks stay and just one is added: 2 +
    // 1 = 3.
    EXPECT_EQ(listModel->checked().size(), 3u);
    EXPECT_EQ(notes.siblingAtColumn(check).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The folder's id joins selectedFolders.
    outline->selectRows({notes});
    EXPECT_EQ(listModel->selectedFolders().size(), 1u);

    // A right click on an unselected row selects it alone.
    outline->selectRows({movie, cover});
    // README.md sits inside Kelvane, not at the top level, so the lookup is invalid and the click
    // lands on the name cell of Notes.
    const QRect rect = outline->visualRect(
        rowNamed("README.md").isValid() ? rowNamed("README.md")
                                        : notes.siblingAtColumn(*sectionOfIdentifier("name")));
    // visualRect() answers in viewport coordinates, so the event is sent to the viewport with that
    // point, and the global position is mapped from the viewport as well.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, rect.center(),
                           outline->viewport()->mapToGlobal(rect.center()));
    QCoreApplication::sendEvent(outline->viewport(), &menu);
    ASSERT_EQ(outline->selectedRows().size(), 1);
    // Compares the nodes' keys rather than the indexes, since two indexes of the same row differ
    // when their columns do.
    EXPECT_EQ(model.node(outline->selectedRows().front())->key, model.node(notes)->key);
}

TEST_F(TreeLayoutViewTest, AsteriskExpandsTheBranchWithinTheBudget) {
    makeList(oneRoot);
    makeView();
    TreeOutlineView* outline = view->outline();
    const QModelIndex kelvane = rowNamed("Kelvane");
    // The key acts on the current row, so Kelvane has to be current first. Checking src as well
    // shows that the expansion goes further than one level.
    outline->setCurrentIndex(kelvane);
    QTest::keyClick(outline, Qt::Key_Asterisk);
    settleView();
    EXPECT_TRUE(outline->isExpanded(kelvane));
    EXPECT_TRUE(outline->isExpanded(rowNamed("src", kelvane)));
}

TEST_F(TreeLayoutViewTest, TheWindowsLayoutDeletesWithUndoAndScopesOnDoubleClick) {
    AppServices services;
    services.preferences = preferences;
    AppModel app(store, std::make_unique<FolderAccess>(preferences), true, services);
    QUndoStack stack;
    FakePrompts prompts;
    FakeDesktop desktop;
    // The factory picks up the undo stack, the prompts and the desktop from these shared hooks, so
    // they are filled before make() is called.
    RowActionHooks& hooks = RowActionHooks::shared();
    hooks.undoStack = &stack;
    hooks.prompts = &prompts;
    hooks.desktop = &desktop;
    makeList(oneRoot);
    LayoutInputs inputs;
    inputs.app = &app;
    inputs.list = listModel.get();
    view.reset(static_cast<TreeLayoutView*>(TreeLayoutView::make(inputs, nullptr)));
    // Emptied right after the view is made: the delete, the undo and the double click below then
    // run on what the view took at creation, and the shared hooks keep no pointers to this test's
    // locals.
    hooks = RowActionHooks{};
    view->resize(1240, 780);
    view->show();
    settleView();
    RowActions* actions = view->rowActions();
    ASSERT_TRUE(actions);
    TreeOutlineView* outline = view->outline();
    // The order follows the data: the action's job changes the store, the list model refreshes
    // from the store, and the tree reloads from the list. Checking rows any earlier could read the
    // tree as it was before the action.
    auto settleActions = [&] {
        EXPECT_TRUE(pumpListUntil([&] { return actions->pendingJobs() == 0; }));
        ASSERT_TRUE(settle(*listModel));
        settleView();
    };

    const int64_t count = store->lists().info(oneRoot).rowCount;
    outline->setFocus();
    outline->selectRows({rowNamed("cover.jpg")});
    QTest::keyClick(outline, Qt::Key_Delete);
    settleActions();
    // One delete is one undo step. The stored count drops by one and the row leaves the tree, so
    // both the store and the view are checked.
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(store->lists().info(oneRoot).rowCount, count - 1);
    EXPECT_FALSE(rowNamed("cover.jpg").isValid());
    // Undo is waited for in the same way, and then both the stored count and the row must be back.
    stack.undo();
    settleActions();
    EXPECT_EQ(store->lists().info(oneRoot).rowCount, count);
    EXPECT_TRUE(rowNamed("cover.jpg").isValid());

    // A double click on a folder scopes the list to it.
    const QModelIndex notes = rowNamed("Notes");
    // Notes was looked up again just above, because the delete and the undo have reloaded the tree
    // since the view was made.
    const QRect rect = outline->visualRect(notes.siblingAtColumn(*sectionOfIdentifier("name")));
    QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, rect.center());
    settleActions();
    ASSERT_TRUE(listModel->scope());
    // With Notes as the scope its contents move to the top level: plan.txt is found without a
    // parent, and the folder itself is no longer a row.
    EXPECT_TRUE(rowNamed("plan.txt").isValid());
    EXPECT_FALSE(rowNamed("Notes").isValid());
}

// Two sizes times five shots make ten images, such as tree-one-root-1240x780.png. A few shots also
// check their rows before the grab.
TEST_F(TreeLayoutViewTest, Grabs) {
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    struct Shot {
        const char* name;
        ListID list;
        bool scope;
        const char* search;
    };
    const std::vector<Shot> shots = {{"one-root", oneRoot, false, ""},
                                     {"two-roots", twoRoots, false, ""},
                                     {"scope", oneRoot, true, ""},
                                     {"filtered", twoRoots, false, "txt"},
                                     {"empty", empty, false, ""}};
    for (const QSize size : {QSize(1240, 780), QSize(900, 560)})
        for (const Shot& shot : shots) {
            makeList(shot.list);
            // The scope and the search are set on the list model and settled before the view
            // exists, so the first load of the tree already has them. A scope takes a folder's id,
            // which is looked up by its path in the stored list.
            if (shot.scope) {
                const std::optional<FolderNode> folder = store->folders().folderAtPath(
                    shot.list, FilePath("/home/ada/Projects/Kelvane"));
                ASSERT_TRUE(folder);
                listModel->setScope(folder->id);
                ASSERT_TRUE(settle(*listModel));
            }
            if (*shot.search) {
                listModel->setSearchText(shot.search);
                ASSERT_TRUE(settle(*listModel));
            }
            makeView(size);
            if (std::string(shot.name) == "one-root") {
                expand(rowNamed("Kelvane"));
                // The parent is looked up anew in each call, because expanding Kelvane settles the
                // view in between.
                expand(rowNamed("src", rowNamed("Kelvane")));
                view->outline()->selectRows({rowNamed("README.md", rowNamed("Kelvane"))});
            }
            // With two roots the top level holds the roots themselves, Projects and Music, rather
            // than their contents.
            if (std::string(shot.name) == "two-roots") expand(rowNamed("Music"));
            if (std::string(shot.name) == "empty") EXPECT_EQ(view->model().rowCount(), 0);
            // Only the two .txt files under Projects/Notes match "txt". The Music root, with
            // nothing but .flac files, drops out, while Projects stays and its name cell carries a
            // badge.
            if (std::string(shot.name) == "filtered") {
                const QModelIndex projects = rowNamed("Projects");
                ASSERT_TRUE(projects.isValid());
                EXPECT_FALSE(rowNamed("Music").isValid());
                EXPECT_FALSE(projects.siblingAtColumn(*sectionOfIdentifier("name"))
                                 .data(BadgeRole)
                                 .toString()
                                 .isEmpty());
            }
            pumpListFor(std::chrono::milliseconds(50));
            const QString name = QStringLiteral("%1/tree-%2-%3x%4.png")
                                     .arg(dir)
                                     .arg(shot.name)
                                     .arg(size.width())
                                     .arg(size.height());
            // save() returns false when the image cannot be written, so a grab folder that could
            // not be created fails here with the file's name.
            EXPECT_TRUE(view->grab().save(name)) << name.toStdString();
        }
}

// Selected folders and files keep their icons visible on the selection's
// accent, light and dark: at least the icon's side in pixels standing out
// from the accent by 3:1, where the selected mode's blend of a blue folder
// into a blue accent left none.
TEST_F(TreeLayoutViewTest, ASelectedRowKeepsItsIconVisible) {
    // The palette belongs to the whole application, so the one in use is kept here and put back
    // after the loop for the tests that follow.
    const QPalette light = QApplication::palette();
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    for (const auto& [tone, palette] :
         {std::pair{"light", light}, std::pair{"dark", darkTestPalette()}}) {
        // Set before the list and the view are made, so the view is built and painted in this tone
        // from the start.
        QApplication::setPalette(palette);
        makeList(oneRoot);
        makeView();
        expand(rowNamed("Kelvane"));
        // Two folders at different depths and one file, so the check covers both kinds of icon and
        // an indented row.
        const QModelIndexList rows{rowNamed("Kelvane"), rowNamed("src", rowNamed("Kelvane")),
                                   rowNamed("README.md", rowNamed("Kelvane"))};
        for (const QModelIndex& row : rows) ASSERT_TRUE(row.isValid()) << tone;
        view->outline()->selectRows(rows);
        pumpListFor(std::chrono::milliseconds(50));
        // Grabs the viewport, not the whole outline, so the header is left out and a point from
        // visualRect() is the same point in the image.
        const QImage image = view->outline()->viewport()->grab().toImage();
        image.save(QStringLiteral("%1/tree-selected-icons-%2.png").arg(dir).arg(tone));
        const QColor accent =
            view->outline()->palette().color(QPalette::Active, QPalette::Highlight);
        const int nameSection = *sectionOfIdentifier("name");
        for (const QModelIndex& row : rows) {
            const QModelIndex name = row.siblingAtColumn(nameSection);
            const QRect cell = view->outline()->visualRect(name);
            // The icon's frame comes from the cell's own layout code, so the test follows if the
            // icon moves. It is rounded out to whole pixels and widened by one on each side, to
            // take in the icon's edges.
            const QRect icon =
                NameCell::frames(QRectF(cell), 0).icon.toAlignedRect().adjusted(-1, -1, 1, 1);
            int standing = 0;
            // QRect's bottom() and right() are the last row and column inside the rectangle, so
            // the loops include them. The contains() test skips points of the widened frame that
            // fall outside the image.
            for (int y = icon.top(); y <= icon.bottom(); ++y)
                for (int x = icon.left(); x <= icon.right(); ++x)
                    if (image.rect().contains(x, y) &&
                        testing::contrastRatio(image.pixelColor(x, y), accent) >= 3.0)
                        ++standing;
            // An icon blended into the accent would count close to 0. Pixels of plain accent have
            // a ratio of 1:1 and never count, so the 16 must come from something drawn over it.
            EXPECT_GE(standing, 16) << tone << " " << name.data().toString().toStdString();
        }
    }
    QApplication::setPalette(light);
}

}  // namespace
}  // namespace kel
