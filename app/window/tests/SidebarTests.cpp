// The sidebar without widgets: its sections and rows, their texts, the list
// row menu, the inline rename, the delete confirmation, drops, and the
// name rules of the name sheet and the rename field.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/values/NameRules.h"
#include "app/window/RowDrag.h"
#include "app/window/ScanAccessPanel.h"
#include "app/window/SidebarController.h"
#include "app/window/SidebarModel.h"
#include "app/window/SidebarTexts.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "model/RelativeDayText.h"
#include "testing/TempTree.h"
#include "usecases/LibrarySettings.h"

namespace kel {
namespace {

using namespace kel::testing;
using Kind = SidebarModel::RowKind;

// Swaps ICU's process-wide default locale for one scope. The member initializer of `saved` runs
// before the constructor body, so it holds the old default by the time setDefault() replaces it,
// and the destructor puts it back even when an ASSERT leaves the test early.
struct SidebarLocaleScope {
    icu::Locale saved = icu::Locale::getDefault();
    explicit SidebarLocaleScope(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~SidebarLocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
};

// Counted from 2001-01-01 00:00 UTC this is 9259 whole days and 22400 seconds, so the clock reads
// 06:13:20. Two hours earlier is therefore still the same day, and 86400 seconds earlier is the
// day before.
constexpr double kNow = 800000000;  // 2026-05-09 in UTC

// Fixes the clock, the calendar and the locale, so that which rows read as today or yesterday does
// not depend on the machine or on the hour the test runs.
SidebarTextContext pinnedContext(const char* locale = "en_US") {
    SidebarTextContext context;
    context.now = TimePoint::fromReferenceSeconds(kNow);
    context.calendar = Calendar::utc();
    context.locale = locale;
    context.formatterBytes = [](int64_t bytes) { return std::to_string(bytes) + " B"; };
    return context;
}

// Writes a plain list named `name`, made `created` seconds after the
// reference date.
ListID plainList(AppModel& model, const std::string& name, double created, bool saved = false,
                 std::vector<ListRoot> roots = {{"/data/x", true}}) {
    ListSpec spec;
    spec.roots = std::move(roots);
    spec.created = created;
    spec.saved = saved;
    // The list goes into the store only. The tests call reloadLists() afterwards so that the
    // model, and a sidebar made over it, knows the list.
    const ListID id = writeList(model.store(), spec);
    model.store()->lists().rename(id, name);
    return id;
}

// The kinds and titles of the top-level rows.
std::vector<std::string> rowTitles(const SidebarModel& model) {
    std::vector<std::string> titles;
    // rowCount() without a parent counts the top level alone, so a folder's scans are left out.
    // Headings, hints and captions are rows too, which makes a position in the result the row
    // number to pass to index().
    for (int row = 0; row < model.rowCount(); ++row)
        titles.push_back(model.index(row, 0).data().toString().toStdString());
    return titles;
}

// The controller is handed the model and the prompts, and members are destroyed in reverse order,
// so it goes first, then the sidebar, then the prompts. The base fixture with the application
// model goes last.
struct SidebarFixture : WindowFixture {
    FakePrompts prompts;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<SidebarController> controller;
    int resets = 0;

