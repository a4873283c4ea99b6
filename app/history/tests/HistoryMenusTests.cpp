// The history menus and bars as the model sees them: the snapshot menu's
// item labels and items, the Compare menu's titles and enablement over the
// cases that matter, Scan Again With's checks, the older-scan bar's
// subtitle, and what each item does to the application model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <unicode/locid.h>

#include "app/history/CompareMenu.h"
#include "app/history/HistoryBars.h"
#include "app/history/ScanAgainWithMenu.h"
#include "app/history/SnapshotMenu.h"
#include "app/window/tests/support/WindowHarness.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;
using T = CompareMenuTitles;

// ICU's default locale for one test.
struct DefaultLocale {
    // Initialised before the constructor body runs, so it holds the default from before the
    // change. The destructor puts it back even when an ASSERT leaves the test early.
    icu::Locale saved = icu::Locale::getDefault();
    explicit DefaultLocale(const char* name) { set(icu::Locale(name)); }
    ~DefaultLocale() { set(saved); }
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
};

// Counted from 1 January 2001 UTC: 800,000,000 s is 9,259 days and 22,400 s, which gives 9 May
// 2026 and 06:13:20. Adding 3600 stays within that day, and taking off 86400 gives the same time
// on 8 May.
constexpr double kMay9 = 800000000;  // 9 May 2026, 06:13:20 UTC

// A record built in memory, not written to a store. Without `finished` the record has no finish
// time, so a text that needs a date has only `created` to go by.
KelvaneInfo scan(int64_t id, State state, int64_t rows, std::optional<double> finished,
                 double created = kMay9) {
    KelvaneInfo info;
    info.id = ListID(id);
    info.state = state;
    info.rowCount = rows;
    info.created = TimePoint::fromReferenceSeconds(created);
    if (finished) info.finished = TimePoint::fromReferenceSeconds(*finished);
    info.trackedFolderID = TrackedFolderID(1);
    return info;
}

TEST(SnapshotMenu, ItemLabels) {
    struct Row {
        const char* locale;
        KelvaneInfo scan;
        bool latest;
        const char* label;
    };
    // The finish time wins over the creation time: the third row was created at 6:13 but finished
    // 60 s later, so it reads 6:14. Without a finish time the creation date shows, as in the last
    // row, a day earlier. "(latest)" comes before ", stopped", and one item takes the singular.
    // The U+202F before AM is the narrow no-break space ICU puts there, so an ordinary space would
    // fail the comparison.
    const Row rows[] = {
        {"en_US", scan(1, State::finished, 1204, kMay9), true,
         "May 9, 2026, 6:13\u202fAM, 1,204 items (latest)"},
        {"en_US", scan(1, State::cancelled, 1, std::nullopt), false,
         "May 9, 2026, 6:13\u202fAM, 1 item, stopped"},
        {"en_US", scan(1, State::cancelled, 880, kMay9 + 60), true,
         "May 9, 2026, 6:14\u202fAM, 880 items (latest), stopped"},
        {"en_US", scan(1, State::finished, 0, kMay9), false, "May 9, 2026, 6:13\u202fAM, 0 items"},
        {"de_DE", scan(1, State::finished, 1204, kMay9), true,
         "09.05.2026, 06:13, 1.204 items (latest)"},
        {"de_DE", scan(1, State::finished, 1, std::nullopt, kMay9 - 86400), false,
         "08.05.2026, 06:13, 1 item"},
    };
    for (const Row& row : rows) {
        // The row's locale is set as ICU's default and also passed as an argument, so dates and
        // digit grouping agree whichever of the two a formatter reads. The object lasts for one
        // pass of the loop, so the rows don't affect each other.
        DefaultLocale locale(row.locale);
        EXPECT_EQ(snapshotItemLabel(row.scan, row.latest, Calendar::utc(), row.locale), row.label);
    }
    EXPECT_EQ(snapshotAccessibleName("Scanned May 9, 2026", 1), "Scanned May 9, 2026, 1 scans");
}

