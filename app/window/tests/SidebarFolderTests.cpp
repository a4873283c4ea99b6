// The sidebar's Folders section without widgets: folder and scan rows and
// their texts, the folder and scan menus, Keep Last, and the four folder
// dialogs through scripted prompts.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/window/FolderDialogState.h"
#include "app/window/SidebarController.h"
#include "app/window/SidebarModel.h"
#include "app/window/SidebarTexts.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;

// The fixed "now" of these tests, in reference seconds. Scan dates are set as distances from it,
// so texts such as "Today" don't depend on the day the tests run.
constexpr double kFolderNow = 800000000;

// The ICU default is shared by the whole process; the guard puts it back even when a check ends
// the test early.
struct FolderLocaleScope {
    // Saved before the constructor's body replaces the default.
    icu::Locale saved = icu::Locale::getDefault();
    explicit FolderLocaleScope(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~FolderLocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
};

// Fixes the clock, the time zone and the locale the texts are made with, so they are the same on
// every machine.
SidebarTextContext folderContext(const char* locale = "en_US") {
    SidebarTextContext context;
    context.now = TimePoint::fromReferenceSeconds(kFolderNow);
    context.calendar = Calendar::utc();
    context.locale = locale;
    // Deliberately unlike the real size format. A text with "700 B" has gone through this
    // function, while one with "2.5 MB" or "100 bytes" has not.
    context.formatterBytes = [](int64_t bytes) { return std::to_string(bytes) + " B"; };
    return context;
}

// Confirmations wait for the test's answer.
class HeldPrompts : public FakePrompts {
  public:
    // The callbacks still waiting, in the order the questions were asked.
    std::deque<std::function<void(bool)>> pendingConfirms;
    // Records the question and returns without an answer, as an open dialog does, so a test can
    // change the model before it answers.
    void confirm(const Confirmation& question, std::function<void(bool)> done) override {
        confirmations.push_back(question);
        pendingConfirms.push_back(std::move(done));
    }
    // Answers the oldest open question. One must be waiting, since front() of an empty deque is
    // undefined.
    void answerConfirm(bool answer) {
        // Taken out of the queue before it is called, because the callback may ask again and add a
        // new question to the same queue.
        auto done = std::move(pendingConfirms.front());
        pendingConfirms.pop_front();
        done(answer);
    }
};

// The order of use is make(), then the folders, then makeSidebar(), which needs the model. Members
// are destroyed in reverse order, so the controller goes before the sidebar and the prompts, and
// the model in the base class outlives all three.
struct FolderFixtureBase : WindowFixture {
    HeldPrompts prompts;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<SidebarController> controller;

