// The main window's decisions without widgets: what the detail column
// shows, the search field's binding, drops, titles, the error alert, the
// alert of an item the desktop couldn't open.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/window/DetailChoice.h"
#include "app/window/ErrorAlertPresenter.h"
#include "app/window/ListSelectionKeeper.h"
#include "app/window/ListTitle.h"
#include "app/window/OpenFailure.h"
#include "app/window/RowDrag.h"
#include "app/window/SearchBinding.h"
#include "app/window/WindowDrop.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;

// Every failed open says what failed and why, in one sentence, and offers
// the path: a folder xdg-open has no application for, a file, a gone item.
TEST(OpenFailure, SaysWhatCouldntOpenAndOffersThePath) {
    // The expected sentence depends on status and kind together: status 3 reads "open folders" for
    // a folder and "open this kind of file" for a file, so neither value picks the text alone.
    struct Row {
        const char* path;
        int status;
        OpenedKind kind;
        const char* message;
    };
    const Row rows[] = {
        {"/home/u/reports", 3, OpenedKind::folder,
         "Couldn't open \u201creports\u201d: no application is set to open folders."},
        {"/home/u/a.txt", 3, OpenedKind::file,
         "Couldn't open \u201ca.txt\u201d: no application is set to open this kind of file."},
        {"/home/u/gone", 2, OpenedKind::folder,
         "Couldn't open \u201cgone\u201d: the folder no longer exists."},
        {"/home/u/a.txt", 4, OpenedKind::file,
         "Couldn't open \u201ca.txt\u201d: the application that opens this kind of file "
         "couldn't open it."},
        {"/home/u/reports", 1, OpenedKind::folder,
         "Couldn't open \u201creports\u201d: the desktop couldn't open it."},
    };
    for (const Row& row : rows) {
        // The checks in the loop don't name their row, so the trace adds the expected message to
        // whatever fails here.
        SCOPED_TRACE(row.message);
        // openFailureReason() gives the clause after the colon and openFailureAlert() puts the
        // quoted last path component before it: "/home/u/a.txt" with status 4 starts as Couldn't
        // open "a.txt".
        const Alert alert =
            openFailureAlert(FilePath(row.path), openFailureReason(row.status, row.kind));
        EXPECT_EQ(alert.message, row.message);
        // The message holds only the last component, so the whole path has to be here to tell two
        // items of the same name apart.
        EXPECT_EQ(alert.informativeText, row.path);
        // The order is part of the contract: answerOpenFailure() goes by the button's position, so
        // "Copy Path" has to stay second.
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK", "Copy Path"}));
        EXPECT_TRUE(alert.warning);
    }
    // Status 0 has no failure clause and gives an empty string.
    EXPECT_EQ(openFailureReason(0, OpenedKind::file), "");

    FakeDesktop desktop;
    AlertAnswer ok;
    ok.button = AlertAnswer::kFirstButton;
    // The first button only closes the alert; the recording desktop must see no call at all.
    answerOpenFailure(ok, FilePath("/home/u/reports"), desktop);
    EXPECT_TRUE(desktop.calls.empty());
    AlertAnswer copy;
    copy.button = AlertAnswer::kSecondButton;
    answerOpenFailure(copy, FilePath("/home/u/reports"), desktop);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"copy text /home/u/reports"}));
}

// The rows pin the order of the tests: a comparison first, then whether a list is open, then a
// duplicates selection, and the list for the rest. With duplicates selected and a list open, the
// result is duplicates without a comparison and changes with one.
TEST(DetailChoice, FirstMatchWins) {
    const auto list = SidebarItem::list(ListID(1));
    const auto duplicates = SidebarItem::duplicates(ListID(1));
    const auto folder = SidebarItem::folder(TrackedFolderID(1));
    struct Row {
        bool comparison, open;
        // An empty selection is a valid input: with a list open it still shows the list.
        std::optional<SidebarItem> selection;
        DetailScreen screen;
    };
    const Row rows[] = {
        {false, false, std::nullopt, DetailScreen::welcome},
        {false, false, list, DetailScreen::welcome},
        {false, true, list, DetailScreen::list},
        {false, true, folder, DetailScreen::list},
        {false, true, std::nullopt, DetailScreen::list},
        {false, true, duplicates, DetailScreen::duplicates},
        {true, true, duplicates, DetailScreen::changes},
        {true, false, std::nullopt, DetailScreen::changes},
    };
    for (const Row& row : rows)
        EXPECT_EQ(detailScreen(row.comparison, row.open, row.selection), row.screen);
}

