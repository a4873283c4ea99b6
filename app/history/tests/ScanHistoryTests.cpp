// The scan history model's states over real scans and scripted
// comparisons; the panel's and the chart's texts in two locales; the
// growth chart's range, ticks, hover and click.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "app/history/GrowthChartModel.h"
#include "app/history/ScanHistoryModel.h"
#include "app/history/ScanHistoryTexts.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "app/values/ValueFormatter.h"
#include "testing/TempTree.h"
#include "usecases/ComparisonOptions.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// ICU's default locale for one test.
struct HistoryLocale {
    // Initialized before the constructor body runs, so it holds the locale that was in force
    // before set() replaced it.
    icu::Locale saved = icu::Locale::getDefault();
    explicit HistoryLocale(const char* name) { set(icu::Locale(name)); }
    // Two of these in one scope unwind in reverse order: the inner one restores the outer one's
    // locale, the outer one the original.
    ~HistoryLocale() { set(saved); }
    static void set(const icu::Locale& locale) {
        // ICU functions return at once when the status passed in already holds a failure, so it
        // must start at U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
};

// A model over a temporary library whose scans read a real folder, so
// that a rescan leaves a change notice.
struct ScanHistoryFixture {
    // Members are destroyed in reverse order, so the model goes before the fakes and before the
    // folder with its library file.
    TemporaryFolder folder;
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    int listWork = 0;

