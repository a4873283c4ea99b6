// The list screen's logic: the empty-result overlay and its actions, the
// status texts in two locales, the updating indicator on a fake clock.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/window/NoMatches.h"
#include "app/window/StatusBarContent.h"
#include "app/window/StatusTexts.h"
#include "app/window/UpdatingIndicator.h"
#include "app/window/tests/support/WindowHarness.h"
#include "model/CompiledQueryFilter.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;

// The default ICU locale for one test.
struct LocaleScope {
    // Read before the constructor's body changes the default, so the destructor can put the
    // earlier locale back.
    icu::Locale saved = icu::Locale::getDefault();
    explicit LocaleScope(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    // Runs on each way out of the scope, including the early return of a failed ASSERT, so the
    // next test starts with the locale it expects.
    ~LocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
};

// The tests compare whole filters with ==, so the last two arguments must match what the code
// under test builds, not just the column, operator and text.
QueryFilter nameContains(const std::string& term) {
    return QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text(term),
                                  std::nullopt, false);
}

// The overlay needs a finished, empty result, a layout other than insights, no running scan, and a
// search or filter that could be the cause. The two flags in the expected content stand for the
// search and the filters. A search of spaces counts as none: with a filter it gives the filter
// text and the flags false, true; alone it gives no overlay.
TEST(NoMatches, WhenItShowsAndWhatItSays) {
    WindowFixture fixture;
    fixture.make();
    // An empty list: every finished refresh counts no row.
    ListViewModel& list = fixture.openList("Holiday", 0);
    const QueryFilter filter = nameContains("x");
    struct Row {
        const char* name;
        std::string search;
        bool filtered, scanning;
        ListViewModel::Layout layout;
        std::optional<NoMatchesContent> expected;
    };
    // Held as a std::string, to which the row with both a search and a filter appends kFiltersToo.
    const std::string searchText = NoMatchesContent::kSearchDescription;
    const auto L = ListViewModel::Layout::list;
    const Row rows[] = {
        {"no search or filter", "", false, false, L, std::nullopt},
        {"scanning", "trip", false, true, L, std::nullopt},
        {"insights", "trip", true, false, ListViewModel::Layout::insights, std::nullopt},
        {"search", "trip", false, false, L, NoMatchesContent{searchText, true, false}},
        {"search and filter", "trip", true, false, ListViewModel::Layout::tree,
         NoMatchesContent{searchText + NoMatchesContent::kFiltersToo, true, true}},
        {"spaces and filter", "   ", true, false, L,
         NoMatchesContent{NoMatchesContent::kFilterDescription, false, true}},
        {"spaces only", " \t ", false, false, L, std::nullopt},
    };
    // One list serves all rows, so each pass sets all four inputs; one left out would keep its
    // value from the row before.
    for (const Row& row : rows) {
        list.setIsScanning(row.scanning);
        list.setLayout(row.layout);
        list.setSearchText(row.search);
        list.setExtraFilter(row.filtered ? std::optional<QueryFilter>(filter) : std::nullopt);
        // Both conditions are needed: a refresh that is pending but not yet started is not
        // refreshing either, and the totals would still be those of the previous row.
        ASSERT_TRUE(pumpUntil([&] { return !list.isRefreshing() && !list.refreshPending(); }));
        ASSERT_TRUE(list.totals());
        EXPECT_EQ(noMatchesContent(list), row.expected) << row.name;
    }
}

// The same list is searched twice, first with a hit and then without, so the overlay is shown to
// follow the row count and not the mere presence of a search.
TEST(NoMatches, NotWithRowsFound) {
    WindowFixture fixture;
    fixture.make();
    ListViewModel& list = fixture.openList("Holiday", 3);
    list.setSearchText("f0");
    ASSERT_TRUE(pumpUntil([&] { return !list.isRefreshing() && !list.refreshPending(); }));
    ASSERT_TRUE(list.totals());
    // Guards the next check: without a row found, the missing overlay would prove nothing.
    EXPECT_GT(list.totals()->count, 0);
    EXPECT_FALSE(noMatchesContent(list));
    list.setSearchText("nothing-like-this");
    ASSERT_TRUE(pumpUntil([&] { return !list.isRefreshing() && !list.refreshPending(); }));
    EXPECT_TRUE(noMatchesContent(list));
}