TEST(OlderScanBar, Subtitles) {
    struct Row {
        const char* locale;
        std::optional<KelvaneInfo> info;
        const char* subtitle;
    };
    // This is 07:13:20 on 9 May, so a scan at kMay9 counts as today and one 86400 s earlier as
    // yesterday. Passing the time in keeps the result independent of the real clock.
    const TimePoint now = TimePoint::fromReferenceSeconds(kMay9 + 3600);
    const Row rows[] = {
        {"en_US", std::nullopt, ""},
        {"en_US", scan(2, State::finished, 3, kMay9),
         "From Today at 6:13\u202fAM, shown as it was."},
        {"en_US", scan(2, State::finished, 3, kMay9 - 86400),
         "From Yesterday at 6:13\u202fAM, shown as it was."},
        // A cancelled scan has no finish time: its creation time stands in.
        {"en_US", scan(2, State::cancelled, 3, std::nullopt, kMay9 - 86400),
         "From Yesterday at 6:13\u202fAM, shown as it was."},
        {"de_DE", scan(2, State::finished, 3, kMay9), "From Today at 06:13, shown as it was."},
        {"de_DE", scan(2, State::finished, 3, kMay9 - 86400),
         "From Yesterday at 06:13, shown as it was."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(olderScanSubtitle(row.info, now, Calendar::utc(), row.locale), row.subtitle)
            << row.locale;
}

// A ready model over a temporary library whose lists and folders the tests
// write directly.
struct HistoryFixture {
    WindowFixture window;
    // Refers to the model that `window` makes, so `window` has to be declared first: members are
    // initialised in the order of their declaration.
    AppModel& app;
    HistoryFixture() : app(window.make()) {}

    // Written straight to the store, so a test calls reload() before it asks the model about the
    // folder. Its name is "Photos" whatever the path.
    TrackedFolderID folder(const std::string& path, const std::string& profile = "Default") {
        return insertFolder(app.store(), path, "Photos", std::nullopt, profileNamed(profile));
    }
    // `created` orders the scans of a folder, so tests give rising values such as 100, 200 and 300
    // to say which scan is newer. Lists that share the default of 100 are used where order doesn't
    // matter.
    ListID list(std::vector<ListRoot> roots, State state = State::finished,
                std::optional<TrackedFolderID> folder = std::nullopt, double created = 100) {
        ListSpec spec;
        spec.roots = std::move(roots);
        spec.state = state;
        spec.folder = folder;
        spec.created = created;
        return writeList(app.store(), spec);
    }
    // Reading the lists isn't enough: their roots are resolved in the background, and the menus
    // compare roots as stored until that is done. Waiting here lets the tests expect answers based
    // on resolved roots.
    void reload() {
        app.reloadLists();
        pumpUntil([&] { return app.rootsResolved(); });
    }
};

// A whole menu as one value, so a single EXPECT_EQ covers the titles, the enablement and the order
// of the items together.
struct CompareItems {
    bool menuEnabled;
    std::vector<std::pair<std::string, bool>> items;
    bool operator==(const CompareItems&) const = default;
};

CompareItems compareItems(AppModel& app, std::optional<ListID> list) {
    const MenuEntry menu = compareMenu(app, list);
    EXPECT_EQ(menu.title, "Compare");
    CompareItems got{menu.enabled, {}};
    for (const MenuEntry& item : menu.children) got.items.emplace_back(item.title, item.enabled);
    return got;
}

TEST(CompareMenu, TitlesAndEnablement) {
    HistoryFixture f;
    const TrackedFolderID photos = f.folder("/data/Photos");
    const ListID oldest = f.list({{"/data/Photos"}}, State::finished, photos, 100);
    const ListID second = f.list({{"/data/Photos"}}, State::finished, photos, 200);
    // The newest scan of the folder, but cancelled: it shows that being newest is not enough to be
    // compared with a previous scan.
    const ListID stopped = f.list({{"/data/Photos"}}, State::cancelled, photos, 300);
    const ListID plain = f.list({{"/data/Plain/"}});
    const ListID several = f.list({{"/data/Plain"}, {"/data/Other"}});
    f.list({{"/data/Plain"}});
    f.reload();

    struct Row {
        const char* name;
        std::optional<ListID> list;
        CompareItems want;
    };
    // Each item has its own condition. The previous scan needs a finished list with an earlier
    // finished scan of the same folder, so `second` has one and `oldest` doesn't. Two scans
    // depends on the folder, not on the list in view, so it is enabled for the cancelled scan too.
    // The other folder needs a list with a single root and some list with a different one. An item
    // whose condition fails stays in the menu, disabled and with another title.
    const Row rows[] = {
        {"no list",
         std::nullopt,
         {false,
          {{T::kPreviousMissing, false},
           {T::kTwoScansMissing, false},
           {T::kOtherFolderMissing, false}}}},
        // Another folder's lists exist (the scans of Photos).
        {"plain",
         plain,
         {true,
          {{T::kPreviousMissing, false}, {T::kTwoScansMissing, false}, {T::kOtherFolder, true}}}},
        {"several roots",
         several,
         {true,
          {{T::kPreviousMissing, false},
           {T::kTwoScansMissing, false},
           {T::kOtherFolderMissing, false}}}},
        // Two finished scans and a cancelled third, which is open.
        {"cancelled third",
         stopped,
         {true, {{T::kPreviousMissing, false}, {T::kTwoScans, true}, {T::kOtherFolder, true}}}},
        {"second",
         second,
         {true, {{T::kPrevious, true}, {T::kTwoScans, true}, {T::kOtherFolder, true}}}},
        {"oldest",
         oldest,
         {true, {{T::kPreviousMissing, false}, {T::kTwoScans, true}, {T::kOtherFolder, true}}}},
    };
    for (const Row& row : rows) EXPECT_EQ(compareItems(f.app, row.list), row.want) << row.name;

    // Beside lists of its own folder only, a plain list has no other folder.
    HistoryFixture g;
    // The two roots differ only by a trailing slash and count as the same folder, so the last item
    // has nothing to offer.
    const ListID alone = g.list({{"/data/Plain"}});
    g.list({{"/data/Plain/"}});
    g.reload();
    EXPECT_EQ(compareItems(g.app, alone).items.back(),
              std::make_pair(std::string(T::kOtherFolderMissing), false));
}

TEST(CompareMenu, ItemsActOnTheModel) {
    HistoryFixture f;
    const TrackedFolderID photos = f.folder("/data/Photos");
    const ListID older = f.list({{"/data/Photos"}}, State::finished, photos, 100);
    const ListID newer = f.list({{"/data/Photos"}}, State::finished, photos, 200);
    f.list({{"/data/Elsewhere"}});
    f.reload();
    // Built for the newer scan, so its items act on that list. The list of Elsewhere written above
    // is what enables the third item.
    const MenuEntry menu = compareMenu(f.app, newer);

    int pickerSignals = 0, sheetSignals = 0;
    QObject::connect(&f.app, &AppModel::comparePickerFolderChanged, [&] { ++pickerSignals; });
    QObject::connect(&f.app, &AppModel::compareWithSheetChanged, [&] { ++sheetSignals; });
    // Run twice on purpose: the first call stores the folder and signals, the second finds an
    // equal value.
    menu.children[1].run();
    menu.children[1].run();
    EXPECT_EQ(f.app.comparePickerFolder(), photos);
    EXPECT_EQ(pickerSignals, 1);  // an equal value is stored without a signal
    menu.children[2].run();
    EXPECT_EQ(f.app.compareWithSheet(), newer);
    EXPECT_EQ(sheetSignals, 1);

    // The comparison runs from old to new: the previous scan becomes the base and the list the
    // menu was built for the target.
    menu.children[0].run();
    ASSERT_NE(f.app.comparison(), nullptr);
    EXPECT_EQ(f.app.comparison()->base().id, older);
    EXPECT_EQ(f.app.comparison()->target().id, newer);
}

TEST(ListsOfOtherFolders, FiltersAndNormalisedRoots) {
    HistoryFixture f;
    TempTree tree;
    tree.dir("real");
    tree.dir("other");
    // `link` leads to `real`, so the two paths differ as text but resolve to one folder.
    ASSERT_EQ(::symlink(tree.path("real").bytes().c_str(), tree.path("link").bytes().c_str()), 0);
    const std::string real = tree.path("real").bytes(), other = tree.path("other").bytes();
    const ListID a = f.list({{real}});
    // Differs from `a` in two ways, the link and the trailing slash, and must still count as the
    // same root.
    const ListID viaLink = f.list({{tree.path("link").bytes() + "/"}});
    const ListID elsewhere = f.list({{other}});
    // This list and the next two must stay out of the answer for `a`, although each has `other`
    // among its roots: one is cancelled, one has two roots and one carries a query, if only an
    // empty object.
    f.list({{other}}, State::cancelled);
    f.list({{other}, {real}});
    ListSpec query;
    query.roots = {{other}};
    query.query = Json::object();
    writeList(f.app.store(), query);
    const ListID two = f.list({{real}, {other}});
    f.reload();

    auto ids = [](const std::vector<KelvaneInfo>& lists) {
        std::vector<ListID> out;
        for (const KelvaneInfo& l : lists) out.push_back(l.id);
        return out;
    };
    // Just the finished list with the single root `other` is left. `viaLink` isn't here because
    // its root resolves to that of `a`; the next check finds it among the lists with the same
    // root.
    EXPECT_EQ(ids(f.app.listsOfOtherFolders(a)), std::vector<ListID>{elsewhere});
    EXPECT_EQ(ids(f.app.listsWithSameRoot(a)), std::vector<ListID>{viaLink});
    EXPECT_TRUE(f.app.listsOfOtherFolders(two).empty());
    EXPECT_TRUE(f.app.listsOfOtherFolders(ListID(999)).empty());
}

// A root on a mount that no longer answers: resolving it blocks, and the
// menus are built at once all the same, the roots compared as stored until
// the resolution comes back.
TEST(ListsOfOtherFolders, AHangingRootNeverHoldsUpTheMenu) {
    // Shared between the test and the copy of the function inside the services, so it lives as
    // long as either of them needs it.
    auto gate = std::make_shared<Gate>();
    WindowFixture window;
    AppServices services = window.fakes.make(window.library());
    // Replaces the path resolution by one that blocks until the gate opens. `reached` is set
    // before the wait, which tells the test that a resolution is under way. Once released, the
    // dead link resolves to /data/Plain and other paths come back unchanged.
    services.normalizePath = [gate](const FilePath& path) {
        gate->reached = true;
        std::unique_lock held(gate->lock);
        // The predicate is checked before waiting, so a gate that is already open doesn't block,
        // and a spurious wake-up goes back to waiting.
        gate->changed.wait(held, [&] { return gate->open; });
        return FilePath(path.bytes() == "/mnt/dead/link" ? "/data/Plain" : path.bytes());
    };
    std::unique_ptr<AppModel> app = readyModel(std::move(services));
    ListSpec spec;
    spec.roots = {{"/data/Plain"}};
    const ListID plain = writeList(app->store(), spec);
    spec.roots = {{"/mnt/dead/link"}};
    const ListID dead = writeList(app->store(), spec);
    app->reloadLists();
    // From here a resolution is known to be stuck at the gate. Without this wait the menu could be
    // built before the resolution began, and the timing below would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));

    QElapsedTimer clock;
    clock.start();
    const CompareItems items = compareItems(*app, plain);
    EXPECT_LT(clock.elapsed(), 1000);
    // As stored, /mnt/dead/link and /data/Plain are different roots, so for now the dead list
    // counts as another folder.
    EXPECT_EQ(items.items.back(), std::make_pair(std::string(T::kOtherFolder), true));
    EXPECT_FALSE(app->rootsResolved());
    // Reloads meanwhile start no second resolution.
    app->reloadLists();
    app->reloadLists();

    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return app->rootsResolved(); }));
    // Now both roots are /data/Plain: the dead list moves from the other folders to the lists with
    // the same root, and the earlier answer is reversed.
    EXPECT_TRUE(app->listsOfOtherFolders(plain).empty());
    EXPECT_EQ(app->listsWithSameRoot(plain).front().id, dead);
}

