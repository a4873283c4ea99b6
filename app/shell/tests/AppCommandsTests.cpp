// The menu bar's own items over a headless model with a real library:
// titles, shortcuts and enablement in each state of the open list, and
// what the items do.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <unicode/locid.h>

#include "app/list/ListViewModel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/shell/AppCommands.h"
#include "app/table/RowActions.h"
#include "app/window/tests/support/FakePrompts.h"
#include "testing/StoreTestSupport.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;

// Every titled item of the groups, by title.
struct Items {
    MenuModel all;

    // A missing title throws, so a misspelled or renamed item fails the test instead of passing
    // for a disabled one. The reference points into this object; on a temporary, as in
    // items()["Schedules"].run(), it lasts until the end of the statement.
    const MenuEntry& operator[](const std::string& title) const {
        const MenuEntry* entry = findMenuEntry(all, title);
        if (!entry) throw std::runtime_error("no item " + title);
        return *entry;
    }
    bool has(const std::string& title) const { return findMenuEntry(all, title) != nullptr; }
};

// Runs the real AppCommands over a model with a library in a temporary folder. The hooks stand in
// for the windows: openers append a word to `calls`, and row actions get fake prompts and a fake
// desktop. Tests arrange the open list, take the menus with items(), run entries and look at the
// model or at `calls`.
class AppCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fixes the number format, since the titles with counts are compared as text: 1234 must
        // read "1,234" whatever locale the tests run under.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        app = readyModel(services.make(folder.file("Library.sqlite")));
        ASSERT_TRUE(app);
        AppCommandHooks hooks;
        hooks.reopenMainWindow = [this] { calls.push_back("reopen"); };
        hooks.openSchedulesWindow = [this] { calls.push_back("schedules"); };
        hooks.chooseFoldersToScan = [this] { calls.push_back("choose"); };
        hooks.openVerifyWindow = [this](std::optional<ListID> list) {
            calls.push_back(list ? "verify " + std::to_string(list->rawValue) : "verify none");
        };
        // Counts how often row actions are made, so that a test can show that an item made none.
        // Undo entries are kept in `undo`, where their arrival also tells that a removal has
        // finished.
        hooks.makeRowActions = [this](AppModel& model, ListViewModel& list, QObject* parent) {
            ++rowActionsMade;
            RowActionServices s;
            s.prompts = &prompts;
            s.desktop = &desktop;
            s.pushUndo = [this](std::unique_ptr<RemovalUndo> entry) {
                undo.push_back(std::move(entry));
            };
            return new RowActions(model, list, s, parent);
        };
        // A submenu of its own with a fixed title, so that tests need only look for whether it is
        // there.
        hooks.scanAgainWithMenu = [](AppModel&, const TrackedFolder& folder) {
            return MenuEntry::submenu("Scan Again With", {MenuEntry::action(folder.name, {})});
        };
        commands = std::make_unique<AppCommands>(*app, std::move(hooks));
    }
    // The order matters. The commands refer to the model and go first; background work is then
    // waited for, and the events it posted are delivered while the model still exists. The hooks
    // capture this fixture, so all of that has to happen before its members are destroyed.
    void TearDown() override {
        commands.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        app.reset();
    }

    // A finished list: the root /r, folders /r/d and /r/d/e, and `files`
    // files spread over them.
    ListID writeFolders(int files, std::optional<TrackedFolderID> tracked = std::nullopt,
                        double created = 100) {
        std::vector<FileRecord> records;
        records.push_back(folderRecord(0, "/r/d", "/r"));
        records.push_back(folderRecord(1, "/r/d/e", "/r"));
        // The files go to /r, /r/d and /r/d/e in turn: with 12 files, f0, f3, f6 and f9 land in /r
        // and each folder gets four. Record numbers 0 and 1 are the folders, so files start at 2.
        for (int i = 0; i < files; ++i) {
            const std::string parent = i % 3 == 0 ? "/r" : i % 3 == 1 ? "/r/d" : "/r/d/e";
            records.push_back(fileRecord(2 + i, parent + "/f" + std::to_string(i), "/r", 10));
        }
        // `created` sets the list's time, which lets a test put two scans of one folder in a known
        // order.
        auto writer = app->store()->lists().makeListWriter(
            "Photos", profileNamed("Default"), {FilePath("/r")}, std::nullopt, "test",
            TimePoint::fromReferenceSeconds(created));
        ScanStructure structure;
        structure.roots.push_back({FilePath("/r"), true});
        writer->addStructure(structure);
        writer->appendBatch(records);
        const ListID id = writer->listID();
        writer->finish();
        if (tracked)
            app->store()->performWrite([&](db::Connection& c) {
                // The writer isn't told of a tracked folder here, so the finished list is tied to
                // it directly in the database.
                c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", tracked->rawValue,
                      id.rawValue);
            });
        // Comes last, so that the model reads the list both finished and tied to its folder.
        app->reloadLists();
        return id;
    }
    ListViewModel& open(ListID id) {
        app->selectList(id);
        // Selecting may not be enough to open the list, so it is opened explicitly unless the
        // right one is already open.
        if (!app->openList() || app->openList()->listID() != id) app->openSelectedList(true);
        settle();
        return *app->openList();
    }
    // Waits until the open list has no refresh running or pending. The second round catches a
    // refresh that starts during the 20 ms of event handling after the first. Without an open list
    // there is nothing to wait for.
    void settle() {
        ListViewModel* list = app->openList();
        if (!list) return;
        for (int i = 0; i < 2; ++i) {
            pumpUntil([list] { return !list->isRefreshing() && !list->refreshPending(); });
            pumpFor(std::chrono::milliseconds(20));
        }
    }
    // Copies the entries as they are now. Titles, enablement and check marks don't follow later
    // changes, so tests call this again after each step.
    Items items() const {
        Items all;
        for (const MenuModel& group :
             {commands->windowGroup(), commands->fileGroup(), commands->viewGroup(),
              commands->editGroup(), commands->goMenu()})
            all.all.insert(all.all.end(), group.begin(), group.end());
        return all;
    }
    // The path must exist in the list, since the result is used without a check.
    FolderID folderID(ListID list, const std::string& path) {
        return app->store()->folders().folderAtPath(list, FilePath(path))->id;
    }

    TemporaryFolder folder;
    FakeServices services;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<AppCommands> commands;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::vector<std::unique_ptr<RemovalUndo>> undo;
    std::vector<std::string> calls;
    int rowActionsMade = 0;
};