// The words of the search move into the extra filter as one "contains" rule each, joined to the
// filter already there. The search text is emptied, and the smart filter's ID and name go, since
// the filter is no longer the one they name.
TEST(NoMatches, SearchInsideNamesMakesLiteralRules) {
    WindowFixture fixture;
    fixture.make();
    ListViewModel& list = fixture.openList("Holiday", 0);
    const QueryFilter previous =
        QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(10));
    list.setExtraFilter(previous);
    // Set here so that the checks for their removal have something to see.
    list.setSmartFilterID(Uuid::random());
    list.setSmartFilterName("Big");
    // U+2003 is an em space. It has to separate words as a plain space does, and the spaces at
    // both ends must not yield empty words, so the result is just "trip" and "notes".
    list.setSearchText("  trip \u2003notes ");
    searchInsideNames(list);
    EXPECT_EQ(list.searchText(), "");
    EXPECT_FALSE(list.smartFilterID());
    EXPECT_FALSE(list.smartFilterName());
    // One flat group of three: the earlier filter first, then the words in the order typed.
    EXPECT_EQ(list.extraFilter(),
              QueryFilter::andOf({previous, nameContains("trip"), nameContains("notes")}));

    // One word alone is the rule itself; % and _ stay literal text.
    list.setExtraFilter(std::nullopt);
    list.setSearchText("50%_off");
    searchInsideNames(list);
    EXPECT_EQ(list.extraFilter(), nameContains("50%_off"));
    // Blank text gives no rule at all, not one rule with an empty term.
    EXPECT_EQ(nameContainsRules(" \t"), std::vector<QueryFilter>{});
}

// Read as an SQL LIKE pattern, where % is any run of characters and _ is any single one, "50%_off"
// would fit all four names below. As literal text it occurs in the first alone, where _OFF also
// shows that case is ignored.
TEST(NoMatches, RulesMatchPercentAndUnderscoreLiterally) {
    const std::vector<QueryFilter> rules = nameContainsRules("50%_off");
    // An ASSERT, because rules[0] is read on the next line.
    ASSERT_EQ(rules.size(), 1u);
    const CompiledQueryFilter compiled(rules[0], TimePoint::now(), Calendar::utc());
    struct Row {
        const char* name;
        bool matches;
    };
    const Row rows[] = {{"Sale 50%_OFF.txt", true},
                        {"50xxoff.txt", false},
                        {"500off.txt", false},
                        {"50%off", false}};
    for (const Row& row : rows)
        EXPECT_EQ(compiled.matches(fileRecord(1, std::string("/d/") + row.name, "/d")), row.matches)
            << row.name;
}

// The quick filter, the extra filter and the smart filter's ID and name all go in one call, and
// the search stays.
TEST(NoMatches, ClearFiltersKeepsTheSearch) {
    WindowFixture fixture;
    fixture.make();
    ListViewModel& list = fixture.openList("Holiday", 0);
    QuickFilter quick;
    quick.largerThan = 100;
    quick.duplicatesOnly = true;
    list.setQuickFilter(quick);
    list.setExtraFilter(nameContains("a"));
    list.setSmartFilterID(Uuid::random());
    list.setSmartFilterName("Smart");
    list.setSearchText("trip");
    clearFilters(list);
    EXPECT_TRUE(list.quickFilter().isEmpty());
    EXPECT_FALSE(list.extraFilter());
    EXPECT_FALSE(list.smartFilterID());
    EXPECT_FALSE(list.smartFilterName());
    // Empty although the search text is still "trip", so filter() doesn't include the search.
    EXPECT_FALSE(list.filter());
    EXPECT_EQ(list.searchText(), "trip");
}