TEST(ScanAgainWithMenu, OneItemPerPresetCheckedByName) {
    HistoryFixture f;
    const std::vector<ScanPreset>& presets = f.app.profiles().presets();
    ASSERT_GE(presets.size(), 3u);
    // The second preset, so that a menu that simply checked its first item would fail.
    const std::string chosen = presets[1].name;
    const TrackedFolderID id = f.folder("/data/Photos", chosen);
    f.reload();
    // A copy, so it stays valid when the lists are reloaded further down.
    const TrackedFolder folder = f.app.folderSummary(id)->folder;

    MenuEntry menu = scanAgainWithMenu(f.app, folder);
    EXPECT_EQ(menu.title, "Scan Again With");
    EXPECT_EQ(menu.toolTip, ScanAgainWithTitles::kToolTip);
    EXPECT_TRUE(menu.enabled);
    ASSERT_EQ(menu.children.size(), presets.size());
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(menu.children[i].title, presets[i].name);
        EXPECT_EQ(menu.children[i].checked, presets[i].name == chosen) << presets[i].name;
    }

    // Presets that share a name are all checked.
    std::vector<ScanPreset> twins = presets;
    // The third preset takes the name of the second. The check goes by name alone, so two items
    // are expected to carry it.
    twins[2].name = chosen;
    f.app.profiles().setPresets(twins);
    // The menu is a snapshot of the model, so it has to be built again to see the changed presets.
    menu = scanAgainWithMenu(f.app, folder);
    int checked = 0;
    for (const MenuEntry& item : menu.children) checked += item.checked;
    EXPECT_EQ(checked, 2);

    // Choosing another preset makes it the folder's profile.
    const std::string first = f.app.profiles().presets()[0].name;
    menu.children[0].run();
    f.reload();
    EXPECT_EQ(f.app.folderSummary(id)->folder.profile.name, first);
}