    // A tracked folder with scans of these byte totals, oldest first, one
    // hour apart, ending an hour before now.
    TrackedFolderID folderWithScans(const std::string& path, const std::string& name,
                                    std::vector<int64_t> totals) {
        const TrackedFolderID folder = insertFolder(model->store(), path, name);
        for (size_t i = 0; i < totals.size(); ++i) {
            ListSpec spec;
            spec.roots = {{path, true}};
            spec.folder = folder;
            // With three totals the scans lie 3, 2 and 1 hours before now, so the last total given
            // belongs to the newest scan.
            spec.created = kFolderNow - 3600.0 * double(totals.size() - i);
            const ListID id = writeList(model->store(), spec);
            // The spec carries no size, so the total is written straight into the row. The finish
            // time is set as well, which makes the scan count as finished.
            model->store()->performWrite([&](db::Connection& c) {
                c.run("UPDATE list SET total_bytes = ?, finished = created WHERE id = ?", totals[i],
                      id.rawValue);
            });
        }
        // The rows went to the store behind the model's back, so the model has to read them again
        // before anyone asks it for the folder.
        model->reloadLists();
        return folder;
    }
    void makeSidebar() {
        sidebar = std::make_unique<SidebarModel>(*model);
        sidebar->setTextContext([] { return folderContext(); });
        controller = std::make_unique<SidebarController>(*model, prompts, SidebarHooks{});
        // The dialogs have a text context of their own. It needs the same clock as the sidebar, or
        // a scan's date in a dialog title would differ from the one the tests work out.
        controller->folderDialogPresenter().setTextContext([] { return folderContext(); });
    }
    // Returns a copy of the folder as the model knows it now. The folder must exist, since the
    // summary is dereferenced unchecked.
    TrackedFolder folder(TrackedFolderID id) { return model->folderSummary(id)->folder; }
};

TEST(SidebarFolderTexts, FolderAndScanRows) {
    TrackedFolderSummary summary;
    summary.folder.name = "Photos";
    summary.folder.path = FilePath("/home/me/Photos");
    summary.folder.retention = 10;
    summary.snapshotCount = 1;
    summary.storageBytes = 2500000;
    KelvaneInfo latest;
    latest.created = TimePoint::fromReferenceSeconds(kFolderNow - 60);
    latest.totalBytes = 700;
    latest.state = KelvaneInfo::State::cancelled;
    summary.latest = latest;
    const SidebarTextContext c = folderContext();
    // With no finished scan yet, the size comes from the newest scan, although that one was
    // cancelled.
    EXPECT_EQ(folderDetailText(summary, false, c), "1 scan, 700 B, Today");
    KelvaneInfo finished = latest;
    finished.totalBytes = 900;
    // Finished a day before now, yet the text below must still say "Today", because the day is
    // taken from the newest scan.
    finished.finished = TimePoint::fromReferenceSeconds(kFolderNow - 86400);
    summary.latestFinished = finished;
    summary.snapshotCount = 1234;
    EXPECT_EQ(folderDetailText(summary, true, c), "Not connected, 1234 scans, 900 B, Today")
        << "plain digits; the size of the newest finished scan, the day of the newest";
    // Without scans there is no size and no day, just the count.
    summary.snapshotCount = 0;
    summary.latest.reset();
    summary.latestFinished.reset();
    EXPECT_EQ(folderDetailText(summary, false, c), "0 scans");
    // The size is decimal, 2,500,000 / 1,000,000 = 2.5 MB, and doesn't go through the context's
    // formatter, which this function is never given.
    EXPECT_EQ(storageText(summary), "About 2.5 MB in your library");
    EXPECT_EQ(folderToolTip(summary, false),
              "/home/me/Photos\nAbout 2.5 MB in your library. Keeps the last 10 scans.");
    EXPECT_EQ(folderToolTip(summary, true),
              "/home/me/Photos (not connected: plug in the drive to scan it again)\nAbout 2.5 MB "
              "in your library. Keeps the last 10 scans.");

    KelvaneInfo scan;
    scan.rowCount = 1234;
    scan.totalBytes = 2500000;
    scan.state = KelvaneInfo::State::finished;
    struct Row {
        const char* locale;
        // The difference in bytes to the scan before. With nullopt there is none to compare with,
        // and the scan's own size is shown; 0 reads as "same size".
        std::optional<int64_t> change;
        KelvaneInfo::State state;
        std::string text;
    };
    // The item count is grouped by locale, but the size keeps its dot in de_DE. A change in size
    // goes through the context's formatter, hence "512 B", with a plus sign or the real minus sign
    // U+2212 in front. A cancelled scan adds "stopped" at the end.
    const std::vector<Row> rows = {
        {"en_US", std::nullopt, KelvaneInfo::State::finished, "1,234 items, 2.5 MB"},
        {"de_DE", std::nullopt, KelvaneInfo::State::finished, "1.234 items, 2.5 MB"},
        {"en_US", 0, KelvaneInfo::State::finished, "1,234 items, same size"},
        {"en_US", 512, KelvaneInfo::State::finished, "1,234 items, +512 B"},
        {"de_DE", -512, KelvaneInfo::State::cancelled, "1.234 items, \u2212512 B, stopped"},
    };
    for (const Row& row : rows) {
        // Sets the ICU default to the same locale as the context, so the result doesn't depend on
        // which of the two a number is formatted with.
        FolderLocaleScope scope(row.locale);
        KelvaneInfo s = scan;
        s.state = row.state;
        EXPECT_EQ(scanDetailText(s, row.change, folderContext(row.locale)), row.text);
    }
    EXPECT_EQ(scanAccessibleText("Today at 10:00", "3 items, same size", true),
              "Scan from Today at 10:00, 3 items, same size, saved");
    // Leaving out the last argument means the scan is not saved.
    EXPECT_EQ(scanAccessibleText("Today at 10:00", "3 items", false),
              "Scan from Today at 10:00, 3 items");
}

// The totals are given oldest first and the rows come newest first. The changes are therefore 164
// - 100 = +64, then 100 - 100 = same size, and the oldest scan, with none before it, shows its own
// 100 bytes.
TEST(SidebarFolders, RowsNewestFirstWithTheirSizesAndIcons) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID photos = f.folderWithScans("/data/Photos", "Photos", {100, 100, 164});
    // Has the same name as the first folder, so the two need distinct display names, and lies
    // under /media, which gives it the drive icon.
    const TrackedFolderID drive = f.folderWithScans("/media/me/DISK/Photos", "Photos", {10});
    f.makeSidebar();
    EXPECT_EQ(f.sidebar->headerTitles(),
              (std::vector<std::string>{"Folders", "Smart Filters", "Tools"}));
    const QModelIndex row = f.sidebar->folderIndex(photos);
    ASSERT_TRUE(row.isValid());
    // Row 0 is the Folders header, so row 1 is where the hint would stand if there were no
    // folders.
    EXPECT_NE(f.sidebar->kindAt(f.sidebar->index(1, 0)), SidebarModel::RowKind::folderHint)
        << "no hint row beside folders";
    EXPECT_EQ(row.data(SidebarModel::DetailRole).toString().toStdString(), "3 scans, 164 B, Today");
    EXPECT_TRUE(row.data(SidebarModel::SymbolRole).toString().isEmpty());
    // Compared with the model's display name and not with "Photos", since two folders share that
    // name.
    EXPECT_EQ(row.data().toString().toStdString(),
              model.folderDisplayName(model.folderSummary(photos)->folder));
    // An ASSERT, because rows 0 to 2 are read below.
    ASSERT_EQ(f.sidebar->rowCount(row), 3);
    std::vector<std::string> details;
    for (int i = 0; i < 3; ++i)
        details.push_back(
            f.sidebar->index(i, 0, row).data(SidebarModel::DetailRole).toString().toStdString());
    // The number of items comes from the harness and is of no interest here, so just the end of
    // the text is compared. The length is checked first, as the subtraction would wrap around on a
    // shorter text.
    auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(endsWith(details[0], " items, +64 B") || endsWith(details[0], " item, +64 B"))
        << details[0];
    EXPECT_TRUE(endsWith(details[1], ", same size")) << details[1];
    EXPECT_TRUE(endsWith(details[2], ", 100 bytes")) << details[2];
    EXPECT_TRUE(f.sidebar->index(0, 0, row).data().toString().startsWith("Today at "));
    EXPECT_EQ(f.sidebar->index(0, 0, row).data(SidebarModel::SymbolRole).toString(), "clock");
    EXPECT_TRUE(f.sidebar->index(0, 0, row)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .startsWith("Scan from Today at "));
    EXPECT_TRUE(f.sidebar->folderIndex(drive)
                    .data(SidebarModel::SymbolRole)
                    .toString()
                    .startsWith("externaldrive"));
    // Folder rows lie at the top level beside the headers, so their parent is the invalid index,
    // while a scan's parent is its folder's row.
    EXPECT_EQ(f.sidebar->folderIndex(photos).parent(), QModelIndex());
    EXPECT_EQ(f.sidebar->index(2, 0, row).parent(), row);
    // A selection of a scan finds its row under the folder.
    const ListID oldest = model.folderScans(photos).back().id;
    // folderScans gives the newest first, so back() is the oldest scan and has to be found in the
    // last row, row 2.
    EXPECT_EQ(f.sidebar->indexOf(SidebarItem::list(oldest)), f.sidebar->index(2, 0, row));
    EXPECT_EQ(f.sidebar->itemAt(row), SidebarItem::folder(photos));
}