TEST(SearchBinding, FollowsComparisonThenListElseDropped) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    // Nothing open: "Search names", empty, typing ignored.
    EXPECT_EQ(detailScreen(app), DetailScreen::welcome);
    EXPECT_EQ(searchPrompt(app), "Search names");
    // With neither a comparison nor an open list there is nowhere to keep the text, so the field
    // reads back empty.
    editSearchField(app, "trip");
    EXPECT_EQ(searchFieldText(app), "");

    ListViewModel& list = fixture.openList();
    EXPECT_EQ(detailScreen(app), DetailScreen::list);
    // Each edit carries the field's whole text and replaces the last one: "t" then "tr" gives
    // "tr", not "ttr".
    editSearchField(app, "t");
    editSearchField(app, "tr");
    EXPECT_EQ(list.searchText(), "tr");
    EXPECT_EQ(searchFieldText(app), "tr");

    // A comparison takes the field; the list's text stays.
    const KelvaneInfo info = *list.info();
    // Both sides are the same list, since the test only needs a comparison to exist, not
    // differences in it.
    app.setComparison(std::make_unique<ComparisonModel>(&app, app.store(), info, info));
    EXPECT_EQ(detailScreen(app), DetailScreen::changes);
    EXPECT_EQ(searchPrompt(app), "Search paths");
    EXPECT_EQ(searchFieldText(app), "");
    editSearchField(app, "docs");
    EXPECT_EQ(app.comparison()->search(), "docs");
    // The edit above went to the comparison only; had it reached the list as well, this would read
    // "docs".
    EXPECT_EQ(list.searchText(), "tr");
    // Ending the comparison binds the field to the list again. Its text returns because the list
    // model kept it all along, not because something copied it back.
    app.setComparison(nullptr);
    EXPECT_EQ(searchFieldText(app), "tr");
    EXPECT_EQ(searchPrompt(app), "Search names");

    app.setSidebarSelection(SidebarItem::duplicates(list.listID()));
    EXPECT_EQ(detailScreen(app), DetailScreen::duplicates);
}

// The changes and duplicates screens select the file they show in the
// open list; once left, the list has its own selection back (and with it
// the inspector), whichever way it is left; a file selected while leaving
// (Show in List) stays selected.
TEST(ListSelectionKeeper, LeavingTheChangesOrDuplicatesScreenGivesTheListItsSelectionBack) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    ListViewModel& list = fixture.openList();
    // The next lines index rows 0 to 2, so the test must stop here if the list has fewer.
    ASSERT_GE(list.orderedIDs().size(), 3u);
    // Three different rows, so a wrong result tells where it came from: the list's own selection,
    // the one the screen made, or the one picked on leaving.
    const RowID own = list.orderedIDs()[0], shown = list.orderedIDs()[1],
                picked = list.orderedIDs()[2];
    // One keeper serves all the paths in turn, so a selection saved for one path must not leak
    // into the next.
    ListSelectionKeeper keeper(app);
    const KelvaneInfo info = *list.info();
    struct Path {
        std::string name;
        ListViewModel::RowSet before;
        // The functions capture the test's locals by reference, which holds because they run only
        // in the loop below.
        std::function<void()> enter, leave;
        ListViewModel::RowSet after;
    };
    const std::vector<Path> paths = {
        {"duplicates, nothing selected before",
         {},
         [&] { app.setSidebarSelection(SidebarItem::duplicates(list.listID())); },
         [&] { app.setSidebarSelection(SidebarItem::list(list.listID())); },
         {}},
        {"duplicates, a file selected before",
         {own},
         [&] { app.setSidebarSelection(SidebarItem::duplicates(list.listID())); },
         [&] { app.setSidebarSelection(SidebarItem::list(list.listID())); },
         {own}},
        {"changes",
         {},
         [&] {
             // The model takes ownership of the comparison, so each entry builds a new one.
             app.setComparison(std::make_unique<ComparisonModel>(&app, app.store(), info, info));
         },
         [&] { app.setComparison(nullptr); },
         {}},
        {"changes, Show in List",
         {own},
         [&] {
             app.setComparison(std::make_unique<ComparisonModel>(&app, app.store(), info, info));
         },
         [&] {
             // The pick comes after the screen is left, and this later choice must win over the
             // {own} selection from before.
             app.setComparison(nullptr);
             list.setSelection({picked});
         },
         {picked}},
    };
    for (const Path& path : paths) {
        // Set while the list is on screen, so this counts as the list's own selection, the one to
        // come back.
        list.setSelection(path.before);
        path.enter();
        // Without this check a path that never left the list would test nothing about restoring.
        ASSERT_NE(detailScreen(app), DetailScreen::list) << path.name;
        list.setSelection({shown});  // what the screen shows
        path.leave();
        ASSERT_EQ(detailScreen(app), DetailScreen::list) << path.name;
        EXPECT_EQ(list.selection(), path.after) << path.name;
    }
}