    ScanHistoryFixture() {
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        model = readyModel(s);
        // The lambda keeps `this`, so the fixture must stay where it was built.
        QObject::connect(model.get(), &AppModel::listWorkFinished, [this] { ++listWork; });
    }
    // Scans `path` and waits for its end and for the notice's comparison.
    ListID scan(const FilePath& path) {
        // Read before the scan starts, so that list work which ends while the scan is still being
        // pumped counts as well.
        const int before = listWork;
        model->startScan({path});
        // A start that leaves no active scan returns ListID(0) without failing the test here;
        // callers see it in their own checks.
        if (!model->activeScan()) return ListID(0);
        // Shared with the callback below, which may be kept longer than this call's stack frame.
        auto compares = std::make_shared<bool>(false);
        AppModel* m = model.get();
        model->whenScanListMade([m, compares](ListID) {
            // The base is read while the scan is active; after it ends there is no controller left
            // to ask.
            if (const ScanController* scan = m->activeScan())
                *compares = scan->compareBase().has_value();
        });
        const ListID list = scanningList(*model);
        EXPECT_TRUE(pumpUntil([&] { return !model->activeScan(); }));
        // A scan without a base has no comparison to wait for, and waiting for one would run into
        // the failure of pumpUntil.
        if (*compares) EXPECT_TRUE(pumpUntil([&] { return listWork > before; }));
        return list;
    }
};

void writeText(const FilePath& path, const std::string& text) {
    // The temporary stream replaces old content and closes at the end of the statement, so the
    // text is written before a scan follows.
    std::ofstream(path.bytes()) << text;
}

bool isFailed(const std::optional<ScanHistoryModel::State>& state) {
    // A pair without an entry gives nullopt and counts as not failed, so this can be polled before
    // the entry exists.
    return state && std::holds_alternative<ScanHistoryModel::Failed>(*state);
}

TEST(ScanHistoryModel, KeysAndOptions) {
    // The base comes first in the key, then the target.
    EXPECT_EQ(ScanHistoryModel::pairKey(ListID(12), ListID(15)), "12-15");
    const DiffOptions options = scanComparisonOptions();
    EXPECT_FALSE(options.includeUnchanged);
    EXPECT_TRUE(options.compareModificationDates);
    EXPECT_EQ(options.dateTolerance, 0);
    EXPECT_TRUE(options.allowSettingsMismatch);
    EXPECT_TRUE(options.detectMoves);
    EXPECT_TRUE(options.includeFolderRows);
}

// Three scans: the third's notice (against the second) is taken as it is;
// the first against the third is compared from the store; reversed keys
// and replaced pairs find nothing.
TEST(ScanHistoryModel, TakesTheNoticeOfItsBaseAndComparesOtherPairs) {
    TempTree tree;
    tree.dir("p");
    writeText(tree.path("p/a.txt"), "a");
    writeText(tree.path("p/gone.txt"), "g");
    ScanHistoryFixture f;
    // The scans see a and gone, then a, gone and b, then a, b and c. The third therefore differs
    // from the second by one added file and from the first by two, which tells the two comparisons
    // apart.
    const ListID first = f.scan(tree.path("p"));
    writeText(tree.path("p/b.txt"), "b");
    const ListID second = f.scan(tree.path("p"));
    writeText(tree.path("p/c.txt"), "c");
    std::filesystem::remove(tree.path("p/gone.txt").bytes());
    const ListID third = f.scan(tree.path("p"));
    // Asserted, not expected, because at(third) on the next line throws when there is no notice.
    ASSERT_TRUE(f.model->changeNotices().count(third));
    ASSERT_EQ(f.model->changeNotices().at(third).base.id, second);

    ScanHistoryModel history;
    int notified = 0;
    QObject::connect(&history, &ScanHistoryModel::statesChanged, [&] { ++notified; });
    history.load(second, third, *f.model);
    // Compares pointers: the model must hand out the notice's own result object, and do so without
    // the event loop being pumped.
    EXPECT_EQ(history.result(second, third), f.model->changeNotices().at(third).result);
    EXPECT_EQ(history.comparisonsStarted(), 0);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(history.state(third, second)) << "the key is ordered";

    history.load(first, third, *f.model);
    // Checked before events are pumped again, since a finished comparison reaches the model
    // through the event loop.
    EXPECT_TRUE(history.isComputing(first, third)) << "another base's notice is not used";
    EXPECT_FALSE(history.state(second, third)) << "the map holds one pair";
    history.load(first, third, *f.model);
    EXPECT_EQ(history.comparisonsStarted(), 1) << "a second load while computing starts nothing";
    ASSERT_TRUE(pumpUntil([&] { return history.result(first, third) != nullptr; }));
    const DiffSummary& summary = history.result(first, third)->summary;
    // b.txt and c.txt were added since the first scan, and gone.txt was removed. The notice
    // against the second scan would count one added file, so a wrongly reused notice fails here.
    EXPECT_EQ(summary.totalsFor(ChangeType::added).count, 2);
    EXPECT_EQ(summary.totalsFor(ChangeType::removed).count, 1);
    history.load(first, third, *f.model);
    EXPECT_EQ(history.comparisonsStarted(), 1) << "done stays done";
    EXPECT_EQ(history.states().size(), 1u);
}

// A comparison of the test's own: each pair waits for its own release.
struct ScriptedCompare {
    // Guards `pending`, which the comparisons' threads and the test's thread both use.
    std::mutex lock;
    std::map<std::string, std::shared_ptr<std::promise<DiffResultPtr>>> pending;
    // Raised after the pair's promise is in the map, so once a call is counted, finish() and
    // fail() find its key.
    std::atomic<int> calls{0};
    std::atomic<int> returned{0};