// Digits follow the locale, with group and decimal marks swapped between en_US and de_DE, while
// the words stay English in both.
TEST(StatusTexts, InTwoLocales) {
    ScanSession::Progress progress;
    progress.scan.examined = 1234567;
    progress.rowsWritten = 1200;
    struct Row {
        const char* locale;
        std::string totals, one, progress, issues, unreadable, timeouts;
    };
    const Row rows[] = {
        {"en_US", "1,234 items, 5.7 MB", "1 items, 1 byte",
         "Scanning\u2026 1,234,567 checked, 1,200 listed",
         "Scanning\u2026 1,234,567 checked, 1,200 listed, 2 folders couldn't be read, 1 file "
         "timed out",
         "1,500 folders couldn't be read", "1,001 files timed out"},
        {"de_DE", "1.234 items, 5,7 MB", "1 items, 1 byte",
         "Scanning\u2026 1.234.567 checked, 1.200 listed",
         "Scanning\u2026 1.234.567 checked, 1.200 listed, 2 folders couldn't be read, 1 file "
         "timed out",
         "1.500 folders couldn't be read", "1.001 files timed out"},
    };
    for (const Row& row : rows) {
        // Declared before the formatter, so the formatter is built and used with this row's locale
        // in force.
        LocaleScope locale(row.locale);
        const ValueFormatter formatter(SizeUnit::automatic);
        // The first number is the item count and the last the bytes. Units are decimal: 5,678,901
        // / 1,000,000 rounds to 5.7 MB.
        EXPECT_EQ(totalsText(ViewTotals{1234, 0, 5678901}, formatter), row.totals);
        EXPECT_EQ(totalsText(ViewTotals{1, 0, 1}, formatter), row.one);
        // No report has come in yet, which reads differently from a report with zero counts.
        EXPECT_EQ(scanProgressText(std::nullopt), "Starting\u2026");
        EXPECT_EQ(scanProgressText(progress), row.progress);
        // A copy, so the plain progress stays unchanged for the next locale. The issues are
        // appended to the progress text, each with its own singular or plural.
        ScanSession::Progress troubled = progress;
        troubled.scan.unreadableFolders = 2;
        troubled.scan.mediaTimeouts = 1;
        EXPECT_EQ(scanProgressText(troubled), row.issues);
        EXPECT_EQ(unreadableText(1), "1 folder couldn't be read");
        EXPECT_EQ(unreadableText(1500), row.unreadable);
        // No timeouts means no text at all, rather than an empty string or "0 files".
        EXPECT_EQ(timeoutText(0, 0), std::nullopt);
        EXPECT_EQ(timeoutText(1, 0), "1 file timed out");
        // The two counts are added: 1000 + 1 gives 1,001 files.
        EXPECT_EQ(timeoutText(1000, 1), row.timeouts);
    }
    // Zero reads as "0 KB", not as bytes. The loop's locale scope has ended by now, and the text
    // has no separator to depend on it.
    EXPECT_EQ(ValueFormatter(SizeUnit::automatic).byteCountText(0), "0 KB");
}

// A missing value, a zero and numbers outside the known units (7 and -1) all fall back to
// automatic, so a damaged or foreign setting still gives readable sizes.
TEST(StatusTexts, SizeFormatOutsideItsRangeIsAutomatic) {
    struct Row {
        // nullopt leaves the key out of the preferences altogether.
        std::optional<PreferenceValue> value;
        SizeUnit unit;
    };
    const Row rows[] = {
        {std::nullopt, SizeUnit::automatic},       {PreferenceValue(0), SizeUnit::automatic},
        {PreferenceValue(1), SizeUnit::bytes},     {PreferenceValue(4), SizeUnit::gb},
        {PreferenceValue(7), SizeUnit::automatic}, {PreferenceValue(-1), SizeUnit::automatic}};
    for (const Row& row : rows) {
        PreferenceValue::Dictionary values;
        if (row.value) values["SizeFormat"] = *row.value;
        EXPECT_EQ(ValueFormatter::sizeUnitSetting(*Preferences::inMemory(values)), row.unit);
    }
}