TEST(WindowDrop, UriListKeepsLocalFilesAsBytes) {
    struct Row {
        std::string uriList;
        std::vector<std::string> paths;
    };
    // A bad line is dropped alone and the others are kept. Percent escapes become raw bytes, so
    // %E9 gives the single byte 0xE9, which isn't valid UTF-8 there. An escape that isn't two hex
    // digits, or that gives a zero byte, drops its line. A bare "?" drops the line too, while %3F
    // is a question mark in the name. Only an empty host or localhost, in either letter case,
    // counts as local.
    const Row rows[] = {
        {"file:///home/a/Photos\r\n", {"/home/a/Photos"}},
        {"file:///tmp/caf%E9%20x\r\nfile:///tmp/b\r\n", {"/tmp/caf\xe9 x", "/tmp/b"}},
        {"file://localhost/tmp/a", {"/tmp/a"}},
        {"FILE://LOCALHOST/tmp/a", {"/tmp/a"}},
        {"# a comment\r\nhttps://example.com/a.png\r\n", {}},
        {"file://server/share/a\r\nfile:///tmp/ok", {"/tmp/ok"}},
        {"file:///tmp/%zz\nfile:///tmp/%00x\nfile:///tmp/%4", {}},
        {"file:tmp/relative\nfile://\n", {}},
        {"file:///tmp/a?query\nfile:///tmp/b%3Fc", {"/tmp/b?c"}},
        {"", {}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> got;
        // Compared as bytes, because a Linux path need not be valid text in any encoding.
        for (const FilePath& path : localPathsFromUriList(row.uriList)) got.push_back(path.bytes());
        EXPECT_EQ(got, row.paths) << row.uriList;
    }
}

TEST(WindowDrop, RefusesOwnRowsAndEmptyDropsAndStartsOneScan) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    WindowFixture fixture;
    // The test and the scripted scan share the gate. It keeps the scan running until release(), so
    // the second drop is sure to arrive during the first scan.
    auto gate = std::make_shared<Gate>();
    ScriptedScan scan;
    scan.gate = gate;
    AppModel& app = fixture.make(scan);
    // Taken before the first drop, so the later checks count only the lists that drops add.
    const size_t before = app.store()->lists().all().size();

    EXPECT_FALSE(acceptWindowDrop(app, {}));
    // The drag's state belongs to no model: the functions take none. It therefore has to be ended
    // again before a drop can be accepted.
    beginRowDrag({ListID(7), {RowID(1), RowID(2)}});
    EXPECT_TRUE(rowDragInProgress());
    EXPECT_EQ(rowDragSourceList(), ListID(7));
    EXPECT_EQ(rowDragRows().size(), 2u);
    // The same folder is accepted further down, so only the running row drag can be the cause of
    // the refusal.
    EXPECT_FALSE(acceptWindowDrop(app, {tree.path("a")}));
    endRowDrag();
    EXPECT_FALSE(rowDragInProgress());
    EXPECT_TRUE(rowDragRows().empty());
    EXPECT_FALSE(rowDragSourceList());
    // A refused drop must leave no trace, neither a list in the store nor a scan.
    EXPECT_EQ(app.store()->lists().all().size(), before);
    EXPECT_EQ(app.activeScan(), nullptr);

    // A drop scans; one during the scan is taken but starts nothing.
    EXPECT_TRUE(acceptWindowDrop(app, {tree.path("a")}));
    // The scan may start only once the event loop runs, so the test waits for it instead of
    // checking right after the drop.
    ASSERT_TRUE(pumpUntil([&] { return app.activeScan() != nullptr; }));
    const ListID first = scanningList(app);
    EXPECT_TRUE(acceptWindowDrop(app, {tree.path("a/one.txt")}));
    // Nothing can be waited for when nothing should happen; the pause gives a wrongly started
    // second scan time to show up.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(scanningList(app), first);
    // Two drops were taken but only one list was added.
    EXPECT_EQ(app.store()->lists().all().size(), before + 1);
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return app.activeScan() == nullptr; }));
}