TEST(SidebarFolders, ScanningShowsOnTheFolderAndTheNewScanOnly) {
    TempTree tree;
    tree.dir("Photos");
    tree.file("Photos/a.jpg", "a");
    // Holds the scan open until release(), so the menus and rows can be checked in the scanning
    // state without a race.
    auto gate = std::make_shared<Gate>();
    ScriptedScan scan;
    scan.gate = gate;
    FolderFixtureBase f;
    AppModel& model = f.make(scan);
    const TrackedFolderID other = f.folderWithScans("/data/Other", "Other", {5});
    model.startScan({tree.path("Photos")});
    ASSERT_TRUE(model.activeScan());
    const ListID made = scanningList(model);
    // Asserted first because the ID is dereferenced on the next line.
    ASSERT_TRUE(model.activeScan()->trackedFolderID());
    const TrackedFolderID photos = *model.activeScan()->trackedFolderID();
    // Brings the new folder and its scan into the model's lists before the sidebar is built from
    // them.
    model.reloadLists();
    f.makeSidebar();
    const QModelIndex folderRow = f.sidebar->folderIndex(photos);
    const QModelIndex scanRow = f.sidebar->listIndex(made);
    ASSERT_TRUE(folderRow.isValid());
    ASSERT_TRUE(scanRow.isValid());
    // Both the folder and its new scan show the spinner; the other folder doesn't, although a scan
    // is running.
    EXPECT_TRUE(folderRow.data(SidebarModel::SpinnerRole).toBool());
    EXPECT_TRUE(scanRow.data(SidebarModel::SpinnerRole).toBool());
    EXPECT_FALSE(f.sidebar->folderIndex(other).data(SidebarModel::SpinnerRole).toBool());
    EXPECT_TRUE(folderRow.data(SidebarModel::DetailRole).toString().startsWith("Scanning\u2026"));

    // Menus while this folder scans.
    const MenuModel menu = f.controller->folderMenu(f.folder(photos));
    EXPECT_FALSE(findMenuEntry(menu, "Scan Again")->enabled);
    EXPECT_FALSE(findMenuEntry(menu, "Remove Folder\u2026")->enabled);
    const MenuModel otherMenu = f.controller->folderMenu(f.folder(other));
    // A running scan anywhere blocks a new one, so Scan Again is off here too. Removal is blocked
    // only for the folder being scanned.
    EXPECT_FALSE(findMenuEntry(otherMenu, "Scan Again")->enabled);
    EXPECT_TRUE(findMenuEntry(otherMenu, "Remove Folder\u2026")->enabled);
    EXPECT_FALSE(findMenuEntry(f.controller->scanMenu(*model.listInfo(made), f.folder(photos)),
                               "Delete Scan\u2026")
                     ->enabled);

    // A progress report changes only the rows it concerns.
    std::vector<QModelIndex> changed;
    QObject::connect(f.sidebar.get(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex&) { changed.push_back(a); });
    ScanSession::Progress progress;
    progress.rowsWritten = 7;
    // The report is handed in directly, so exactly one arrives at a known moment while the scan
    // itself waits at the gate.
    model.activeScan()->handleProgress(progress);
    // One change for the folder's row and one for the scan's. More would mean that a report
    // repaints rows it has nothing to do with.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(folderRow.data(SidebarModel::DetailRole).toString(), "Scanning\u2026 7 listed");
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
    // The index is asked for again, because one taken before the scan ended may no longer be valid
    // once the rows are rebuilt.
    EXPECT_FALSE(f.sidebar->folderIndex(photos).data(SidebarModel::SpinnerRole).toBool());
}