TEST(StatusBarContent, ProgressOnlyForItsOwnListAndIssuesAfter) {
    WindowFixture fixture;
    // Shared with the scripted scan, which waits on it. The scan therefore stays active for as
    // long as the checks need, without timing.
    auto gate = std::make_shared<Gate>();
    ScriptedScan scan;
    scan.gate = gate;
    AppModel& app = fixture.make(scan);
    ListViewModel& other = fixture.openList("Other", 2);
    const ListID otherID = other.listID();
    const ValueFormatter formatter(SizeUnit::automatic);
    // No scan is running yet: the bar has totals and coverage, and the coverage counts the list's
    // own rows and names no folder.
    StatusBarContent content = statusBarContent(app, other, formatter);
    ASSERT_TRUE(content.totals);
    ASSERT_TRUE(content.coverage);
    EXPECT_EQ(content.coverage->listed, other.info()->rowCount);
    EXPECT_FALSE(content.coverage->folder);
    EXPECT_FALSE(content.scanProgress);

    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    app.startScan({tree.path("a")});
    const ListID made = scanningList(app);
    // The scan's list is opened through the event loop, so the test waits until the open list is
    // the one being scanned.
    ASSERT_TRUE(pumpUntil([&] { return app.openList() && app.openList()->listID() == made; }));
    ListViewModel& scanned = *app.openList();
    content = statusBarContent(app, scanned, formatter);
    ASSERT_TRUE(content.scanProgress);
    EXPECT_FALSE(content.coverage);  // not while scanning
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return app.activeScan() == nullptr; }));
    // Asks the app for its open list again instead of using the earlier reference, so the check
    // doesn't depend on the view model having outlived the end of the scan.
    content = statusBarContent(app, *app.openList(), formatter);
    EXPECT_FALSE(content.scanProgress);
    (void)otherID;
}

// A delay that fires only when the test says so.
struct FakeDelay : DelayTimer {
    // Shared, because the timer itself moves into the indicator while the test still has to see
    // and fire the waiting call.
    std::shared_ptr<std::function<void()>> pending = std::make_shared<std::function<void()>>();
    std::shared_ptr<int> starts = std::make_shared<int>(0);
    // Keeps the call instead of waiting, and checks that the indicator asked for its own delay. A
    // second start replaces the first call.
    void start(std::chrono::milliseconds delay, std::function<void()> call) override {
        EXPECT_EQ(delay, UpdatingIndicator::kDelay);
        ++*starts;
        *pending = std::move(call);
    }
    // An empty function marks a stopped timer, so the tests read *pending as "a delay is running".
    void stop() override { *pending = nullptr; }
};

TEST(UpdatingIndicator, ShowsOnlyAfterTheDelayWhileBusy) {
    WindowFixture fixture;
    fixture.make();
    ListViewModel& list = fixture.openList("Holiday", 1);
    auto timer = std::make_unique<FakeDelay>();
    // Both pointers are copied before the move below, after which the unique_ptr is empty.
    auto pending = timer->pending;
    auto starts = timer->starts;
    UpdatingIndicator indicator(list, std::move(timer));
    EXPECT_FALSE(indicator.isShown());

    // A short busy spell: not shown.
    list.setLayoutIsLoading(true);
    // The delay has started and the text is already set, but the indicator is not shown until the
    // delay ends.
    EXPECT_EQ(*starts, 1);
    EXPECT_EQ(indicator.text(), "Finding folders with matches\u2026");
    list.setLayoutIsLoading(false);
    EXPECT_FALSE(*pending);
    EXPECT_FALSE(indicator.isShown());

    // A long one: shown when the delay ends, hidden at once when done.
    list.setLayoutIsLoading(true);
    // Stops the test if no call is waiting, since calling an empty std::function throws.
    ASSERT_TRUE(*pending);
    (*pending)();
    EXPECT_TRUE(indicator.isShown());
    list.setLayoutIsLoading(false);
    EXPECT_FALSE(indicator.isShown());

    // Never while scanning.
    list.setIsScanning(true);
    // The list is loading just as above, but a running scan keeps it from counting as busy, so no
    // delay starts.
    list.setLayoutIsLoading(true);
    EXPECT_FALSE(*pending);
    EXPECT_FALSE(UpdatingIndicator::isBusy(list));
    list.setIsScanning(false);
    list.setLayoutIsLoading(false);
}

TEST(UpdatingIndicator, Texts) {
    WindowFixture fixture;
    fixture.make();
    ListViewModel& list = fixture.openList("Holiday", 1);
    EXPECT_EQ(UpdatingIndicator::text(list), "Updating\u2026");
    list.setSearchText("trip");
    EXPECT_EQ(UpdatingIndicator::text(list), "Applying filter\u2026");
    // Blank text is no search, so the general text returns.
    list.setSearchText("  ");
    EXPECT_EQ(UpdatingIndicator::text(list), "Updating\u2026");
    // The search is still blank here, so the change of text comes from the extra filter alone.
    list.setExtraFilter(nameContains("a"));
    EXPECT_EQ(UpdatingIndicator::text(list), "Applying filter\u2026");
}

}  // namespace
}  // namespace kel