TEST(ListTitle, TitlesAndSubtitles) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    ListViewModel& list = fixture.openList("Holiday", 2, 800000000);
    // A fixed calendar and locale keep the expected texts the same on every machine.
    const Calendar utc = Calendar::utc();
    ListTitleTexts texts = listTitleTexts(app, list, utc, "en_US");
    EXPECT_EQ(texts.title, "Holiday");
    // finished is set by the writer; created is the fallback.
    const TimePoint date = list.info()->finished.value_or(list.info()->created);
    EXPECT_EQ(texts.subtitle, scannedSubtitle(date, utc, "en_US"));
    // 800000000 seconds are 9259 days and 22400 seconds; the rest is 6:13:20, shown without its
    // seconds. The character before AM is a narrow no-break space, so an ordinary space here would
    // fail.
    EXPECT_EQ(scannedSubtitle(TimePoint::fromReferenceSeconds(800000000), utc, "en_US"),
              "Scanned May 9, 2026, 6:13\u202fAM");
    EXPECT_EQ(scannedSubtitle(TimePoint::fromReferenceSeconds(800000000), utc, "de_DE"),
              "Scanned 09.05.2026, 06:13");
    // This list belongs to no tracked folder, so it has no snapshots and no history title.
    EXPECT_TRUE(listSnapshots(app, list).empty());
    EXPECT_FALSE(historyTitleShown(app, list));

    list.setIsScanning(true);
    EXPECT_EQ(listTitleTexts(app, list, utc, "en_US").subtitle, "Scanning\u2026");
    list.setIsScanning(false);
    // Scanning was turned off first, so the fallback title and the empty subtitle come from the
    // missing info alone.
    list.setInfo(std::nullopt);
    EXPECT_EQ(listTitleTexts(app, list, utc, "en_US"), (ListTitleTexts{"List", ""}));
}

TEST(ListTitle, TrackedFolderWithTwoScansShowsHistoryTitle) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    const TrackedFolderID folder = insertFolder(app.store(), "/data/Pictures", "Pictures");
    ListSpec spec;
    spec.roots = {ListRoot{"/data/Pictures", true}};
    spec.folder = folder;
    spec.created = 100;
    writeList(app.store(), spec);
    // The same spec is written again with only the creation time changed, which makes the second
    // list the newer scan of the same folder.
    spec.created = 200;
    const ListID newest = writeList(app.store(), spec);
    // The lists went straight into the store, so the model has to reload before one can be
    // selected and opened.
    app.reloadLists();
    app.setSidebarSelection(SidebarItem::list(newest));
    ListViewModel& list = *app.openList();
    EXPECT_EQ(listTitleTexts(app, list).title, "Pictures");
    // The open list counts as one of its own snapshots, hence 2 and not 1.
    EXPECT_EQ(listSnapshots(app, list).size(), 2u);
    EXPECT_TRUE(historyTitleShown(app, list));
    // A running scan hides the history title even though both snapshots are still there.
    list.setIsScanning(true);
    EXPECT_FALSE(historyTitleShown(app, list));
}