    std::shared_future<DiffResultPtr> futureOf(const std::string& key) {
        std::lock_guard guard(lock);
        auto& promise = pending[key];
        if (!promise) promise = std::make_shared<std::promise<DiffResultPtr>>();
        return promise->get_future().share();
    }
    ScanHistoryModel::Compare function() {
        // Store and options are ignored, so the ids need not name real lists. The function keeps
        // `this`: the script must outlive the comparisons that run it.
        return [this](FileStore&, ListID base, ListID target, const DiffOptions&) {
            std::shared_future<DiffResultPtr> done;
            {
                // The lock is held for this block alone. Held across done.get() below, it would
                // keep finish() from setting the value that get() waits for.
                std::lock_guard guard(lock);
                auto& promise = pending[ScanHistoryModel::pairKey(base, target)];
                if (!promise) promise = std::make_shared<std::promise<DiffResultPtr>>();
                // A promise gives out its future once and throws on a second request, so a pair
                // that is compared again needs a fresh promise.
                done = promise->get_future().share();
            }
            ++calls;
            struct Count {
                std::atomic<int>& n;
                // Runs on a normal return and also when get() throws, so failed comparisons are
                // counted too.
                ~Count() { ++n; }
            } count{returned};
            return done.get();  // rethrows what the test set
        };
    }
    void finish(ListID base, ListID target, DiffResultPtr result) {
        std::lock_guard guard(lock);
        // at() throws for a pair whose comparison has not begun, so wait for `calls` first. A
        // promise also takes one outcome: finishing a pair twice throws.
        pending.at(ScanHistoryModel::pairKey(base, target))->set_value(std::move(result));
    }
    void fail(ListID base, ListID target) {
        std::lock_guard guard(lock);
        pending.at(ScanHistoryModel::pairKey(base, target))
            ->set_exception(std::make_exception_ptr(std::runtime_error("refused")));
    }
};

TEST(ScanHistoryModel, AReplacedPairDropsItsLateResultAndAFailureIsNotRetried) {
    ScanHistoryFixture f;
    ScriptedCompare script;
    // Declared after the script and so destroyed before it, as the model holds a function that
    // points into the script.
    ScanHistoryModel history(script.function());
    const ListID a1(1), a2(2), b1(3), b2(4);

    history.load(a1, a2, *f.model);
    // A must be waiting inside its comparison before B replaces it; otherwise its result would not
    // come late.
    ASSERT_TRUE(pumpUntil([&] { return script.calls == 1; }));
    history.load(b1, b2, *f.model);
    EXPECT_FALSE(history.state(a1, a2));
    script.finish(a1, a2, std::make_shared<DiffResult>());
    // returned == 1 says that A's comparison has ended; calls == 2 says that B's promise is in the
    // map, which fail() below relies on.
    ASSERT_TRUE(pumpUntil([&] { return script.returned == 1 && script.calls == 2; }));
    // The result is posted right after the comparison returns.
    pumpFor(std::chrono::milliseconds(50));
    // A dropped result changes nothing that could be waited for, so the events are pumped for a
    // fixed time before this check.
    EXPECT_FALSE(history.state(a1, a2)) << "A's late result is dropped";
    EXPECT_TRUE(history.isComputing(b1, b2)) << "B's entry is untouched";

    script.fail(b1, b2);
    // The exception leaves the comparison through get(), and the model turns it into the Failed
    // state.
    ASSERT_TRUE(pumpUntil([&] { return isFailed(history.state(b1, b2)); }));
    history.load(b1, b2, *f.model);
    EXPECT_TRUE(isFailed(history.state(b1, b2)));
    EXPECT_EQ(history.comparisonsStarted(), 2) << "a failure is not retried";

    // Replaced and asked again: compared again (from a fresh promise).
    {
        std::lock_guard guard(script.lock);
        // Both promises have their outcome by now. Destroying one that is still awaited would make
        // its get() throw broken_promise.
        script.pending.clear();
    }
    history.load(a1, a2, *f.model);
    history.load(b1, b2, *f.model);
    // Two comparisons from before plus two new ones. Loading A dropped B's failed entry, so B
    // counts as not yet asked.
    EXPECT_EQ(history.comparisonsStarted(), 4);
    // Neither pair is released yet, so both comparisons wait at the same time; this needs jobs
    // that can run two at once.
    ASSERT_TRUE(pumpUntil([&] { return script.calls == 4; }));
    // A was replaced by B again, so its null result is not looked at. It is released so that its
    // job can end.
    script.finish(a1, a2, nullptr);
    script.finish(b1, b2, std::make_shared<DiffResult>());
    ASSERT_TRUE(pumpUntil([&] { return history.result(b1, b2) != nullptr; }));
    // The script is destroyed before the fixture, so no job may still be inside the scripted
    // function when the test returns.
    f.model->jobs().waitForDone();
}

// ---- Texts ----

TEST(ScanHistoryTexts, GapCountAndBytes) {
    struct Row {
        const char* locale;
        const char* gap59;
        const char* gap60;
        const char* gap3h;
        const char* gap2d;
        const char* loss5;
        const char* gain1234;
    };
    // Number and unit follow the locale, while "earlier" and "moments" stay English. Count losses
    // carry a plain hyphen, unlike the byte texts below, which use U+2212.
    const Row rows[] = {
        {"en_US", "moments earlier", "1 minute earlier", "3 hours earlier", "2 days earlier", "-5",
         "+1,234"},
        {"de_DE", "moments earlier", "1 Minute earlier", "3 Stunden earlier", "2 Tage earlier",
         "-5", "+1.234"},
    };
    const TimePoint t0 = TimePoint::fromReferenceSeconds(800000000);
    auto after = [&](double seconds) {
        return TimePoint::fromReferenceSeconds(800000000 + seconds);
    };
    for (const Row& row : rows) {
        HistoryLocale locale(row.locale);
        EXPECT_EQ(gapText(t0, after(59)), row.gap59) << row.locale;
        EXPECT_EQ(gapText(t0, after(60)), row.gap60) << row.locale;
        // Rests are cut off: 3 hours and 59 seconds read as 3 hours, and 2 days and 2 hours as 2
        // days.
        EXPECT_EQ(gapText(t0, after(3 * 3600 + 59)), row.gap3h) << row.locale;
        EXPECT_EQ(gapText(t0, after(2 * 86400 + 7200)), row.gap2d) << row.locale;
        // A negative gap, where the later scan carries the earlier time, reads like a very short
        // one.
        EXPECT_EQ(gapText(t0, after(-600)), "moments earlier") << row.locale;
        EXPECT_EQ(countChangeText(0), "No change") << row.locale;
        EXPECT_EQ(countChangeText(-5), row.loss5) << row.locale;
        EXPECT_EQ(countChangeText(1234), row.gain1234) << row.locale;
    }
}

TEST(ScanHistoryTexts, SignedBytesAndChangeTypes) {
    struct Row {
        const char* locale;
        int64_t delta;
        const char* text;
    };
    // Units step by 1000, so 1200000 is 1.2 MB. INT64_MIN has no positive counterpart in 64 bits,
    // so its row checks that the sign can be split off without overflow.
    const Row signedRows[] = {
        {"en_US", 0, "No change"},          {"en_US", 1200000, "+1.2 MB"},
        {"en_US", -340000, "\u2212340 KB"}, {"de_DE", 1200000, "+1,2 MB"},
        {"de_DE", -340000, "\u2212340 KB"}, {"en_US", INT64_MIN, "\u22129.22 EB"},
    };
    for (const Row& row : signedRows) {
        // The formatter is given its locale, so ICU's default need not be changed here.
        const ValueFormatter bytes(SizeUnit::automatic, row.locale, "UTC");
        EXPECT_EQ(signedByteDeltaText(row.delta, bytes), row.text) << row.locale << row.delta;
    }

    struct TypeRow {
        ChangeType type;
        int64_t bytes, delta;
        const char* en;
        const char* de;
    };
    // Modified rows show the delta, and their 5000 bytes appear nowhere; the other types show the
    // bytes. A removed row has a negative delta but no sign, since the word says it.
    const TypeRow typeRows[] = {
        {ChangeType::added, 3200000, 3200000, "3.2 MB added", "3,2 MB added"},
        {ChangeType::added, 0, 0, "0 KB added", "0 KB added"},
        {ChangeType::removed, 3200000, -3200000, "3.2 MB removed", "3,2 MB removed"},
        {ChangeType::modified, 5000, 0, "same size", "same size"},
        {ChangeType::modified, 5000, 1200000, "+1.2 MB in size", "+1,2 MB in size"},
        {ChangeType::modified, 5000, -340000, "\u2212340 KB in size", "\u2212340 KB in size"},
        {ChangeType::moved, 3200000, 0, "3.2 MB", "3,2 MB"},
        {ChangeType::unknown, 1200000, 0, "1.2 MB", "1,2 MB"},
        {ChangeType::unchanged, 340000, 0, "340 KB", "340 KB"},
    };
    const ValueFormatter en(SizeUnit::automatic, "en_US", "UTC");
    const ValueFormatter de(SizeUnit::automatic, "de_DE", "UTC");
    for (const TypeRow& row : typeRows) {
        EXPECT_EQ(changeTypeSizeText(row.type, row.bytes, row.delta, en), row.en);
        EXPECT_EQ(changeTypeSizeText(row.type, row.bytes, row.delta, de), row.de);
    }
    EXPECT_EQ(changeTileTitle(ChangeType::modified), "Changed");
    EXPECT_EQ(changeTileSymbol(ChangeType::moved), "arrow.right.circle");
}

// ---- Growth chart ----

KelvaneInfo chartScan(int64_t id, int64_t rows, int64_t bytes, double finished) {
    KelvaneInfo info;
    info.id = ListID(id);
    info.state = State::finished;
    info.rowCount = rows;
    info.totalBytes = bytes;
    info.created = TimePoint::fromReferenceSeconds(finished - 5);
    info.finished = TimePoint::fromReferenceSeconds(finished);
    info.trackedFolderID = TrackedFolderID(1);
    return info;
}

constexpr double kNoon = 800000000 + 6 * 3600;  // 9 May 2026, 12:13:20 UTC

std::vector<KelvaneInfo> threeScans() {
    // Bytes go up by 1.2 MB and then down by 200 KB, rows up by 234 and then down by 5, so the
    // tests meet both signs in either measure.
    return {chartScan(1, 1000, 4000000, kNoon - 2 * 86400),
            chartScan(2, 1234, 5200000, kNoon - 86400), chartScan(3, 1229, 5000000, kNoon)};
}

TEST(GrowthChartModel, XTicks) {
    // With 8 scans a step of 2 gives 0, 2, 4, 6, and the 6 gives way to the last index, 7. With 13
    // the step grows to 3, which keeps the labels at five.
    const std::pair<int, std::vector<int>> rows[] = {
        {1, {0}},          {2, {0, 1}},       {3, {0, 1, 2}},
        {7, {0, 2, 4, 6}}, {8, {0, 2, 4, 7}}, {13, {0, 3, 6, 9, 12}},
    };
    for (const auto& [n, ticks] : rows) EXPECT_EQ(GrowthChartModel::xTicks(n), ticks) << n;
}

TEST(GrowthChartModel, FloorAndCeiling) {
    struct Row {
        double lo, hi, floor, ceiling;
    };
    // For 1000 to 2000 the spread is 1000, so 1000 - 250 = 750 and 2000 + 150 = 2150. For 0.5 the
    // margin of 1 would put the floor at -0.5, and it is held at 0.
    const Row rows[] = {
        {500, 500, 495, 505},     // equal: 1 % either way
        {0.5, 0.5, 0, 1.5},       // small equal values: at least 1
        {0, 0, 0, 1},             // all zero
        {1000, 2000, 750, 2150},  // spread: a quarter below, 15 % above
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(GrowthChartModel::floorOf(row.lo, row.hi), row.floor) << row.lo;
        EXPECT_DOUBLE_EQ(GrowthChartModel::ceilingOf(row.lo, row.hi), row.ceiling) << row.hi;
    }
    GrowthChartModel chart;
    // Equal zeros still give a range of height 1, so positions on the axis can be computed.
    chart.setScans({chartScan(1, 0, 0, kNoon), chartScan(2, 0, 0, kNoon + 60)}, ListID(2));
    EXPECT_EQ(chart.floor(), 0);
    EXPECT_EQ(chart.ceiling(), 1);
    const std::vector<double> ticks = chart.yTicks();
    EXPECT_GE(ticks.size(), 1u);
}

TEST(GrowthChartModel, HoverClickAndHints) {
    GrowthChartModel chart;
    std::vector<ListID> selected;
    chart.setSelect([&](const KelvaneInfo& scan) { selected.push_back(scan.id); });
    chart.setScans(threeScans(), ListID(2));
    EXPECT_EQ(chart.hintText(),
              "Point at a scan for its numbers; click one to see what changed between it and "
              "this scan.");
    // Positions round to the nearest index with halves going up, then stay within 0 to 2: 0.5
    // gives 1, and 2.7 rounds to 3 and is held at 2. The last row must leave index 1, which the
    // checks after the loop build on.
    const std::pair<double, int> rows[] = {{-0.3, 0}, {0.49, 0}, {0.5, 1}, {1.5, 2},
                                           {-0.5, 0}, {2.7, 2},  {1.49, 1}};
    for (const auto& [x, index] : rows) {
        chart.trackHover(x);
        EXPECT_EQ(chart.hovered(), index) << x;
    }
    chart.trackHover(std::nullopt);
    EXPECT_EQ(chart.hovered(), 1) << "no value leaves hovered as it was";
    EXPECT_EQ(chart.hintText(), "This scan.");
    EXPECT_FALSE(chart.clickHovered()) << "the viewed scan";
    chart.trackHover(0);
    EXPECT_EQ(chart.hintText(),
              "Click to see what changed between this scan and the one you are viewing.");
    EXPECT_TRUE(chart.clickHovered());
    // One entry: the refused click on the viewed scan did not reach the handler.
    EXPECT_EQ(selected, std::vector<ListID>{ListID(1)});
    chart.endHover();
    EXPECT_FALSE(chart.clickHovered());

    // With nothing hovered, the first step lands on the viewed scan, whatever its direction would
    // add.
    chart.moveHover(1);
    EXPECT_EQ(chart.hovered(), 1) << "the keys start at the viewed scan";
    chart.moveHover(1);
    // Already at the last scan, so this step stays there.
    chart.moveHover(1);
    EXPECT_EQ(chart.hovered(), 2);

    auto same = threeScans();
    // A changed figure with unchanged ids, as when a scan's numbers are refreshed.
    same[0].rowCount = 7;
    chart.setScans(same, ListID(2));
    EXPECT_EQ(chart.hovered(), 2) << "the same ids keep the hovered scan";
    same.pop_back();
    chart.setScans(same, ListID(2));
    EXPECT_FALSE(chart.hovered()) << "new ids clear it";
}

TEST(GrowthChartModel, ZeroOnTheAxisTakesTheUnitOfTheOtherTicks) {
    HistoryLocale locale("en_US");
    struct Row {
        int64_t small, large;
        std::vector<std::string> labels;
    };
    // Zero takes the unit of the next tick, not of the largest: with 500 KB, 1 MB and 1.5 MB above
    // it, it reads 0 KB. In the fourth row the ceiling is 9000000 + 15 % of 8000000 = 10200000, so
    // 10 MB still fits.
    const Row rows[] = {
        {10, 150, {"0 bytes", "50 bytes", "100 bytes", "150 bytes"}},
        {1, 3, {"0 bytes", "1 byte", "2 bytes", "3 bytes", "4 bytes"}},
        {100000, 1500000, {"0 KB", "500 KB", "1 MB", "1.5 MB"}},
        {1000000, 9000000, {"0 MB", "5 MB", "10 MB"}},
        {20000, 150000, {"0 KB", "50 KB", "100 KB", "150 KB"}},
    };
    for (const Row& row : rows) {
        GrowthChartModel chart;
        chart.setScans(
            {chartScan(1, 1, row.small, kNoon - 86400), chartScan(2, 1, row.large, kNoon)},
            ListID(2));
        std::vector<std::string> labels;
        // The label of 0 depends on the chart's other ticks, so the labels are asked of the chart
        // that made them.
        for (double tick : chart.yTicks()) labels.push_back(chart.yLabelText(tick));
        EXPECT_EQ(labels, row.labels) << row.large;
    }
}

TEST(GrowthChartModel, TextsByMeasure) {
    HistoryLocale locale("en_US");
    GrowthChartModel chart;
    // A fixed clock one minute after the last scan, with a UTC calendar, keeps "Today" and
    // "Yesterday" independent of the machine.
    chart.setClock(TimePoint::fromReferenceSeconds(kNoon + 60), Calendar::utc());
    chart.setScans(threeScans(), ListID(3));
    EXPECT_EQ(chart.titleText(), "Across 3 scans");
    EXPECT_EQ(chart.xLabel(2), "Today");
    EXPECT_EQ(chart.xLabel(1), "Yesterday");
    EXPECT_EQ(chart.xLabel(0), "May 7");
    EXPECT_FALSE(chart.xLabel(3));
    // Axis values between two scans get no label, just as those past the last one.
    EXPECT_FALSE(chart.xLabel(0.5));
    // U+202F is the narrow no-break space that ICU puts before PM.
    EXPECT_EQ(chart.cardDateText(2), "Today at 12:13\u202fPM");
    EXPECT_EQ(chart.cardFiguresText(1), "1,234 items, 5.2 MB");
    EXPECT_FALSE(chart.cardChangeText(0)) << "the first scan has no change line";
    // 5000000 - 5200000 = -200000, shown as 200 KB behind a U+2212 minus.
    EXPECT_EQ(chart.cardChangeText(2), "\u2212200 KB from the scan before");
    EXPECT_EQ(chart.accessibleLabel(), "The folder\u2019s size across 3 scans");
    EXPECT_EQ(chart.accessibleValue(),
              "May 7 at 12:13\u202fPM: 4 MB, Yesterday at 12:13\u202fPM: 5.2 MB, Today at "
              "12:13\u202fPM: 5 MB");
    EXPECT_EQ(chart.yLabelText(5200000), "5.2 MB");

    chart.setMeasure(InsightsMeasure::count);
    EXPECT_EQ(chart.value(1), 1234);
    EXPECT_EQ(chart.cardChangeText(1), "+234 items from the scan before");
    EXPECT_EQ(chart.cardChangeText(2), "-5 items from the scan before");
    // The axis shortens counts, while valueText below spells them out.
    EXPECT_EQ(chart.yLabelText(1234), "1.2K");
    EXPECT_EQ(chart.valueText(1234), "1,234 items");
    EXPECT_EQ(chart.accessibleLabel(), "The folder\u2019s items across 3 scans");
    EXPECT_EQ(chart.xLabel(2), "Today") << "the x axis does not change";
    auto flat = threeScans();
    flat[2].rowCount = flat[1].rowCount;
    chart.setScans(flat, ListID(3));
    EXPECT_EQ(chart.changeText(1, 2), "No change");

    HistoryLocale german("de_DE");
    // The chart was filled under en_US, yet its texts follow the new default: the locale is read
    // when a text is asked for. German does not shorten thousands, so the axis shows the plain
    // number.
    EXPECT_EQ(chart.yLabelText(1234), "1234");
    EXPECT_EQ(chart.valueText(1234), "1.234 items");
}

}  // namespace
}  // namespace kel