TEST(ScanAgainWithMenu, DisabledWhileAScanRuns) {
    auto gate = std::make_shared<Gate>();
    WindowFixture window;
    // The scripted scan stops at the gate, which keeps it active for as long as the test needs it.
    AppModel& app = window.make(ScriptedScan{3, {}, gate, nullptr});
    TempTree tree;
    tree.dir("Photos");
    app.startScan({tree.path("Photos")});
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    // Not the folder being scanned, which lies in the temporary tree: a running scan disables the
    // menu for other folders as well.
    const TrackedFolderID id = insertFolder(app.store(), "/data/Photos");
    app.reloadLists();
    EXPECT_FALSE(scanAgainWithMenu(app, app.folderSummary(id)->folder).enabled);
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return app.activeScan() == nullptr; }));
    EXPECT_TRUE(scanAgainWithMenu(app, app.folderSummary(id)->folder).enabled);
}

// Separators turn into "-", so an expected list of titles also fixes where they stand.
std::vector<std::string> titles(const MenuModel& menu) {
    std::vector<std::string> out;
    for (const MenuEntry& entry : menu)
        out.push_back(entry.kind == MenuEntry::Kind::separator ? "-" : entry.title);
    return out;
}

TEST(SnapshotMenu, ItemsForTheLatestAndAnOlderScan) {
    DefaultLocale locale("en_US");
    HistoryFixture f;
    const TrackedFolderID photos = f.folder("/data/Photos");
    const ListID first = f.list({{"/data/Photos"}}, State::finished, photos, 100);
    const ListID stopped = f.list({{"/data/Photos"}}, State::cancelled, photos, 200);
    const ListID latest = f.list({{"/data/Photos"}}, State::finished, photos, 300);
    f.reload();
    // Newest first, so scans[0] is the latest, scans[1] the cancelled one and scans[2] the first.
    // The indexes below rely on this order.
    const std::vector<KelvaneInfo> scans = f.app.folderScans(photos);
    ASSERT_EQ(scans.size(), 3u);

    const MenuModel onLatest = snapshotMenu(f.app, latest, f.app.listInfo(latest), scans);
    // Three scans, a separator, Scan Again With, a separator and two compare items. ASSERT,
    // because the checks below index into the menu.
    ASSERT_EQ(onLatest.size(), 8u);
    EXPECT_EQ(titles(onLatest),
              (std::vector<std::string>{
                  snapshotItemLabel(scans[0], true), snapshotItemLabel(scans[1], false),
                  snapshotItemLabel(scans[2], false), "-", "Scan Again With", "-",
                  "Compare With Previous Scan", "Compare Two Scans\u2026"}));
    EXPECT_NE(onLatest[0].title.find(" (latest)"), std::string::npos);
    EXPECT_NE(onLatest[1].title.find(", stopped"), std::string::npos);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(onLatest[i].checked, i == 0) << i;
    // The previous finished scan is the first: the cancelled one is passed over.
    EXPECT_TRUE(onLatest[6].enabled);
    onLatest[6].run();
    ASSERT_NE(f.app.comparison(), nullptr);
    EXPECT_EQ(f.app.comparison()->base().id, first);

    // An older scan: no Scan Again With; the oldest has no previous scan.
    const MenuModel onFirst = snapshotMenu(f.app, first, f.app.listInfo(first), scans);
    // Three scans, one separator and the two compare items. Without Scan Again With and its
    // separator, Compare With Previous Scan moves from index 6 to 4.
    EXPECT_EQ(titles(onFirst).size(), 6u);
    EXPECT_EQ(onFirst[4].title, "Compare With Previous Scan");
    EXPECT_FALSE(onFirst[4].enabled);
    // A cancelled scan can't be compared with its previous one.
    const MenuModel onStopped = snapshotMenu(f.app, stopped, f.app.listInfo(stopped), scans);
    EXPECT_FALSE(onStopped[4].enabled);
    // Comparing two scans starts from the folder, so it works from a cancelled scan too.
    onStopped[5].run();
    EXPECT_EQ(f.app.comparePickerFolder(), photos);
    // Without a record the menu ends with its separator.
    EXPECT_EQ(titles(snapshotMenu(f.app, first, std::nullopt, scans)).size(), 4u);
}