TEST(SidebarFolders, MenuItemsAndStates) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID id = f.folderWithScans("/data/Photos", "Photos", {1, 2, 3});
    f.makeSidebar();
    std::vector<std::string> titles;
    for (const MenuEntry& e : f.controller->folderMenu(f.folder(id)))
        titles.push_back(e.kind == MenuEntry::Kind::separator ? "-" : e.title);
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Scan Again", "Verify Files\u2026", "Schedule\u2026", "-", "Rename\u2026",
                          "Keep Last", "Show in File Manager", "-", "Remove Folder\u2026"}));
    // Kept in a variable because findMenuEntry returns a pointer into the menu. The one-line calls
    // elsewhere use a temporary menu, which lives until the end of their statement.
    const MenuModel folderMenu = f.controller->folderMenu(f.folder(id));
    const MenuEntry* keep = findMenuEntry(folderMenu, "Keep Last");
    std::vector<std::string> choices;
    for (const MenuEntry& e : keep->children) {
        choices.push_back(e.title);
        // A new folder keeps 10 scans, so that choice alone carries the mark.
        EXPECT_EQ(e.checked, e.title == "10 Scans");
    }
    EXPECT_EQ(choices, (std::vector<std::string>{"2 Scans", "3 Scans", "5 Scans", "10 Scans",
                                                 "20 Scans", "50 Scans"}));
    // 7 is a valid retention but not among the choices. It is written straight to the store, hence
    // the reload.
    model.store()->history().setTrackedFolderRetention(id, 7);
    model.reloadLists();
    const MenuModel unmarked = f.controller->folderMenu(f.folder(id));
    for (const MenuEntry& e : findMenuEntry(unmarked, "Keep Last")->children)
        EXPECT_FALSE(e.checked) << "a retention not offered marks none";

    // Newest first: scans[0] is the newest and scans[2] the oldest of the three.
    const std::vector<KelvaneInfo> scans = model.folderScans(id);
    const MenuModel newest = f.controller->scanMenu(scans[0], f.folder(id));
    const MenuModel older = f.controller->scanMenu(scans[2], f.folder(id));
    EXPECT_TRUE(findMenuEntry(newest, "Scan Again")->enabled);
    // A new scan continues from the newest one, so an older scan's menu shows the item but
    // disabled.
    EXPECT_FALSE(findMenuEntry(older, "Scan Again")->enabled);
    EXPECT_TRUE(findMenuEntry(older, "Save Scan"));
    EXPECT_EQ(findMenuEntry(older, "Save Scan")->toolTip,
              "Saved scans are kept whatever the folder's Keep Last setting.");
    findMenuEntry(older, "Save Scan")->run();
    // The scan is read again, because the copy in scans still says it isn't saved and would give
    // the old menu.
    EXPECT_TRUE(findMenuEntry(f.controller->scanMenu(*model.listInfo(scans[2].id), f.folder(id)),
                              "Remove from Saved"));
    EXPECT_TRUE(findMenuEntry(older, "Delete Scan\u2026")->enabled);
}