TEST(DuplicatesScreenExit, DoneLeadsToTheFolderOfItsNewestScanElseToTheList) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    const TrackedFolderID folder = insertFolder(app.store(), "/data/Pictures", "Pictures");
    ListSpec spec;
    spec.roots = {ListRoot{"/data/Pictures", true}};
    spec.folder = folder;
    spec.created = 100;
    const ListID older = writeList(app.store(), spec);
    spec.created = 200;
    const ListID newest = writeList(app.store(), spec);
    // Without the folder, this list differs from the newest one only in that link: roots and
    // creation time are the same.
    spec.folder.reset();
    const ListID plain = writeList(app.store(), spec);
    app.reloadLists();
    struct Case {
        ListID list;
        SidebarItem done;
    };
    for (const Case& c :
         {Case{newest, SidebarItem::folder(folder)}, Case{older, SidebarItem::list(older)},
          Case{plain, SidebarItem::list(plain)}}) {
        // Selecting a list's duplicates also opens that list, which the assertion below confirms
        // before the exit is judged.
        app.setSidebarSelection(SidebarItem::duplicates(c.list));
        ListViewModel& list = *app.openList();
        ASSERT_EQ(list.listID(), c.list);
        // Only the newest scan goes back to the folder's item. The older scan has the same folder
        // but returns to its own list, as the plain list does.
        EXPECT_EQ(duplicatesDoneSelection(app, list), c.done) << c.list.rawValue;
        EXPECT_EQ(duplicatesTitleTexts(list), (ListTitleTexts{"Duplicates", "List"}));
    }
}

TEST(ErrorAlert, ShowsVerbatimAndKeepsANewerError) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    FakePrompts prompts;
    // No answers are scripted, so each alert stays pending until the test dismisses it.
    ErrorAlertPresenter presenter(app, prompts);
    app.presentError("The scan couldn't start.", "%1 isn't a folder");
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].message, "The scan couldn't start.");
    // "%1" is a placeholder in Qt's string formatting; it must arrive untouched, so the text can't
    // have gone through an argument substitution.
    EXPECT_EQ(prompts.alerts[0].informativeText, "%1 isn't a folder");
    EXPECT_EQ(prompts.alerts[0].buttons, std::vector<std::string>{"OK"});

    // A newer error while the first shows: dismissing the first keeps it,
    // and it shows next.
    app.presentError("The list couldn't be saved.", "disk full");
    // The second error waits: still one alert, the first.
    EXPECT_EQ(prompts.alerts.size(), 1u);
    prompts.dismissAlert();
    ASSERT_TRUE(app.presentedError().has_value());
    EXPECT_EQ(app.presentedError()->message, "The list couldn't be saved.");
    // The second alert is up as soon as dismissAlert() returns, with no event loop run in between.
    ASSERT_EQ(prompts.alerts.size(), 2u);
    EXPECT_EQ(prompts.alerts[1].message, "The list couldn't be saved.");
    prompts.dismissAlert();
    EXPECT_FALSE(app.presentedError().has_value());

    // The same failure again shows again.
    app.presentError("The list couldn't be saved.", "disk full");
    EXPECT_EQ(prompts.alerts.size(), 3u);
}

TEST(UnreadableSheet, NotifiesOnChangeOnly) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    int changes = 0;
    // Connected before the first call, so every change below is counted.
    QObject::connect(&app, &AppModel::unreadableSheetChanged, [&] { ++changes; });
    app.setUnreadableSheet(ListID(3));
    app.setUnreadableSheet(ListID(3));
    EXPECT_EQ(app.unreadableSheet(), ListID(3));
    app.setUnreadableSheet(std::nullopt);
    // Setting 3 counts once, setting 3 again doesn't, and clearing it counts again: 2.
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace kel
