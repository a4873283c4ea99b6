// The list screen's breadcrumb and checked-rows summary, and the sidebar's
// Smart Filters section, as a user meets them in the window; grabbed at the
// first and the minimum window size into the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <unicode/locid.h>

#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/BreadcrumbBar.h"
#include "app/window/widgets/CheckedSummaryView.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/ListScreen.h"
#include "app/window/widgets/SidebarView.h"
#include "testing/TempTree.h"
#include "testing/qt/WindowGrabs.h"

namespace kel {
namespace {

using namespace kel::testing;

// A table stand-in that shows the row count, so the grabs show its place.
WindowViews barsStandInViews(CheckedRowHooks hooks = {}) {
    WindowViews views;
    // The table area calls this factory with the layout inputs and a parent. The label is created
    // under that parent, which owns it, so the returned pointer must not be deleted by the caller.
    views.table = [](const LayoutInputs& in, QWidget* parent) -> QWidget* {
        auto* label = new QLabel(parent);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Base);
        label->setAlignment(Qt::AlignCenter);
        // The pointer is copied out of the inputs because show runs long after this call has
        // returned. Capturing in by reference would leave show with a dangling reference.
        ListViewModel* list = in.list;
        auto show = [label, list] {
            label->setText(QString("table of %1 rows").arg(list->orderedIDs().size()));
        };
        // Passing label as the context object ends the connection when the label is destroyed, so
        // show can't write to a deleted widget.
        QObject::connect(list, &ListViewModel::versionChanged, label, show);
        // The signal covers later changes, so the first text is set by hand; a list of 1500 rows
        // reads "table of 1500 rows".
        show();
        return label;
    };
    views.checkedRowActions = std::move(hooks);
    return views;
}

// A main window around a ContentView, with fake prompts and desktop. The view gets references to
// the model, prompts and desktop, so these are declared before main and outlive it. Each test
// first makes the fixture's model, then calls show(), and uses the accessors after that.
struct BarsWindow {
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::unique_ptr<QWidget> main;
    ContentView* content = nullptr;
    // Read when the struct is constructed, before show() replaces the default, so the destructor
    // can put the earlier locale back.
    icu::Locale savedLocale = icu::Locale::getDefault();