TEST(SidebarFolders, WindowHooksGetTheNewestFinishedScan) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID id = f.folderWithScans("/data/Photos", "Photos", {1, 2});
    f.makeSidebar();
    std::vector<std::string> calls;
    SidebarHooks hooks;
    hooks.openVerifyWindow = [&](AppModel&, std::optional<ListID> list) {
        calls.push_back("verify " + (list ? std::to_string(list->rawValue) : "none"));
    };
    hooks.openSchedulesWindowForFolder = [&](AppModel&, TrackedFolderID folder) {
        calls.push_back("schedule " + std::to_string(folder.rawValue));
    };
    // A second controller, as the fixture's own is built with empty hooks.
    SidebarController controller(model, f.prompts, hooks);
    const MenuModel menu = controller.folderMenu(f.folder(id));
    findMenuEntry(menu, "Verify Files\u2026")->run();
    findMenuEntry(menu, "Schedule\u2026")->run();
    // Verify gets a single scan, the newest, which here is also finished; Schedule gets the
    // folder's ID. Both hooks run at once, in the order of the clicks.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "verify " + std::to_string(model.folderScans(id)[0].id.rawValue),
                         "schedule " + std::to_string(id.rawValue)}));
}

TEST(SidebarFolders, KeepLastAsksOnlyWhenScansWouldGoAndAsksAgainWhenMoreWould) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID id = f.folderWithScans("/data/Photos", "Photos", {1, 2, 3, 4});
    f.makeSidebar();
    // Nothing would go: at once, no dialog.
    f.controller->chooseRetention(5, f.folder(id));
    // Four scans are fewer than the five to keep, so the retention is stored straight away.
    EXPECT_TRUE(f.prompts.confirmations.empty());
    EXPECT_EQ(f.folder(id).retention, 5);
    // One would go: the singular question; cancel changes nothing.
    f.controller->chooseRetention(3, f.folder(id));
    ASSERT_EQ(f.prompts.confirmations.size(), 1u);
    EXPECT_EQ(f.prompts.confirmations[0].message, "Delete 1 older scan of \u201CPhotos\u201D?");
    EXPECT_EQ(f.prompts.confirmations[0].confirmButton, "Delete Older Scans");
    EXPECT_EQ(f.prompts.confirmations[0].informativeText,
              "Keeping the last 3 scans deletes the older ones from your library. Saved scans "
              "are kept. Files on disk are not changed.");
    f.prompts.answerConfirm(false);
    // Cancelling also has to clear the waiting change, or the dialog's state would still hold it.
    EXPECT_FALSE(f.controller->folderDialogs().retentionChange());
    EXPECT_EQ(f.folder(id).retention, 5);
    EXPECT_EQ(model.folderScans(id).size(), 4u);
    // Two would go; a scan lands before the answer, so three would: asked
    // again with three, and only that answer deletes.
    f.controller->chooseRetention(2, f.folder(id));
    EXPECT_EQ(f.prompts.confirmations.back().message,
              "Delete 2 older scans of \u201CPhotos\u201D?");
    ListSpec extra;
    extra.roots = {{"/data/Photos", true}};
    extra.folder = id;
    // Later than the four other scans, so this one is kept and a further old one falls out: 5 - 2
    // = 3 instead of 4 - 2 = 2.
    extra.created = kFolderNow;
    writeList(model.store(), extra);
    model.reloadLists();
    // Agrees to deleting two scans. The number is worked out anew at this point, and since it has
    // grown, the answer isn't used for scans the user was never told about.
    f.prompts.answerConfirm(true);
    EXPECT_EQ(model.folderScans(id).size(), 5u) << "nothing deleted yet";
    // Three questions in all: the cancelled one, the one about two scans and the repeated one
    // about three.
    ASSERT_EQ(f.prompts.confirmations.size(), 3u);
    EXPECT_EQ(f.prompts.confirmations.back().message,
              "Delete 3 older scans of \u201CPhotos\u201D?");
    f.prompts.answerConfirm(true);
    EXPECT_EQ(model.folderScans(id).size(), 2u);
    EXPECT_EQ(f.folder(id).retention, 2);
}

