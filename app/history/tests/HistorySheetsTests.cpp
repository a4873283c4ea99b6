// The history sheets' decisions, headless: the presenter over stand-in
// sheets (set, replace, the same identifier again, a field cleared by
// another writer, the late close of a replaced sheet), the compare
// picker's rows, guards, pair and summary in en_US and de_DE, and the
// unreadable folders' titles, copied text and paths read off the main
// thread.
#include <gtest/gtest.h>

#include <QThread>

#include <unicode/locid.h>

#include "app/history/ComparePickerChoice.h"
#include "app/history/HistorySheetsPresenter.h"
#include "app/history/UnreadableFolders.h"
#include "app/window/tests/support/WindowHarness.h"
#include "store/FileStore.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// Sets ICU's default locale for a scope and restores the former one at its end, so a loop over
// rows in different locales leaves nothing behind.
struct SheetsLocale {
    icu::Locale saved = icu::Locale::getDefault();
    explicit SheetsLocale(const char* name) { set(icu::Locale(name)); }
    ~SheetsLocale() { set(saved); }
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
};

// Stand-in sheets: each open makes one, each close is recorded and, like a
// dialog, reported back later unless `closeReportsAtOnce`.
struct SheetLog {
    // One line for each hook call, as "open" or "close", the number of the sheet's kind and the
    // identifier. The picker is kind 0, Compare With 1 and the unreadable folders 2, so "open 1 7"
    // is Compare With for list 7.
    std::vector<std::string> calls;
    std::vector<std::pair<HistorySheet, int64_t>> pendingCloses;
    // Keeps the sheets alive until the log goes, also after their close. So no address is used
    // twice, and each key in `made` stands for one sheet.
    std::vector<std::unique_ptr<QObject>> sheets;
    std::map<QObject*, std::pair<HistorySheet, int64_t>> made;

    // The hooks hold a pointer to this log, so the log must not move and must outlive the
    // presenter. The tests declare it before the presenter for that reason.
    HistorySheetHooks hooks() {
        HistorySheetHooks h;
        h.open = [this](HistorySheet kind, int64_t id) -> QObject* {
            calls.push_back("open " + std::to_string(int(kind)) + " " + std::to_string(id));
            sheets.push_back(std::make_unique<QObject>());
            made[sheets.back().get()] = {kind, id};
            return sheets.back().get();
        };
        // Only records the request. The presenter isn't told that the sheet has closed; the test
        // does that itself through sheetClosed, at the moment it wants to try. An unknown sheet
        // makes at() throw.
        h.close = [this](QObject* sheet) {
            const auto [kind, id] = made.at(sheet);
            calls.push_back("close " + std::to_string(int(kind)) + " " + std::to_string(id));
            pendingCloses.emplace_back(kind, id);
        };
        return h;
    }
};