TEST_F(AppCommandsTest, GroupsInOrderWithTheirShortcuts) {
    // Writes a menu as a list of texts, so that order, separators and shortcuts are compared at
    // once: a separator becomes "-", an item its title, followed by a space and the shortcut if it
    // has one.
    auto shape = [](const MenuModel& menu) {
        std::vector<std::string> out;
        for (const MenuEntry& entry : menu)
            out.push_back(entry.kind == MenuEntry::Kind::separator
                              ? "-"
                              : entry.title + (entry.shortcut.empty() ? "" : " " + entry.shortcut));
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(shape(commands->windowGroup()), (Texts{"Kelvane Ctrl+0", "Schedules", "-"}));
    EXPECT_EQ(shape(commands->fileGroup()),
              (Texts{"Choose Folder\u2026 Ctrl+O", "-", "Scan Again Ctrl+R",
                     "Verify Files\u2026 Ctrl+Alt+V", "-", "New List from Current View\u2026"}));
    EXPECT_EQ(shape(commands->viewGroup()),
              (Texts{"as Table Ctrl+1", "as Tree Ctrl+2", "as Grouped Ctrl+3", "as Gallery Ctrl+4",
                     "as Insights Ctrl+5", "-", "Folders First", "Show Thumbnails",
                     "Show Inspector Ctrl+Alt+I", "-", "Filter Rules\u2026 Ctrl+Shift+F", "-"}));
    // No list is open here, so the titles carry no count of checked rows.
    EXPECT_EQ(shape(commands->editGroup()),
              (Texts{"-", "Check All", "Uncheck All", "New List from Checked\u2026",
                     "Remove Checked from List", "Move Checked to Trash\u2026"}));
    EXPECT_EQ(shape(commands->goMenu()),
              (Texts{"Enclosing Folder Ctrl+Up; Alt+Up", "Top of List"}));
    EXPECT_EQ(items()["New List from Current View\u2026"].toolTip, AppCommands::kCurrentViewHelp);
}

// Which items are enabled in each state of the open list.
TEST_F(AppCommandsTest, EnablementTable) {
    const ListID plain = writeFolders(12);
    // One state of the open list: `arrange` brings it about, and the two lists name the items that
    // must then be enabled or disabled. Items in neither list are not looked at.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> enabled;
        std::vector<std::string> disabled;
    };
    const std::vector<Case> cases = {
        {"no list",
         [this] { app->setOpenList(nullptr); },
         {"Kelvane", "Choose Folder\u2026", "Verify Files\u2026", "Show Thumbnails",
          "Show Inspector"},
         {"Scan Again", "New List from Current View\u2026", "Folders First", "Filter Rules\u2026",
          "Check All", "Uncheck All", "New List from Checked\u2026", "Remove Checked from List",
          "Move Checked to Trash\u2026", "Enclosing Folder", "Top of List"}},
        {"a list, none checked, whole list",
         [&] { open(plain); },
         {"New List from Current View\u2026", "Folders First", "Filter Rules\u2026", "Check All"},
         {"Uncheck All", "New List from Checked\u2026", "Remove Checked from List",
          "Move Checked to Trash\u2026", "Enclosing Folder", "Top of List"}},
        {"rows checked",
         [&] {
             ListViewModel& list = open(plain);
             // One checked row also changes the titles: "Remove Checked from List" becomes "Remove
             // 1 Checked from List", and the lookups below must use that form.
             list.setChecked({list.orderedIDs().front()});
         },
         {"Uncheck All", "New List from 1 Checked\u2026", "Remove 1 Checked from List",
          "Move 1 Checked to Trash\u2026"},
         {}},
        {"scanning",
         [&] {
             ListViewModel& list = open(plain);
             list.setChecked({list.orderedIDs().front()});
             // During a scan rows can still be checked and filtered, but nothing may make a list
             // from them, remove them or trash them.
             list.setIsScanning(true);
         },
         {"Check All", "Uncheck All", "Filter Rules\u2026"},
         {"New List from Current View\u2026", "New List from 1 Checked\u2026",
          "Remove 1 Checked from List", "Move 1 Checked to Trash\u2026"}},
        {"read-only",
         [&] {
             ListViewModel& list = open(plain);
             list.setChecked({list.orderedIDs().front()});
             // Read-only blocks what would change this list or its files; making a new list from
             // it stays possible.
             list.setIsReadOnly(true);
         },
         {"New List from 1 Checked\u2026", "New List from Current View\u2026"},
         {"Remove 1 Checked from List", "Move 1 Checked to Trash\u2026"}},
        {"an empty view",
         [&] {
             ListViewModel& list = open(plain);
             // No file has this text in its name, so the view becomes empty. Check All stays
             // enabled even then, while a new list from the view needs rows.
             list.setSearchText("nothing-is-called-this");
             settle();
             // A failed ASSERT leaves just this lambda; the checks of the case still run after it.
             ASSERT_TRUE(list.orderedIDs().empty());
         },
         {"Check All", "Filter Rules\u2026"},
         {"New List from Current View\u2026"}},
        {"in a folder",
         [&] {
             ListViewModel& list = open(plain);
             list.setScope(folderID(plain, "/r/d"));
             settle();
         },
         {"Enclosing Folder", "Top of List"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the list first means that every case has to open it anew, after the checked,
        // scanning and read-only states of the one before.
        app->setOpenList(nullptr);
        c.arrange();
        const Items now = items();
        for (const std::string& title : c.enabled) EXPECT_TRUE(now[title].enabled) << title;
        for (const std::string& title : c.disabled) EXPECT_FALSE(now[title].enabled) << title;
    }
}

TEST_F(AppCommandsTest, CheckedCountsAreWrittenAsTheLocaleWritesThem) {
    ListViewModel& list = open(writeFolders(3));
    // The row numbers 1000 to 2233 belong to no record, as the list was written with 0 to 4. The
    // titles take their count from the checked set, so no large list is needed.
    ListViewModel::RowSet many;
    for (uint32_t i = 0; i < 1234; ++i) many.insert(RowID(list.listID(), 1000 + i));
    list.setChecked(std::move(many));
    const Items now = items();
    EXPECT_TRUE(now["New List from 1,234 Checked\u2026"].enabled);
    EXPECT_TRUE(now["Remove 1,234 Checked from List"].enabled);
    EXPECT_TRUE(now["Move 1,234 Checked to Trash\u2026"].enabled);
}

TEST_F(AppCommandsTest, OlderScanIsReadOnlyAndHasNoScanAgainWith) {
    const TrackedFolderID tracked = insertFolder(app->store(), "/r", "R");
    // Both lists belong to the same tracked folder; the times 100 and 200 make the first the older
    // scan.
    const ListID older = writeFolders(3, tracked, 100);
    const ListID newer = writeFolders(3, tracked, 200);
    ASSERT_TRUE(app->isOlderScan(older));

    open(newer);
    EXPECT_TRUE(items().has("Scan Again With"));

    ListViewModel& list = open(older);
    list.setChecked({list.orderedIDs().front()});
    const Items now = items();
    EXPECT_FALSE(now.has("Scan Again With"));
    EXPECT_FALSE(now["Remove 1 Checked from List"].enabled);
    EXPECT_FALSE(now["Move 1 Checked to Trash\u2026"].enabled);
    // Compared with the model's own answer, as the item has to agree with it whichever way it
    // turns out.
    EXPECT_EQ(now["Scan Again"].enabled, app->canRescan(older));
}

TEST_F(AppCommandsTest, EnclosingFolderGoesUpAndFromARootToTheWholeList) {
    const ListID id = writeFolders(6);
    ListViewModel& list = open(id);
    // Climbs from /r/d/e to /r/d, to /r and then to no scope, which is the whole list. Each step
    // settles and takes the items anew, because an earlier copy would hold the earlier state.
    list.setScope(folderID(id, "/r/d/e"));
    settle();
    items()["Enclosing Folder"].run();
    settle();
    EXPECT_EQ(list.scope(), folderID(id, "/r/d"));
    items()["Enclosing Folder"].run();
    settle();
    EXPECT_EQ(list.scope(), folderID(id, "/r"));
    items()["Enclosing Folder"].run();
    settle();
    EXPECT_EQ(list.scope(), std::nullopt);
    // At the whole list there is nothing further up, so both items go off.
    EXPECT_FALSE(items()["Enclosing Folder"].enabled);
    EXPECT_FALSE(items()["Top of List"].enabled);

    list.setScope(folderID(id, "/r/d/e"));
    settle();
    // From the same depth, Top of List gets there in one step instead of three.
    items()["Top of List"].run();
    EXPECT_EQ(list.scope(), std::nullopt);
}

TEST_F(AppCommandsTest, CheckAllShowsTheCheckColumnAndUncheckAllLeavesItAsItWas) {
    ListViewModel& list = open(writeFolders(12));
    // Tried with the column hidden and shown, since unchecking must neither show nor hide it.
    for (bool column : {false, true}) {
        SCOPED_TRACE(column);
        ColumnLayout layout = app->columns().currentLayout();
        layout.checkColumn = column;
        app->columns().setCurrentLayout(layout);
        list.setChecked({list.orderedIDs().front()});
        items()["Uncheck All"].run();
        EXPECT_TRUE(list.checked().empty());
        EXPECT_EQ(app->columns().currentLayout().checkColumn, column);
    }
    ColumnLayout layout = app->columns().currentLayout();
    layout.checkColumn = false;
    app->columns().setCurrentLayout(layout);
    items()["Check All"].run();
    // Checking all rows finishes later, through the event loop, unlike Uncheck All above, whose
    // result is there at once.
    ASSERT_TRUE(pumpUntil([&] { return list.checked().size() == list.orderedIDs().size(); }));
    EXPECT_EQ(app->columns().currentLayout().checkColumn, true);
    // Plain digits match the title here because the count is at most 14; from 1000 on the title
    // would have a separator.
    EXPECT_TRUE(
        items().has("Remove " + std::to_string(list.orderedIDs().size()) + " Checked from List"));
}

TEST_F(AppCommandsTest, RemoveCheckedTakesThemOutWithAnUndo) {
    ListViewModel& list = open(writeFolders(12));
    const size_t before = list.orderedIDs().size();
    list.setChecked({list.orderedIDs()[0], list.orderedIDs()[1]});
    items()["Remove 2 Checked from List"].run();
    // The undo entry comes once the removal is done. The list refreshes after that, so the rows
    // are counted only after settling.
    ASSERT_TRUE(pumpUntil([&] { return undo.size() == 1; }));
    settle();
    EXPECT_EQ(list.orderedIDs().size(), before - 2);
    EXPECT_EQ(rowActionsMade, 1);
}

TEST_F(AppCommandsTest, TheOtherItemsCallTheirOpeners) {
    items()["Kelvane"].run();
    items()["Choose Folder\u2026"].run();
    // Run once without a list and once with one open: the hook gets no list the first time and the
    // open list's id the second.
    items()["Verify Files\u2026"].run();
    const ListID id = writeFolders(3);
    open(id);
    items()["Verify Files\u2026"].run();
    // The whole record is compared, so this also shows that opening a list calls none of the
    // openers.
    EXPECT_EQ(calls, (std::vector<std::string>{"reopen", "choose", "verify none",
                                               "verify " + std::to_string(id.rawValue)}));
    items()["Filter Rules\u2026"].run();
    EXPECT_EQ(app->ruleBuilder(), RuleBuilderTarget::openList());
    items()["Folders First"].run();
    EXPECT_TRUE(app->openList()->foldersFirst());
    // Taken from fresh items, since the copy that was run keeps the check mark it had before.
    EXPECT_TRUE(items()["Folders First"].checked);
    items()["Show Inspector"].run();
    EXPECT_TRUE(app->preferences().boolean("ShowInspector"));
    EXPECT_TRUE(items()["Show Inspector"].checked);
    items()["Show Thumbnails"].run();
    EXPECT_TRUE(commands->thumbnails());
    items()["Schedules"].run();
    EXPECT_EQ(calls.back(), "schedules");
}

// View ▸ as Table … as Insights switch the open list's layout, check the
// one shown, and are remembered for the next list; disabled with no list.
TEST_F(AppCommandsTest, TheLayoutItemsSwitchTheOpenListsLayout) {
    EXPECT_FALSE(items()["as Gallery"].enabled);
    open(writeFolders(3));
    QSignalSpy changed(commands.get(), &AppCommands::changed);
    struct Row {
        const char* title;
        ListViewModel::Layout layout;
    };
    // Table comes last, so each row differs from the one before it, and the loop ends on something
    // other than Tree for the check after it.
    for (const Row& row : {Row{"as Tree", ListViewModel::Layout::tree},
                           Row{"as Grouped", ListViewModel::Layout::grouped},
                           Row{"as Gallery", ListViewModel::Layout::gallery},
                           Row{"as Insights", ListViewModel::Layout::insights},
                           Row{"as Table", ListViewModel::Layout::list}}) {
        SCOPED_TRACE(row.title);
        ASSERT_TRUE(items()[row.title].enabled);
        items()[row.title].run();
        EXPECT_EQ(app->openList()->layout(), row.layout);
        EXPECT_TRUE(items()[row.title].checked);
        // The layout is stored as its raw text, which is what the next list starts from.
        EXPECT_EQ(app->preferences().string("LastLayout"),
                  std::string(ListViewModel::layoutRawValue(row.layout)));
    }
    EXPECT_FALSE(items()["as Tree"].checked);
    // One change for each of the five switches at least; refreshes of the list may add more.
    EXPECT_GE(changed.count(), 5);
}

TEST_F(AppCommandsTest, FollowsTheOpenListAndIgnoresOneThatWentAway) {
    QSignalSpy changed(commands.get(), &AppCommands::changed);
    ListViewModel& list = open(writeFolders(3));
    EXPECT_GT(changed.count(), 0);
    // Cleared before each step, so that the count that follows can come only from that step.
    changed.clear();
    list.setChecked({list.orderedIDs().front()});
    EXPECT_GT(changed.count(), 0);
    changed.clear();
    list.setIsScanning(true);
    EXPECT_GT(changed.count(), 0);

    // Taken while the list is open, as a menu still showing would have it, and run after the list
    // has gone.
    const Items stale = items();
    app->setOpenList(nullptr);
    stale["Check All"].run();
    stale["Enclosing Folder"].run();
    stale["Filter Rules\u2026"].run();
    // Check All and the rest found no list and did nothing: no row actions were made, and the rule
    // builder didn't open.
    EXPECT_EQ(rowActionsMade, 0);
    EXPECT_FALSE(app->ruleBuilder().has_value());
}

}  // namespace
}  // namespace kel