TEST(SidebarFolders, RenameRemoveAndDeleteScanDialogs) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID id = f.folderWithScans("/data/Photos", "Photos", {1, 2, 3});
    f.makeSidebar();
    FolderDialogState& state = f.controller->folderDialogs();

    // Rename: the sheet starts with the stored name; the name goes in
    // trimmed of spaces and line breaks.
    f.prompts.alertAnswers = {{AlertAnswer::kFirstButton, " Photos 2 \n"}};
    findMenuEntry(f.controller->folderMenu(f.folder(id)), "Rename\u2026")->run();
    ASSERT_EQ(f.prompts.alerts.size(), 1u);
    EXPECT_EQ(f.prompts.alerts[0].message, "Rename Folder");
    EXPECT_EQ(f.prompts.alerts[0].field->text, "Photos");
    EXPECT_EQ(f.folder(id).name, "Photos 2");
    EXPECT_FALSE(state.renaming());

    // Delete a scan: its date in the title; confirmed, it goes.
    const KelvaneInfo oldest = model.folderScans(id).back();
    findMenuEntry(f.controller->scanMenu(oldest, f.folder(id)), "Delete Scan\u2026")->run();
    ASSERT_EQ(f.prompts.confirmations.size(), 1u);
    // The date is worked out with the same function and context as the dialog's, so the test
    // doesn't fix its format.
    EXPECT_EQ(f.prompts.confirmations[0].message,
              "Delete the scan from " + scanTitleText(oldest, folderContext()) + "?");
    EXPECT_EQ(f.prompts.confirmations[0].confirmButton, "Delete Scan");
    f.prompts.answerConfirm(true);
    EXPECT_FALSE(model.listInfo(oldest.id));
    EXPECT_FALSE(state.deletingSnapshot());

    // Remove: the count when shown; cancel keeps, "Keep Its Scans as Saved
    // Lists" keeps them as saved plain lists.
    f.prompts.alertAnswers = {{AlertAnswer::kThirdButton, ""}};
    findMenuEntry(f.controller->folderMenu(f.folder(id)), "Remove Folder\u2026")->run();
    EXPECT_EQ(f.prompts.alerts.back().message, "Remove \u201CPhotos 2\u201D from your library?");
    EXPECT_EQ(f.prompts.alerts.back().informativeText,
              "Its 2 scans can stay in your library as separate saved lists, or be deleted. "
              "Scanning this folder again starts a new history. Files on disk are not changed.");
    EXPECT_EQ(
        f.prompts.alerts.back().buttons,
        (std::vector<std::string>{"Keep Its Scans as Saved Lists", "Delete Its Scans", "Cancel"}));
    EXPECT_TRUE(model.folderSummary(id));
    EXPECT_FALSE(state.stopping());
    f.prompts.alertAnswers = {{AlertAnswer::kFirstButton, ""}};
    findMenuEntry(f.controller->folderMenu(f.folder(id)), "Remove Folder\u2026")->run();
    EXPECT_FALSE(model.folderSummary(id));
    // Counts the lists that are saved and belong to no folder. Both remaining scans have to be
    // among them, so removing the folder lost neither.
    int savedPlain = 0;
    for (const KelvaneInfo& list : model.lists())
        if (list.isSaved && !list.trackedFolderID) ++savedPlain;
    EXPECT_EQ(savedPlain, 2);
}