    ~BarsWindow() {
        // The widgets go first, while the model and the fakes they refer to still exist and before
        // the locale changes under them.
        main.reset();
        UErrorCode status = U_ZERO_ERROR;
        // The ICU default locale belongs to the whole process; left at en_US it would carry over
        // into later tests.
        icu::Locale::setDefault(savedLocale, status);
    }
    void show(WindowViews views) {
        UErrorCode status = U_ZERO_ERROR;
        // Expected texts such as "1,500 checked" need the English grouping comma, whatever the
        // machine's locale. It is set before any widget is built. The status starts at
        // U_ZERO_ERROR because ICU calls do nothing when handed a failure code.
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        main = std::make_unique<QWidget>();
        auto* fill = new QVBoxLayout(main.get());
        fill->setContentsMargins(0, 0, 0, 0);
        // The model must exist by now, as it is dereferenced here. main owns the view as its
        // parent, so content is a plain pointer that is valid as long as main is.
        content = new ContentView(*fixture.model, prompts, desktop, std::move(views), main.get());
        fill->addWidget(content);
        main->resize(1240, 780);
        main->show();
        pumpFor(std::chrono::milliseconds(20));
    }
    AppModel& app() { return *fixture.model; }
    ListScreen* screen() { return content->listScreen(); }
    // Searches the widget tree at each call and gives null while there is no bar. Tests ask again
    // after a scope change instead of keeping an old pointer.
    BreadcrumbBar* breadcrumb() { return main->findChild<BreadcrumbBar*>(); }
    void grab(const std::string& name) { grabAtBothSizes(*main, "bars-" + name); }
};

// Scopes a scanned list to Archive/Photos/2024, steps up to Photos through the bar, then goes
// home. The bar shows the folders above the scope as buttons and the scope itself as a label, so
// the path gives two buttons, Archive and Photos, and the label "2024".
TEST(BreadcrumbBar, ScopingIntoAFolderAndBack) {
    TempTree tree;
    tree.dir("Archive");
    tree.dir("Archive/Photos");
    tree.dir("Archive/Photos/2024");
    tree.file("Archive/Photos/2024/beach.jpg", "x");
    tree.file("Archive/Photos/2024/sea.jpg", "y");
    tree.file("Archive/notes.txt", "z");
    BarsWindow w;
    w.fixture.makeWithScanner();
    w.show(barsStandInViews());
    w.app().startScan({tree.path("Archive")});
    // The scan ending, the list opening, its screen appearing and its totals arriving are separate
    // conditions, so the wait names all four. The lines below dereference the open list, which is
    // why a timeout has to stop the test.
    ASSERT_TRUE(pumpUntil([&] {
        return !w.app().activeScan() && w.app().openList() && w.screen() &&
               w.app().openList()->totals().has_value();
    }));
    ListViewModel& list = *w.app().openList();
    EXPECT_EQ(w.breadcrumb(), nullptr);

    // setScope takes a folder's id, not a path, so the id is looked up in the store. The result is
    // empty if the scan recorded no such folder.
    const std::optional<FolderNode> year =
        w.app().store()->folders().folderAtPath(list.listID(), tree.path("Archive/Photos/2024"));
    ASSERT_TRUE(year);
    list.setScope(year->id);
    pumpFor(std::chrono::milliseconds(20));
    BreadcrumbBar* bar = w.breadcrumb();
    ASSERT_NE(bar, nullptr);
    // The size is asserted, not just expected, because the next lines index both buttons.
    ASSERT_EQ(bar->ancestorButtons().size(), 2u);
    EXPECT_EQ(bar->ancestorButtons()[0]->text(), "Archive");
    EXPECT_EQ(bar->ancestorButtons()[1]->text(), "Photos");
    auto* current = bar->findChild<QLabel*>("breadcrumbCurrent");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(), "2024");
    EXPECT_EQ(bar->homeButton()->accessibleName(), "Show the whole list");
    EXPECT_FALSE(bar->homeButton()->toolTip().isEmpty());
    w.grab("breadcrumb");

    // An ancestor rescopes; the bar then ends with its name.
    QTest::mouseClick(bar->ancestorButtons()[1], Qt::LeftButton);
    pumpFor(std::chrono::milliseconds(20));
    ASSERT_TRUE(list.scope());
    EXPECT_EQ(list.scopeFolder()->name, "Photos");
    // Fetched again, so the checks don't rely on the old widget surviving the rescope. Photos is
    // now the label, which leaves Archive as the one button.
    bar = w.breadcrumb();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->ancestorButtons().size(), 1u);
    EXPECT_EQ(bar->findChild<QLabel*>("breadcrumbCurrent")->text(), "Photos");

    // Home shows the whole list and the bar goes.
    QTest::mouseClick(bar->homeButton(), Qt::LeftButton);
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(list.scope());
    EXPECT_EQ(w.breadcrumb(), nullptr);
}

TEST(BreadcrumbBar, AScopeThatCantBeReadShowsOnlyHome) {
    BarsWindow w;
    w.fixture.make();
    w.show(barsStandInViews());
    ListViewModel& list = w.fixture.openList("Holiday", 3);
    // The id is built for this list but with row number 999999, far beyond its three files, so no
    // folder can be found for it. The scope is still set, and the home button has to remain as the
    // way out.
    list.setScope(FolderID(RowID(list.listID(), 999999).rawValue));
    pumpFor(std::chrono::milliseconds(20));
    BreadcrumbBar* bar = w.breadcrumb();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_TRUE(bar->ancestorButtons().empty());
    EXPECT_EQ(bar->findChild<QLabel*>("breadcrumbCurrent"), nullptr);
    QTest::mouseClick(bar->homeButton(), Qt::LeftButton);
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(list.scope());
}