    // Needs make() to have run, since it dereferences the model. The reset counter is connected
    // after the text context is set, so `resets` counts only what happens once the sidebar is set
    // up.
    void makeSidebar() {
        sidebar = std::make_unique<SidebarModel>(*model);
        sidebar->setTextContext([] { return pinnedContext(); });
        QObject::connect(sidebar.get(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        controller = std::make_unique<SidebarController>(*model, prompts, SidebarHooks{});
    }
};

TEST(SidebarModel, OnlyTrackedScansShowFoldersAndTools) {
    SidebarFixture f;
    AppModel& model = f.make();
    const TrackedFolderID folder = insertFolder(model.store(), "/data/photos", "Photos");
    ListSpec scan;
    scan.roots = {{"/data/photos", true}};
    // The only list belongs to the tracked folder, so it is shown under Folders and leaves nothing
    // for Recent Scans or Saved Lists. Those two sections then have no heading at all, while Smart
    // Filters and Tools keep theirs.
    scan.folder = folder;
    writeList(model.store(), scan);
    model.reloadLists();
    f.makeSidebar();
    EXPECT_EQ(f.sidebar->headerTitles(),
              (std::vector<std::string>{"Folders", "Smart Filters", "Tools"}));
}

TEST(SidebarModel, TwentyUnsavedListsNewestFirstThenTheCaption) {
    SidebarFixture f;
    AppModel& model = f.make();
    // Creation times rise with i, so the order shown is the reverse of the order written: "List i"
    // lands at row 3 + (19 - i), which puts List 19 at row 3 and List 0 at row 22.
    for (int i = 0; i < 20; ++i) plainList(model, "List " + std::to_string(i), 1000 + i);
    model.reloadLists();
    f.makeSidebar();
    const std::vector<std::string> titles = rowTitles(*f.sidebar);
    // Folders, the hint, Recent Scans, 20 lists, the caption, Smart Filters
    // with the five built-ins, Tools, 3 tools.
    ASSERT_EQ(titles.size(), 2u + 1 + 20 + 1 + 6 + 1 + 3);
    EXPECT_EQ(titles[0], "Folders");
    EXPECT_EQ(titles[1], "Drop a folder here to scan it.");
    EXPECT_EQ(titles[2], "Recent Scans");
    EXPECT_EQ(titles[3], "List 19");
    EXPECT_EQ(titles[22], "List 0");
    EXPECT_EQ(titles[23], "Unsaved. The latest 3 are kept when you quit.");
    EXPECT_EQ(titles[24], "Smart Filters");
    EXPECT_EQ(titles[30], "Tools");
    // Headings, the hint and the caption are ordinary rows of the model, and only their flags keep
    // a selection from landing on them. The list at row 3 is the counterexample.
    EXPECT_FALSE(f.sidebar->flags(f.sidebar->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(f.sidebar->flags(f.sidebar->index(1, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(f.sidebar->flags(f.sidebar->index(3, 0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(f.sidebar->flags(f.sidebar->index(23, 0)) & Qt::ItemIsSelectable);
}

TEST(SidebarModel, SavingMovesTheRowInPlaceWithoutAReset) {
    SidebarFixture f;
    AppModel& model = f.make();
    const ListID older = plainList(model, "Older", 1000);
    const ListID only = plainList(model, "Only", 2000);
    model.reloadLists();
    f.makeSidebar();
    int inserted = 0, removed = 0;
    QObject::connect(f.sidebar.get(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(f.sidebar.get(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });

    // "Older" is still unsaved at this point, so Recent Scans stays beside the new Saved Lists
    // section. Saving "Older" next empties Recent Scans, and its heading goes with the last row.
    model.setListSaved(only, true);
    EXPECT_EQ(f.sidebar->headerTitles(),
              (std::vector<std::string>{"Folders", "Recent Scans", "Saved Lists", "Smart Filters",
                                        "Tools"}));
    model.setListSaved(older, true);
    EXPECT_EQ(f.sidebar->headerTitles(),
              (std::vector<std::string>{"Folders", "Saved Lists", "Smart Filters", "Tools"}));
    // The index is looked up after the moves, since a plain QModelIndex taken earlier need not
    // point at the same row once rows were inserted or removed.
    const QModelIndex row = f.sidebar->listIndex(only);
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.data(SidebarModel::SymbolRole).toString(), "star");
    model.setListSaved(only, false);
    EXPECT_EQ(f.sidebar->listIndex(only).data(SidebarModel::SymbolRole).toString(), "clock");
    // A reset would make views drop their selection and scroll state, so the moves between
    // sections have to arrive as row insertions and removals, which the two counters confirm.
    EXPECT_EQ(f.resets, 0);
    EXPECT_GT(inserted, 0);
    EXPECT_GT(removed, 0);

    // A rename changes the row's data, nothing else.
    int changed = 0;
    // Connected only now, so data changes caused by the saves above are not counted. The insert
    // and remove counters are zeroed for the same reason, and the rename must yield exactly one
    // signal.
    QObject::connect(f.sidebar.get(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
    inserted = removed = 0;
    model.renameList(older, "Renamed");
    EXPECT_EQ(f.sidebar->listIndex(older).data().toString(), "Renamed");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(inserted + removed, 0);
}

TEST(SidebarModel, TheCaptionFollowsTheStoredSetting) {
    // Zero and one have sentences of their own. From there on only the number changes, as 3 and 5
    // show.
    EXPECT_EQ(unsavedScanCaption(0), "Unsaved. Removed when you quit.");
    EXPECT_EQ(unsavedScanCaption(1), "Unsaved. Only the latest is kept when you quit.");
    EXPECT_EQ(unsavedScanCaption(3), "Unsaved. The latest 3 are kept when you quit.");
    EXPECT_EQ(unsavedScanCaption(5), "Unsaved. The latest 5 are kept when you quit.");
    SidebarFixture f;
    AppModel& model = f.make();
    plainList(model, "One", 1000);
    // Set before the sidebar is made, so its first rows already carry the caption for 1 and no
    // later change of the setting is exercised here.
    model.preferences().set("RecentScansToKeep", PreferenceValue(int64_t(1)));
    model.reloadLists();
    f.makeSidebar();
    const std::vector<std::string> titles = rowTitles(*f.sidebar);
    EXPECT_NE(
        std::find(titles.begin(), titles.end(), "Unsaved. Only the latest is kept when you quit."),
        titles.end());
}

TEST(SidebarTexts, ListRows) {
    const TimePoint now = TimePoint::fromReferenceSeconds(kNow);
    KelvaneInfo list;
    list.name = "Holiday";
    list.rowCount = 1;
    list.totalBytes = 2500000;
    list.created = TimePoint::fromReferenceSeconds(kNow - 7200);
    list.finished = list.created;
    list.state = KelvaneInfo::State::finished;
    struct Row {
        const char* name;
        int64_t rows;
        KelvaneInfo::State state;
        double age;
        const char* locale;
        std::string text;
    };
    // `text` is only the expected beginning. Where it stops after the size, the rest is a time or
    // a day's name whose wording depends on the locale. The cancelled row goes on to its end,
    // since ", stopped" is what it checks.
    const std::vector<Row> rows = {
        {"one item, today", 1, KelvaneInfo::State::finished, 7200, "en_US", "1 item, 2.5 MB, "},
        {"no items", 0, KelvaneInfo::State::finished, 7200, "en_US", "0 items, 2.5 MB, "},
        {"stopped yesterday", 12, KelvaneInfo::State::cancelled, 86400, "en_US",
         "12 items, 2.5 MB, Yesterday, stopped"},
        {"grouped in German", 1234, KelvaneInfo::State::finished, 86400, "de_DE",
         "1.234 items, 2.5 MB, "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each turn of the loop gets its own scope, so the German default is undone before the
        // next row. The default locale and the context's locale are set to the same value, and the
        // grouping shows as 1.234.
        SidebarLocaleScope scope(row.locale);
        KelvaneInfo info = list;
        info.rowCount = row.rows;
        info.state = row.state;
        // An age of 7200 gives 04:13:20 on the day of kNow, and 86400 gives 06:13:20 on the day
        // before, hence "Yesterday".
        info.finished = TimePoint::fromReferenceSeconds(kNow - row.age);
        const std::string text = listDetailText(info, pinnedContext(row.locale));
        EXPECT_EQ(text.substr(0, row.text.size()), row.text);
    }
    // Today reads as the time only.
    KelvaneInfo today = list;
    // The expected tail comes from relativeDayText() instead of a literal, so the test does not
    // depend on how ICU writes a time. The check after it makes sure that this text is not
    // "Yesterday".
    EXPECT_EQ(listDetailText(today, pinnedContext()),
              "1 item, 2.5 MB, " + relativeDayText(*today.finished, now, Calendar::utc(), "en_US"));
    EXPECT_EQ(relativeDayText(*today.finished, now, Calendar::utc(), "en_US").find("Yesterday"),
              std::string::npos);
}

TEST(SidebarTexts, ScanningAndAccessibleTexts) {
    EXPECT_EQ(scanningText(std::nullopt), "Scanning\u2026");
    ScanSession::Progress progress;
    progress.rowsWritten = 12345;
    {
        // scanningText() is handed no locale, so the comma in 12,345 has to come from the default
        // locale set for this block.
        SidebarLocaleScope scope("en_US");
        EXPECT_EQ(scanningText(progress), "Scanning\u2026 12,345 listed");
    }
    KelvaneInfo list;
    list.name = "Docs";
    list.roots = {FilePath("/a"), FilePath("/b")};
    // Only the unsaved state is spoken. Once isSaved is set the suffix disappears and nothing
    // takes its place.
    EXPECT_EQ(listAccessibleText(list, "3 items"), "Docs, 3 items, unsaved");
    list.isSaved = true;
    EXPECT_EQ(listAccessibleText(list, "3 items"), "Docs, 3 items");
    EXPECT_EQ(listToolTip(list), "/a\n/b");
}

TEST(SidebarMenu, ItemsAndStates) {
    TempTree tree;
    tree.dir("a");
    tree.dir("b");
    ScriptedScan held;
    // The gate holds the scan started below until release(), so the menus can be checked while
    // activeScan() is set without racing the scan's end.
    held.gate = std::make_shared<Gate>();
    SidebarFixture f;
    AppModel& model = f.make(held);
    const ListID saved = plainList(model, "Saved", 1000, true);
    model.reloadLists();
    f.makeSidebar();
    struct Row {
        const char* name;
        KelvaneInfo list;
        const char* saveTitle;
        bool scanAgain, show, remove;
    };
    // The titles and their order are the same in every state except for the save entry. What a
    // state changes otherwise is which entries are enabled, so a disabled entry stays in the menu.
    auto check = [&](const Row& row) {
        SCOPED_TRACE(row.name);
        const MenuModel menu = f.controller->listMenu(row.list);
        std::vector<std::string> titles;
        for (const MenuEntry& e : menu)
            titles.push_back(e.kind == MenuEntry::Kind::separator ? "-" : e.title);
        EXPECT_EQ(titles,
                  (std::vector<std::string>{"Rename", row.saveTitle, "-", "Scan Again",
                                            "Show in File Manager", "-", "Delete List\u2026"}));
        EXPECT_EQ(findMenuEntry(menu, "Scan Again")->enabled, row.scanAgain);
        EXPECT_EQ(findMenuEntry(menu, "Show in File Manager")->enabled, row.show);
        EXPECT_EQ(findMenuEntry(menu, "Delete List\u2026")->enabled, row.remove);
        EXPECT_TRUE(findMenuEntry(menu, "Delete List\u2026")->destructive);
    };
    check({"saved, idle", *model.listInfo(saved), "Remove from Saved", true, true, true});
    // A copy with its roots cleared, so the stored list is untouched. With no roots there is
    // nothing to show in the file manager, yet Scan Again stays enabled.
    KelvaneInfo rootless = *model.listInfo(saved);
    rootless.roots.clear();
    check({"no roots", rootless, "Remove from Saved", true, false, true});
    model.startScan({tree.path("a"), tree.path("b")});
    ASSERT_TRUE(model.activeScan());
    const ListID scanning = scanningList(model);
    // A running scan disables Scan Again on every list checked, but Delete List only on the list
    // being written.
    check({"another list while a scan runs", *model.listInfo(saved), "Remove from Saved", false,
           true, true});
    const KelvaneInfo running = *model.listInfo(scanning);
    check({"the scanning list", running, "Save List", false, !running.roots.empty(), false});
    // The gate is opened and the event loop turned until the scan is over, so the fixture is not
    // torn down with a scan still held.
    held.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
}

TEST(SidebarMenu, SaveRenameAndDelete) {
    SidebarFixture f;
    AppModel& model = f.make();
    const ListID list = plainList(model, "Trip", 1000);
    model.reloadLists();
    f.makeSidebar();
    // The menu is built from the list value passed in, so each step reads listInfo() again. A copy
    // kept from before the save would still be marked unsaved.
    findMenuEntry(f.controller->listMenu(*model.listInfo(list)), "Save List")->run();
    EXPECT_TRUE(model.listInfo(list)->isSaved);

    // Rename fills the draft first; Return commits it trimmed.
    findMenuEntry(f.controller->listMenu(*model.listInfo(list)), "Rename")->run();
    EXPECT_EQ(f.controller->renaming(), list);
    EXPECT_EQ(f.controller->draftName(), "Trip");
    f.controller->setDraftName("  Summer trip \n");
    f.controller->finishRename(true);
    EXPECT_FALSE(f.controller->renaming());
    EXPECT_EQ(model.listInfo(list)->name, "Summer trip");
    // Escape keeps the name.
    f.controller->startRename(*model.listInfo(list));
    f.controller->setDraftName("Other");
    f.controller->finishRename(false);
    EXPECT_EQ(model.listInfo(list)->name, "Summer trip");

    // A name of hundreds of characters is cut in the question.
    {
        std::string longName;
        // Forty times ten characters make a name of 400. The question must stay under 120 bytes,
        // quotation marks and wording included, and size() counts the ellipsis as three bytes of
        // UTF-8.
        for (int i = 0; i < 40; ++i) longName += "very/long/";
        KelvaneInfo named = *model.listInfo(list);
        named.name = longName;
        f.prompts.confirmAnswers = {false};
        f.controller->askToDelete(named);
        ASSERT_EQ(f.prompts.confirmations.size(), 1u);
        const std::string asked = f.prompts.confirmations[0].message;
        EXPECT_LT(asked.size(), 120u) << asked;
        EXPECT_NE(asked.find("\u2026"), std::string::npos) << asked;
        // Emptied so that the next question is again the only one recorded and can be read at
        // position 0.
        f.prompts.confirmations.clear();
    }

    // "Delete List…" only asks: cancel keeps, "Delete List" deletes.
    f.prompts.confirmAnswers = {false};
    findMenuEntry(f.controller->listMenu(*model.listInfo(list)), "Delete List\u2026")->run();
    ASSERT_EQ(f.prompts.confirmations.size(), 1u);
    EXPECT_EQ(f.prompts.confirmations[0].message, "Delete \u201CSummer trip\u201D?");
    EXPECT_EQ(f.prompts.confirmations[0].confirmButton, "Delete List");
    EXPECT_EQ(f.prompts.confirmations[0].informativeText,
              "The list is removed from your library. Files on disk are not changed.");
    EXPECT_TRUE(f.prompts.confirmations[0].destructive);
    EXPECT_FALSE(f.controller->confirmDelete());
    EXPECT_TRUE(model.listInfo(list));
    f.prompts.confirmAnswers = {true};
    findMenuEntry(f.controller->listMenu(*model.listInfo(list)), "Delete List\u2026")->run();
    EXPECT_FALSE(model.listInfo(list));
}

TEST(SidebarDrops, OwnRowsGoOnlyToAnotherFinishedList) {
    SidebarFixture f;
    AppModel& model = f.make();
    const ListID source = plainList(model, "Source", 1000);
    const ListID target = plainList(model, "Target", 1100);
    ListSpec stopped;
    stopped.state = KelvaneInfo::State::cancelled;
    const ListID cancelled = writeList(model.store(), stopped);
    model.reloadLists();
    f.makeSidebar();
    // The drag's source is kept outside the controller until endRowDrag(). The calls below pass no
    // paths, so their answers rest on this drag alone: not onto its own list, not onto a cancelled
    // one, only onto the finished target.
    beginRowDrag({source, {RowID(source.firstMemberRawValue())}});
    EXPECT_FALSE(f.controller->rowAcceptsDrop(source, {}));
    EXPECT_FALSE(f.controller->rowAcceptsDrop(cancelled, {}));
    EXPECT_TRUE(f.controller->rowAcceptsDrop(target, {}));
    // The outline shows over any row but the source's.
    f.controller->setRowDropTargeted(source, true);
    EXPECT_FALSE(f.controller->dropTargetList());
    // The outline is looser than the drop itself: the cancelled list gets one although
    // rowAcceptsDrop() has just refused it.
    f.controller->setRowDropTargeted(cancelled, true);
    EXPECT_EQ(f.controller->dropTargetList(), cancelled);
    f.controller->setRowDropTargeted(cancelled, false);
    EXPECT_FALSE(f.controller->dropTargetList());
    // The sidebar itself refuses a row drag and shows no outline.
    f.controller->setDropTargeted(true);
    EXPECT_FALSE(f.controller->dropTargeted());
    EXPECT_FALSE(f.controller->acceptDrop({FilePath("/data")}));
    endRowDrag();
    EXPECT_FALSE(f.controller->acceptDrop({}));
    // The same call had no effect while the row drag was on, which shows that the drag was the
    // reason. An empty set of paths is refused even without a drag.
    f.controller->setDropTargeted(true);
    EXPECT_TRUE(f.controller->dropTargeted());
}

TEST(NameRules, Blank) {
    // The no-break space U+00A0 and the line separator U+2028 count as blank too, which a test for
    // ASCII white space would miss. One visible character anywhere makes the name valid.
    const std::vector<std::pair<std::string, bool>> rows = {
        {"", true},     {"   ", true},    {"\t", true},
        {"\n\n", true}, {" \r\n ", true}, {"\u00A0\u2028", true},
        {"a", false},   {"  a  ", false}, {"\na\n", false},
    };
    for (const auto& [text, blank] : rows) EXPECT_EQ(isBlankName(text), blank) << text;
    // Only the ends are trimmed; the space inside "Photos 2" stays.
    EXPECT_EQ(trimmedName(" \n Photos 2 \t"), "Photos 2");
}

TEST(ScanAccessPanel, AsksForTheItemByName) {
    const OpenPanel folder = scanAccessPanel(FilePath("/home/me/Photos"), true);
    EXPECT_EQ(folder.message, "Kelvane needs access to \u201CPhotos\u201D to scan it again.");
    EXPECT_EQ(folder.prompt, "Scan");
    EXPECT_TRUE(folder.chooseFolders);
    EXPECT_FALSE(folder.chooseFiles);
    EXPECT_FALSE(folder.multiple);
    // For a folder the panel opens at the folder itself, for a file at the folder that holds it,
    // so the item asked for is in view.
    EXPECT_EQ(folder.directory, FilePath("/home/me/Photos"));
    const OpenPanel file = scanAccessPanel(FilePath("/home/me/notes.txt"), false);
    EXPECT_TRUE(file.chooseFiles);
    EXPECT_EQ(file.directory, FilePath("/home/me"));
    // The two paths differ only in the trailing slash, and that alone makes the first one count as
    // a folder.
    EXPECT_TRUE(scanAccessItemIsFolder(FilePath("/gone/away/")));
    EXPECT_FALSE(scanAccessItemIsFolder(FilePath("/gone/away")));

    FakePrompts prompts;
    prompts.panelAnswers = {std::vector<FilePath>{FilePath("/chosen")}};
    std::optional<FilePath> chosen;
    // The hook takes a function that supplies the prompts and returns one that takes the path and
    // a callback. `chosen` is read right after the call, so the fake prompts have to answer before
    // it returns.
    scanAccessHook([&prompts]() -> Prompts* { return &prompts; })(
        FilePath("/gone/away"), [&](std::optional<FilePath> answer) { chosen = answer; });
    EXPECT_EQ(chosen, FilePath("/chosen"));
    // Starts as false and turns true only if the callback runs with an empty answer. Without
    // prompts the caller must still be answered, or it would wait for a choice that never comes.
    bool answered = false;
    scanAccessHook([]() -> Prompts* { return nullptr; })(
        FilePath("/x"), [&](std::optional<FilePath> answer) { answered = !answer; });
    EXPECT_TRUE(answered) << "no prompts: a cancel";
}

}  // namespace
}  // namespace kel