TEST(SidebarFolders, DeletingTheOnlyScanRemovesTheFolderRow) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID id = f.folderWithScans("/data/Photos", "Photos", {1});
    f.makeSidebar();
    ASSERT_TRUE(f.sidebar->folderIndex(id).isValid());
    findMenuEntry(f.controller->scanMenu(model.folderScans(id)[0], f.folder(id)),
                  "Delete Scan\u2026")
        ->run();
    f.prompts.answerConfirm(true);
    EXPECT_FALSE(f.sidebar->folderIndex(id).isValid());
    // With the last folder gone, the hint takes the row below the Folders header.
    EXPECT_EQ(f.sidebar->index(1, 0).data().toString(), "Drop a folder here to scan it.");
}

// A view that answers the scan row's removal by changing the application
// model (its selection moves to another list) asks for a rebuild while the
// sidebar is still removing the row; that one runs after, not inside it.
TEST(SidebarFolders, ARebuildAskedForWhileRowsGoRunsAfter) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID id = f.folderWithScans("/data/Photos", "Photos", {1});
    // A folder that stays, to show that the later rebuild brings back the rest of the section.
    const TrackedFolderID other = f.folderWithScans("/data/Music", "Music", {1, 2});
    model.setFolderExpanded(id, true);
    f.makeSidebar();
    int nested = 0;
    QObject::connect(f.sidebar.get(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex& parent) {
                         // A valid parent means that a scan row under a folder is going, not a row
                         // at the top level.
                         if (parent.isValid()) {
                             ++nested;
                             // Called while the model has announced the removal but not finished
                             // it. Changing rows inside that step would break the bookkeeping Qt's
                             // views and persistent indexes rely on, so the request has to wait.
                             f.sidebar->rebuild();
                         }
                     });
    findMenuEntry(f.controller->scanMenu(model.folderScans(id)[0], f.folder(id)),
                  "Delete Scan\u2026")
        ->run();
    f.prompts.answerConfirm(true);
    // Makes sure the nested request really happened; without it the checks below would pass
    // without testing anything.
    EXPECT_GE(nested, 1);
    EXPECT_FALSE(f.sidebar->folderIndex(id).isValid());
    EXPECT_TRUE(f.sidebar->folderIndex(other).isValid());
}

// Which folders are open is kept in the application model and not in the sidebar, so it has to
// survive a reload and the loss of one scan, but not the loss of the folder.
TEST(SidebarFolders, ExpansionLivesInTheModelAcrossReloads) {
    FolderFixtureBase f;
    AppModel& model = f.make();
    const TrackedFolderID id = f.folderWithScans("/data/Photos", "Photos", {1, 2});
    f.makeSidebar();
    model.setFolderExpanded(id, true);
    model.reloadLists();
    EXPECT_TRUE(model.expandedFolders().count(id));
    findMenuEntry(f.controller->scanMenu(model.folderScans(id)[0], f.folder(id)),
                  "Delete Scan\u2026")
        ->run();
    f.prompts.answerConfirm(true);
    // The scans are asked for again after the first deletion, so [0] is now the one that is left.
    // Deleting it takes the folder away too.
    findMenuEntry(f.controller->scanMenu(model.folderScans(id)[0], f.folder(id)),
                  "Delete Scan\u2026")
        ->run();
    f.prompts.answerConfirm(true);
    EXPECT_FALSE(model.expandedFolders().count(id)) << "a folder that leaves leaves the set";
}

}  // namespace
}  // namespace kel