// Checks 1500 rows and follows the summary through its texts, menu, export button and uncheck
// button. Each hook appends a short text to calls, so one comparison shows which hooks ran, in
// what order and with how many rows.
TEST(CheckedSummaryView, ShowsWhileRowsAreCheckedAndActsThroughTheHooks) {
    BarsWindow w;
    w.fixture.make();
    std::vector<std::string> calls;
    CheckedRowHooks hooks;
    hooks.newListFromChecked = [&calls](AppModel&, ListViewModel&, std::vector<RowID> rows) {
        calls.push_back("new list of " + std::to_string(rows.size()));
    };
    hooks.removeChecked = [&calls](AppModel&, ListViewModel&) { calls.push_back("remove"); };
    hooks.moveCheckedToBin = [&calls](AppModel&, ListViewModel&) { calls.push_back("bin"); };
    // The text reports 1500 when the list handed to the hook still has all its rows checked, so it
    // tests the argument as well as the call.
    hooks.exportChecked = [&calls](AppModel&, ListViewModel& shown) {
        calls.push_back(shown.checked().size() == 1500 ? "export 1500" : "export");
    };
    w.show(barsStandInViews(hooks));
    ListViewModel& list = w.fixture.openList("Holiday", 1500);
    StatusBarView* status = w.screen()->statusBar();
    auto* summary = qobject_cast<CheckedSummaryView*>(status->checkedSummary());
    ASSERT_NE(summary, nullptr);
    // isVisibleTo asks whether the summary would show if the status bar did, so the answer doesn't
    // depend on the window being on screen.
    EXPECT_FALSE(summary->isVisibleTo(status));

    const std::vector<RowID>& rows = list.orderedIDs();
    // No events are pumped before the next check: the summary has to appear within this call.
    list.setChecked(ListViewModel::RowSet(rows.begin(), rows.end()));
    EXPECT_TRUE(summary->isVisibleTo(status));
    EXPECT_EQ(summary->countLabel()->text(), "1,500 checked");
    EXPECT_EQ(summary->countLabel()->toolTip().toStdString(), kCheckedHelp);
    EXPECT_EQ(summary->exportButton()->text(), "Export Checked\u2026");
    EXPECT_EQ(summary->moreButton()->text(), "More");
    EXPECT_EQ(summary->moreButton()->toolTip().toStdString(), kMoreHelp);
    EXPECT_EQ(summary->uncheckButton()->accessibleName(), "Uncheck All");
    EXPECT_EQ(summary->uncheckButton()->toolTip(), "Uncheck All");
    w.grab("checked");

    // The menu is built when it opens, for the list's state then.
    QMenu* menu = summary->moreMenu();
    QList<QAction*> items = menu->actions();
    // Two groups with a separator at index 1, which makes Remove item 2 and Move to Trash item 3.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "New List from Checked\u2026");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[3]->text(), "Move Checked to Trash\u2026");
    for (QAction* item : items)
        if (!item->isSeparator()) item->trigger();
    // The new-list hook is triggered first but recorded last: it arrives later than the other two,
    // so the test waits for three calls and expects "new list of 1500" at the end.
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"remove", "bin", "new list of 1500"}));
    list.setIsReadOnly(true);
    // The menu is asked for again because the earlier actions reflect the list before it became
    // read-only. Making a new list leaves this one unchanged and stays enabled, while removing and
    // trashing are disabled.
    items = summary->moreMenu()->actions();
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_FALSE(items[3]->isEnabled());
    list.setIsReadOnly(false);

    // Export Checked… asks for the export sheet of the checked rows.
    QTest::mouseClick(summary->exportButton(), Qt::LeftButton);
    EXPECT_EQ(calls.back(), "export 1500");

    // In a narrow bar with the scan's issues the summary keeps its texts.
    list.setUnreadableFolders({"/data/Holiday/locked", "/data/Holiday/private"});
    pumpFor(std::chrono::milliseconds(20));
    w.grab("checked-issues");
    w.main->resize(900, 560);
    pumpFor(std::chrono::milliseconds(30));
    // A label at least as wide as its text needs shows the count uncut even at 900 pixels.
    EXPECT_GE(summary->countLabel()->width(),
              summary->countLabel()->fontMetrics().horizontalAdvance("1,500 checked"));

    QTest::mouseClick(summary->uncheckButton(), Qt::LeftButton);
    EXPECT_TRUE(list.checked().empty());
    EXPECT_FALSE(summary->isVisibleTo(status));
}