TEST(HistorySheetsPresenter, FollowsTheFieldsAndClearsOnlyItsOwnRequest) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    SheetLog log;
    HistorySheetsPresenter presenter(app, log.hooks());
    const auto picker = HistorySheet::comparePicker, with = HistorySheet::compareWith,
               unreadable = HistorySheet::unreadableFolders;

    // Set: the sheet shows with the identifier.
    app.setComparePickerFolder(TrackedFolderID(4));
    EXPECT_EQ(log.calls, std::vector<std::string>{"open 0 4"});
    EXPECT_EQ(presenter.shownID(picker), 4);

    // The same identifier again leaves it; another replaces it.
    app.setCompareWithSheet(ListID(7));
    app.setCompareWithSheet(ListID(7));
    app.setUnreadableSheet(ListID(2));
    app.setUnreadableSheet(ListID(3));
    // List 7 was set twice but opened once. For the unreadable folders, the old sheet is closed
    // before the new one opens.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"open 0 4", "open 1 7", "open 2 2", "close 2 2",
                                                   "open 2 3"}));
    EXPECT_EQ(presenter.shownID(unreadable), 3);

    // The replaced sheet reports its close late: the new request stays.
    int unreadableSignals = 0;
    QObject::connect(&app, &AppModel::unreadableSheetChanged, [&] { ++unreadableSignals; });
    // The report names list 2 while list 3 is shown. The identifier is what tells a late report
    // from a current one; without that check the new sheet's field would be cleared.
    presenter.sheetClosed(unreadable, 2);
    EXPECT_EQ(app.unreadableSheet(), ListID(3));
    EXPECT_EQ(presenter.shownID(unreadable), 3);
    EXPECT_EQ(unreadableSignals, 0);

    // Closed by another writer: the sheet goes, and its late report
    // changes nothing.
    app.setCompareWithSheet(std::nullopt);
    EXPECT_EQ(log.calls.back(), "close 1 7");
    EXPECT_FALSE(presenter.shownID(with));
    // The field is empty and no sheet of this kind is shown, so the report finds nothing to clear.
    presenter.sheetClosed(with, 7);
    EXPECT_FALSE(app.compareWithSheet());

    // The sheet's own close clears its field, once.
    presenter.sheetClosed(picker, 4);
    EXPECT_FALSE(app.comparePickerFolder());
    EXPECT_FALSE(presenter.shownID(picker));
    // This time the identifier matches the shown sheet, so the field is cleared, which gives the
    // one signal counted below.
    presenter.sheetClosed(unreadable, 3);
    EXPECT_FALSE(app.unreadableSheet());
    EXPECT_EQ(unreadableSignals, 1);
    // Five calls up to the replacement and one close for list 7. A sheet that reports its own
    // close isn't asked to close again, so the last two reports add nothing.
    EXPECT_EQ(log.calls.size(), 6u);

    // A field set before the presenter exists shows at once.
    app.setCompareWithSheet(ListID(9));
    SheetLog later;
    HistorySheetsPresenter second(app, later.hooks());
    EXPECT_EQ(later.calls, std::vector<std::string>{"open 1 9"});
}

// With `created` given, the scan has no finish time and `finished` is ignored, although the state
// still says finished. Otherwise the scan is created 60 s before it finishes.
KelvaneInfo finishedScan(int64_t id, int64_t rows, int64_t bytes, double finished,
                         std::optional<double> created = std::nullopt) {
    KelvaneInfo info;
    info.id = ListID(id);
    info.state = State::finished;
    info.rowCount = rows;
    info.totalBytes = bytes;
    info.created = TimePoint::fromReferenceSeconds(created.value_or(finished - 60));
    if (!created) info.finished = TimePoint::fromReferenceSeconds(finished);
    return info;
}

TEST(ComparePicker, RowDetails) {
    struct Row {
        const char* locale;
        KelvaneInfo scan;
        std::optional<KelvaneInfo> previous;
        const char* detail;
    };
    // The difference is in items alone: 1204 after 1192 gives +12 and 980 after 983 gives -3,
    // while the previous scan's size plays no part. Equal counts drop the last part, and no
    // previous scan gives "first scan". Sizes use decimal units, so 3,200,000,000 bytes are 3.2
    // GB.
    const Row rows[] = {
        {"en_US", finishedScan(3, 1204, 3200000000, 300), finishedScan(2, 1192, 1, 200),
         "1,204 items, 3.2 GB, +12 since previous"},
        {"en_US", finishedScan(3, 980, 2900000000, 300), finishedScan(2, 983, 1, 200),
         "980 items, 2.9 GB, -3 since previous"},
        {"en_US", finishedScan(3, 980, 2900000000, 300), finishedScan(2, 980, 1, 200),
         "980 items, 2.9 GB"},
        {"en_US", finishedScan(1, 75, 14000000, 300), std::nullopt, "75 items, 14 MB, first scan"},
        {"de_DE", finishedScan(3, 1204, 3200000000, 300), finishedScan(2, 1192, 1, 200),
         "1.204 items, 3,2 GB, +12 since previous"},
        {"de_DE", finishedScan(3, 980, 2900000000, 300), finishedScan(2, 983, 1, 200),
         "980 items, 2,9 GB, -3 since previous"},
        {"de_DE", finishedScan(1, 0, 0, 300), std::nullopt, "0 items, Zero KB, first scan"},
        {"en_US", finishedScan(2, 1, 10, 300), finishedScan(1, 0, 0, 200),
         "1 item, 10 bytes, +1 since previous"},
    };
    for (const Row& row : rows) {
        SheetsLocale locale(row.locale);
        EXPECT_EQ(scanRowDetail(row.scan, row.previous ? &*row.previous : nullptr), row.detail)
            << row.locale << " " << row.detail;
    }
}