TEST(SnapshotMenu, ChoosingAScanSelectsItThroughTheSidebar) {
    HistoryFixture f;
    const TrackedFolderID photos = f.folder("/data/Photos");
    const ListID older = f.list({{"/data/Photos"}}, State::finished, photos, 100);
    const ListID latest = f.list({{"/data/Photos"}}, State::finished, photos, 200);
    f.reload();
    f.app.setSidebarSelection(SidebarItem::folder(photos));
    std::vector<KelvaneInfo> scans = f.app.folderScans(photos);

    // The first item is the latest scan and the second the older one. The check mark belongs to
    // the list the menu was built for, here the latest.
    MenuModel menu = snapshotMenu(f.app, latest, f.app.listInfo(latest), scans);
    int selections = 0;
    QObject::connect(&f.app, &AppModel::sidebarSelectionChanged, [&] { ++selections; });
    menu[0].run();  // the checked one: nothing
    EXPECT_EQ(selections, 0);
    // An older scan is selected as a list of its own under its folder. The folder is expanded so
    // that the row can be seen, and the list opens read-only.
    menu[1].run();
    EXPECT_EQ(f.app.sidebarSelection(), SidebarItem::list(older));
    EXPECT_TRUE(f.app.expandedFolders().count(photos));
    ASSERT_NE(f.app.openList(), nullptr);
    EXPECT_TRUE(f.app.openList()->isReadOnly());

    // From the older scan, the latest selects the folder itself.
    menu = snapshotMenu(f.app, older, f.app.listInfo(older), scans);
    menu[0].run();
    EXPECT_EQ(f.app.sidebarSelection(), SidebarItem::folder(photos));
    // Show Latest assigns the folder again, also when it is selected.
    const int before = selections;
    showLatestScan(f.app, f.app.listInfo(older));
    // The signal comes although the folder was selected already, so a caller can count on a
    // reaction to each request. Without a record, as below, nothing is assigned and the count
    // stays.
    EXPECT_EQ(selections, before + 1);
    EXPECT_EQ(f.app.sidebarSelection(), SidebarItem::folder(photos));
    showLatestScan(f.app, std::nullopt);
    EXPECT_EQ(selections, before + 1);
}

}  // namespace
}  // namespace kel