// Covers when the plus button is enabled, applying a built-in by click and by Space, saving a
// search, and the context menu.
TEST(SmartFiltersSection, ApplyingSavingAndTheMenu) {
    BarsWindow w;
    w.fixture.make();
    w.show(barsStandInViews());
    auto* sidebar = qobject_cast<SidebarView*>(w.content->sidebar());
    ASSERT_NE(sidebar, nullptr);
    QToolButton* plus = sidebar->saveSmartFilterButton();
    ASSERT_NE(plus, nullptr);
    EXPECT_FALSE(plus->isEnabled());
    EXPECT_EQ(plus->accessibleName(), "Save smart filter");
    EXPECT_EQ(plus->toolTip(), "Save the current filter and search as a smart filter");
    w.grab("smart-filters-no-list");

    ListViewModel& list = w.fixture.openList("Holiday", 3);
    pumpFor(std::chrono::milliseconds(20));
    // An open list is not enough: with neither a filter nor a search there is nothing to save.
    EXPECT_FALSE(plus->isEnabled());
    list.setSearchText("beach");
    EXPECT_TRUE(plus->isEnabled());
    list.setSearchText("");
    EXPECT_FALSE(plus->isEnabled());

    // A click on a built-in applies it; a second takes it off.
    const Uuid big = SmartFilter::builtInID(SmartFilter::BuiltIn::largerThan100MB);
    const QModelIndex row = sidebar->sidebarModel().smartFilterIndex(big);
    ASSERT_TRUE(row.isValid());
    // A row outside the viewport can't be hit by a click, so it is scrolled into view before
    // visualRect is read for the click position.
    sidebar->scrollTo(row);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(row).center());
    EXPECT_EQ(list.smartFilterID(), big);
    EXPECT_EQ(list.smartFilterName(), "Larger than 100 MB");
    // The list's selection stays where it was.
    EXPECT_EQ(w.app().sidebarSelection(), SidebarItem::list(list.listID()));
    w.grab("smart-filters-applied");
    // The index is looked up anew, since applying the filter may have changed the model and a
    // QModelIndex should not be kept across changes.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                      sidebar->visualRect(sidebar->sidebarModel().smartFilterIndex(big)).center());
    EXPECT_FALSE(list.smartFilterID().has_value());
    // Space on the row is its click.
    sidebar->setCurrentIndex(sidebar->sidebarModel().smartFilterIndex(big));
    // Keys go to the current row, which the line above sets without a click that would itself
    // toggle the filter.
    QTest::keyClick(sidebar, Qt::Key_Space);
    EXPECT_EQ(list.smartFilterID(), big);
    QTest::keyClick(sidebar, Qt::Key_Space);
    EXPECT_FALSE(list.smartFilterID().has_value());

    // The plus button saves the search under its default name.
    list.setSearchText("beach");
    // Queued before the click, because the checks right after it expect the alert to have been
    // shown and answered.
    w.prompts.alertAnswers.push_back(
        AlertAnswer{AlertAnswer::kFirstButton, "Names matching beach"});
    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_EQ(w.prompts.alerts.size(), 1u);
    // The queued answer has the same text, so this is the check that the app itself offers the
    // name.
    EXPECT_EQ(w.prompts.alerts[0].field->text, "Names matching beach");
    ASSERT_EQ(w.app().smartFilters().saved().size(), 1u);
    const Uuid mine = w.app().smartFilters().saved().front().id;
    // Saving also applies the new filter to the list, and the sidebar row is marked to match.
    EXPECT_EQ(list.smartFilterID(), mine);
    EXPECT_TRUE(
        sidebar->sidebarModel().smartFilterIndex(mine).data(SidebarModel::AppliedRole).toBool());

    // A built-in's menu, built when it opens.
    std::unique_ptr<QMenu> menu(
        sidebar->makeContextMenu(sidebar->sidebarModel().smartFilterIndex(big), nullptr));
    // The menu was made without a parent, so the unique_ptr is what deletes it.
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    // A separator has an empty text, which accounts for the "" before Remove.
    EXPECT_EQ(titles, (QStringList{"Edit Rules\u2026", "Rename\u2026", "", "Remove"}));
}

}  // namespace
}  // namespace kel