// Four finished scans, newest first: 4 (latest), 3, 2, 1.
ComparePickerChoice fourScans() {
    // Scan n has 100n items and 1000n bytes and finished at 1000n s. setDefaults then takes the
    // first in the list, 4, as the target and the next, 3, as the base.
    ComparePickerChoice choice;
    for (int64_t id = 4; id >= 1; --id)
        choice.scans.push_back(finishedScan(id, 100 * id, 1000 * id, 1000.0 * id));
    choice.setDefaults();
    return choice;
}

TEST(ComparePicker, DefaultsAndGuards) {
    ComparePickerChoice choice = fourScans();
    EXPECT_EQ(choice.target, ListID(4));
    EXPECT_EQ(choice.base, ListID(3));

    struct Row {
        const char* name;
        bool fromColumn;
        std::optional<ListID> picked;
        bool taken;
        std::optional<ListID> base, target;
    };
    // The base must be older than the target, that is, lie below it in the list. A refused pick
    // returns false and leaves both columns as they were. Picking the scan that is already chosen
    // is accepted, as in "To just above From".
    const Row rows[] = {
        {"From the oldest", true, ListID(1), true, ListID(1), ListID(4)},
        {"From at To", true, ListID(4), false, ListID(3), ListID(4)},
        {"To below From", false, ListID(2), false, ListID(3), ListID(4)},
        {"To at From", false, ListID(3), false, ListID(3), ListID(4)},
        {"To just above From", false, ListID(4), true, ListID(3), ListID(4)},
        {"a cleared From", true, std::nullopt, false, ListID(3), ListID(4)},
        {"a cleared To", false, std::nullopt, false, ListID(3), ListID(4)},
        {"an id not in the list", true, ListID(99), false, ListID(3), ListID(4)},
    };
    for (const Row& row : rows) {
        // A fresh choice for each row, so an accepted pick doesn't change the start of the next
        // one.
        ComparePickerChoice c = fourScans();
        const bool taken = row.fromColumn ? c.chooseFrom(row.picked) : c.chooseTo(row.picked);
        EXPECT_EQ(taken, row.taken) << row.name;
        EXPECT_EQ(c.base, row.base) << row.name;
        EXPECT_EQ(c.target, row.target) << row.name;
    }
    // Faded rows: in "From" those at or above "To", in "To" those at or
    // below "From".
    EXPECT_FALSE(choice.chooseTo(ListID(3)));
    // The refused pick above left the pair at 3 and 4, which the two columns are now asked about.
    std::vector<bool> from, to;
    for (int64_t id = 4; id >= 1; --id) {
        from.push_back(choice.fromAccepts(ListID(id)));
        to.push_back(choice.toAccepts(ListID(id)));
    }
    // The entries run from scan 4 down to 1. "From" turns down only 4, the target; "To" accepts
    // only 4, the one scan above the base.
    EXPECT_EQ(from, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(to, (std::vector<bool>{true, false, false, false}));

    // A chosen scan that leaves the lists drops the pair, and the other
    // column no longer guards against it.
    choice.scans.erase(choice.scans.begin() + 1);  // scan 3
    // The base still holds 3, but pair() needs both scans to be in the list, so it gives nothing.
    EXPECT_FALSE(choice.pair());
    EXPECT_EQ(choice.summary(), "Pick a scan in each column.");
    // Scan 2 lies below where 3 was and would have been refused before the removal.
    EXPECT_TRUE(choice.toAccepts(ListID(2)));
}

TEST(ComparePicker, OneFinishedScanOrNone) {
    ComparePickerChoice one;
    one.scans.push_back(finishedScan(5, 10, 10, 100));
    one.setDefaults();
    EXPECT_EQ(one.target, ListID(5));
    EXPECT_FALSE(one.base);
    // The only scan is already the target, and a scan can't be compared with itself, so "From" has
    // nothing to accept.
    EXPECT_FALSE(one.fromAccepts(ListID(5)));
    EXPECT_FALSE(one.chooseFrom(ListID(5)));
    EXPECT_FALSE(one.pair());
    EXPECT_EQ(one.summary(), "Pick a scan in each column.");

    ComparePickerChoice none;
    none.setDefaults();
    EXPECT_FALSE(none.target);
    EXPECT_FALSE(none.base);
    EXPECT_EQ(none.summary(), "Pick a scan in each column.");

    // Only finished scans count, in the model's order.
    WindowFixture fixture;
    AppModel& app = fixture.make();
    const TrackedFolderID folder =
        insertFolder(app.store(), "/data/Photos", "Photos", std::nullopt, profileNamed("Default"));
    auto write = [&](State state, double created) {
        ListSpec spec;
        spec.roots = {{"/data/Photos"}};
        spec.state = state;
        spec.folder = folder;
        spec.created = created;
        return writeList(app.store(), spec);
    };
    // Cancelled and running scans are mixed in before, between and after the finished ones, so a
    // filter that looked only at the newest or the oldest would show.
    write(State::cancelled, 50);
    const ListID first = write(State::finished, 100);
    write(State::cancelled, 200);
    const ListID second = write(State::finished, 300);
    write(State::scanning, 400);
    app.reloadLists();
    std::vector<ListID> ids;
    for (const KelvaneInfo& s : ComparePickerChoice::finishedScans(app, folder))
        ids.push_back(s.id);
    // Newest first, the order that setDefaults relies on for its pair.
    EXPECT_EQ(ids, (std::vector<ListID>{second, first}));
}

TEST(ComparePicker, Summaries) {
    struct Row {
        const char* locale;
        KelvaneInfo older, newer;
        const char* summary;
    };
    const double day = 86400;
    // Spans are cut down to whole minutes: 45 minutes and 20 s gives 45 minutes, and 30 s gives 0.
    // Days go with hours, so the 59 s after one day don't show. Sizes are newer minus older, 3.8
    // MB less 5 MB making 1.2 MB with the minus sign U+2212, while item counts use a plain hyphen.
    // In German the units of time and the number formats change and the rest stays English.
    const Row rows[] = {
        {"en_US", finishedScan(1, 100, 5000000, 1000),
         finishedScan(2, 112, 3800000, 1000 + 2 * day + 3 * 3600),
         "2 days, 3 hours apart: +12 items, \u22121.2 MB."},
        {"en_US", finishedScan(1, 100, 5000, 1000), finishedScan(2, 100, 5000, 1000 + 45 * 60 + 20),
         "45 minutes apart: the same number of items, same size."},
        {"en_US", finishedScan(1, 100, 840000, 1000), finishedScan(2, 97, 500000, 1030),
         "0 minutes apart: -3 items, \u2212340 KB."},
        {"en_US", finishedScan(1, 100, 1000, 1000), finishedScan(2, 101, 2000, 1000 + day + 59),
         "1 day apart: +1 item, +1 KB."},
        // Dated by their creation when unfinished.
        {"en_US", finishedScan(1, 1, 1, 0, 1000), finishedScan(2, 1, 1, 0, 1000 + 3600 + 120),
         "1 hour, 2 minutes apart: the same number of items, same size."},
        {"de_DE", finishedScan(1, 1000, 5000000, 1000),
         finishedScan(2, 2200, 3800000, 1000 + 2 * day + 3 * 3600),
         "2 Tage, 3 Stunden apart: +1.200 items, \u22121,2 MB."},
    };
    for (const Row& row : rows) {
        SheetsLocale locale(row.locale);
        ComparePickerChoice choice;
        // Newest first, as setDefaults expects, so the newer scan becomes the target and the
        // differences get the right sign.
        choice.scans = {row.newer, row.older};
        choice.setDefaults();
        EXPECT_EQ(choice.summary(), row.summary) << row.locale << " " << row.summary;
    }
}

TEST(UnreadableFolders, TitlesAndCopiedText) {
    struct Row {
        const char* locale;
        size_t count;
        const char* title;
    };
    // Only 1 takes the singular; 0 is plural. The count is grouped by the locale, while the words
    // stay English.
    const Row rows[] = {
        {"en_US", 0, "0 folders couldn't be read"},
        {"en_US", 1, "1 folder couldn't be read"},
        {"en_US", 2, "2 folders couldn't be read"},
        {"en_US", 1200, "1,200 folders couldn't be read"},
        {"de_DE", 1, "1 folder couldn't be read"},
        {"de_DE", 1200, "1.200 folders couldn't be read"},
    };
    for (const Row& row : rows) {
        SheetsLocale locale(row.locale);
        EXPECT_EQ(unreadableFoldersTitle(row.count), row.title);
    }
    const std::vector<std::string> paths = {"/b", "/a", "/c"};
    // An empty selection copies all the paths. With a selection, the paths keep the order of the
    // list and not that of the selection: /c and /b come out as /b, /c. There is no newline at the
    // end.
    EXPECT_EQ(copiedPathsText(paths, {}), "/b\n/a\n/c");
    EXPECT_EQ(copiedPathsText(paths, {"/c", "/b"}), "/b\n/c");
    EXPECT_EQ(copiedPathsText({}, {}), "");
}

TEST(UnreadableFolders, ReadOffTheMainThreadOrFromTheOpenList) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    ListSpec spec;
    spec.roots = {{"/data/Other"}};
    const ListID other = writeList(app.store(), spec);
    // The paths are stored as a JSON array in the list's own row. Putting b before a shows further
    // down that the stored order is kept and not sorted.
    app.store()->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET unreadable = ? WHERE id = ?", R"(["/data/Other/b","/data/Other/a"])",
              other.rawValue);
    });
    app.reloadLists();

    // Another list: read once on the pool, nothing until then.
    UnreadableFolderPaths paths(app, other);
    // No events have been processed since the object was made, so a result read on the pool can't
    // have arrived yet.
    EXPECT_TRUE(paths.paths().empty());
    EXPECT_FALSE(paths.followsOpenList());
    ASSERT_TRUE(pumpUntil([&] { return !paths.paths().empty(); }));
    EXPECT_EQ(paths.paths(), (std::vector<std::string>{"/data/Other/b", "/data/Other/a"}));

    // A list the library doesn't hold: none, and no message.
    UnreadableFolderPaths missing(app, ListID(999));
    // There is no event to wait for when nothing is expected, so the test lets the read run for a
    // while and then checks that neither paths nor an error came.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(missing.paths().empty());
    EXPECT_FALSE(app.presentedError());

    // The open list: its own paths, following their changes.
    ListViewModel& open = fixture.openList("Open", 2);
    UnreadableFolderPaths followed(app, open.listID());
    EXPECT_TRUE(followed.followsOpenList());
    EXPECT_EQ(followed.paths(), open.unreadableFolders());
    int changes = 0;
    QObject::connect(&followed, &UnreadableFolderPaths::pathsChanged, [&] { ++changes; });
    // Changes only the stored row. The open list takes it up in reloadUnreadableFolders below, and
    // the followed object passes that change on as its own signal.
    app.store()->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET unreadable = ? WHERE id = ?", R"(["/data/Open/x"])",
              open.listID().rawValue);
    });
    open.reloadUnreadableFolders();
    ASSERT_TRUE(pumpUntil([&] { return changes > 0; }));
    EXPECT_EQ(followed.paths(), std::vector<std::string>{"/data/Open/x"});
}

}  // namespace
}  // namespace kel
