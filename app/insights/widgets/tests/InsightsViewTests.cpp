// The Insights screen over a real open list with its model's jobs behind a
// gate: the working, failure and results states, the header's updating
// indicator, measure picker and "Customize…", the requests that follow the
// list and the sections, the cached model on a second visit, and grabs of
// the states in light and dark at the window's two sizes.
#include <gtest/gtest.h>

#include <QTest>

#include "app/insights/InsightsTexts.h"
#include "app/insights/tests/InsightsTestSupport.h"
#include "app/insights/widgets/InsightsView.h"
#include "app/insights/widgets/tests/InsightsGrabs.h"
#include "app/window/tests/support/WindowHarness.h"

namespace kel {
namespace {

using namespace kel::testing;
using Piece = InsightsJobGate::Piece;

// Drives a real InsightsView over a list of 40 files while the gate decides when, and whether, the
// model's jobs finish. Members are built in the order declared, and that order matters: the cache
// is initialised from `gate` and `pause`, so both come first, and the view comes after the cache
// it borrows.
class InsightsViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        f.make();
        list = &f.openList("Holiday", 40);
    }
    // Opens the gate first, so no job is still held when waitForDone() waits for the pool. The
    // events are processed last, so results already queued are delivered while the fixture's
    // members still exist.
    void TearDown() override {
        gate->release();
        view.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    // Views made here share the fixture's cache, so a second call can meet the model of the first.
    // The window's callback only counts, which lets a test check how often the settings were asked
    // for.
    InsightsView& show(QSize size = QSize(1240, 780)) {
        view = std::make_unique<InsightsView>(
            *f.model, *list, [this] { ++settingsOpened; }, &cache);
        view->resize(size);
        view->show();
        return *view;
    }
    // Both conditions are needed: the view stays in the results state while it recomputes, so the
    // state alone would be true with the old figures still showing.
    bool showsResults() {
        return pumpUntil([&] {
            return view->state() == InsightsView::State::results && !view->model()->isComputing();
        });
    }
    Preferences& preferences() { return f.model->preferences(); }

    WindowFixture f;
    // Owned by `f`; set in SetUp() and valid as long as the fixture is.
    ListViewModel* list = nullptr;
    // Shared with the services made from it. A test that puts a new gate here must also make a new
    // cache, since the fixture's cache keeps working through the first one.
    std::shared_ptr<InsightsJobGate> gate = std::make_shared<InsightsJobGate>();
    ManualPause pause;
    InsightsModelCache cache{gatedServices(gate, pause)};
    std::unique_ptr<InsightsView> view;
    int settingsOpened = 0;
};

TEST_F(InsightsViewTest, TheFirstVisitWorksTheNumbersOutThenShowsTheResults) {
    // Held before the view exists, so the first computation can't finish before the working state
    // is checked.
    gate->hold();
    InsightsView& v = show();
    ASSERT_TRUE(v.model());
    EXPECT_EQ(v.state(), InsightsView::State::working);
    auto* working = v.findChild<QLabel*>("workingText");
    ASSERT_TRUE(working);
    EXPECT_TRUE(working->isVisible());
    EXPECT_EQ(working->text(), InsightsTexts::kWorking);
    gate->release();
    ASSERT_TRUE(showsResults());
    EXPECT_TRUE(v.header()->isVisible());
    EXPECT_FALSE(v.updatingIndicator()->isVisible());
    // All of the 40 files that SetUp() put in the list.
    EXPECT_EQ(v.model()->stats()->totals.files, 40);
    // The results inset 16 from the edges.
    EXPECT_EQ(v.header()->geometry().left(), InsightsView::kInset);
    EXPECT_EQ(v.header()->geometry().top(), InsightsView::kInset);
}

TEST_F(InsightsViewTest, WhileRecomputingTheOldResultsStayAndTheHeaderSaysUpdating) {
    InsightsView& v = show();
    ASSERT_TRUE(showsResults());
    gate->hold();
    list->setSearchText("f1");
    // The first visit made call 1 and the search makes call 2. A held call is counted already, so
    // from here the recomputation is known to be under way and can't end until the release.
    ASSERT_TRUE(pumpUntil([&] { return gate->callCount(Piece::statistics) == 2; }));
    EXPECT_EQ(v.state(), InsightsView::State::results);
    EXPECT_TRUE(v.updatingIndicator()->isVisible());
    gate->release();
    ASSERT_TRUE(showsResults());
    EXPECT_FALSE(v.updatingIndicator()->isVisible());
    // Names holding "f1" are only part of the list, so a total still at 40 would mean the old
    // results were left standing.
    EXPECT_LT(v.model()->stats()->totals.files, 40);
}

TEST_F(InsightsViewTest, AFailedReadBeforeAnyResultsShowsThePlaceholder) {
    gate->failStatisticsAfter(3, "The library file couldn't be read: disk I/O error.");
    InsightsView& v = show();
    // Waits for the failure itself; showsResults() could not come true here, as no results ever
    // arrive.
    ASSERT_TRUE(pumpUntil([&] { return v.state() == InsightsView::State::failure; }));
    EXPECT_TRUE(v.failureText()->isVisible());
    // The job's own message is shown unchanged, under a title that is the same fixed text for a
    // failed read.
    EXPECT_EQ(v.failureText()->text(), "The library file couldn't be read: disk I/O error.");
    auto* title = v.findChild<QLabel*>("failureTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), InsightsTexts::kFailureTitle);
}

TEST_F(InsightsViewTest, TheRequestsFollowTheListAndTheSections) {
    InsightsView& v = show();
    ASSERT_TRUE(showsResults());
    // Sorting changes no figure: nothing is computed.
    list->setSort({QuerySort{ColumnID::size, false}});
    // Lets the list settle after the sort, so a computation set off by its refresh would show up
    // in the count below.
    pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); });
    EXPECT_EQ(gate->callCount(Piece::statistics), 1u);
    // A search does (once for the search, and again when the list's new
    // totals arrive).
    list->setSearchText("f2");
    // Waited for twice, around the list's own refresh: the first results can be in before the new
    // totals arrive and start the work again. Only after the second wait is the number of
    // computations steady enough to compare with later.
    ASSERT_TRUE(showsResults());
    ASSERT_TRUE(pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); }));
    ASSERT_TRUE(showsResults());
    const size_t computations = gate->callCount(Piece::statistics);
    // One computation for the first visit and at least one for the search; the exact number is
    // left open.
    EXPECT_GE(computations, 2u);
    EXPECT_EQ(gate->calls(Piece::statistics).back().view.nameSearch,
              ViewSpec::nameSearchFromText("f2"));
    EXPECT_EQ(v.model()->stats()->totals.files, 11);  // f2 and f20 to f29
    // So does a breakdown section shown.
    f.model->insightSections().addColumn(ColumnID::genre);
    ASSERT_TRUE(showsResults());
    // Compares breakdown calls with the earlier count of statistics calls, so it also checks that
    // each computation asked for breakdowns once, even with no section shown. With 3 computations
    // before, this expects 4.
    ASSERT_EQ(gate->callCount(Piece::breakdowns), computations + 1);
    EXPECT_EQ(gate->calls(Piece::breakdowns).back().columns,
              std::vector<ColumnID>{ColumnID::genre});
    EXPECT_TRUE(v.model()->columnBreakdowns().contains(ColumnID::genre));
}

TEST_F(InsightsViewTest, ByFilesIsKeptAndEmptiesTheSectionsOwnMeasures) {
    // Set before the view is made. The "kinds" section gets a measure of its own while the
    // screen's measure is still by size, so the two can be told apart below.
    preferences().set("InsightsSectionMeasures", PreferenceValue("kinds=count"));
    InsightsView& v = show();
    ASSERT_TRUE(showsResults());
    EXPECT_EQ(v.sectionMeasure("kinds"), InsightsMeasure::count);
    EXPECT_EQ(v.measurePicker()->toolTip(), InsightsTexts::kMeasureHelp);
    QToolButton* byFiles = v.measurePicker()->button(1);
    ASSERT_TRUE(byFiles);
    EXPECT_EQ(byFiles->text(), InsightsTexts::kByFiles);
    EXPECT_EQ(v.measurePicker()->button(0)->text(), InsightsTexts::kBySize);
    EXPECT_EQ(v.measurePicker()->selectedIndex(), 0);
    QTest::mouseClick(byFiles, Qt::LeftButton);
    EXPECT_EQ(preferences().string("InsightsMeasure"), "count");
    // Choosing a measure for the whole screen removes the sections' own choices, so none of them
    // can go on differing from the picker.
    EXPECT_FALSE(preferences().contains("InsightsSectionMeasures"));
    EXPECT_EQ(v.measure(), InsightsMeasure::count);
    // This section never had a measure of its own, so it shows that sections follow the screen's.
    EXPECT_EQ(v.sectionMeasure("extensions"), InsightsMeasure::count);
    EXPECT_EQ(v.measurePicker()->selectedIndex(), 1);
}

TEST_F(InsightsViewTest, CustomizeOpensTheSettingsOnTheInsightsTab) {
    // Starts on another tab, so "insights" below can only come from the click.
    preferences().set("SettingsTab", PreferenceValue("general"));
    InsightsView& v = show();
    ASSERT_TRUE(showsResults());
    EXPECT_EQ(v.customizeButton()->text(), InsightsTexts::kCustomize);
    EXPECT_EQ(v.customizeButton()->toolTip(), InsightsTexts::kCustomizeHelp);
    QTest::mouseClick(v.customizeButton(), Qt::LeftButton);
    EXPECT_EQ(preferences().string("SettingsTab"), "insights");
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(InsightsViewTest, ASecondVisitShowsTheKeptResultsAtOnce) {
    show();
    ASSERT_TRUE(showsResults());
    // Only the address is kept. The cache holds the model once the view is gone, which is what the
    // comparison below relies on.
    InsightsModel* first = view->model();
    view.reset();
    // Held so that a recomputation could not finish unnoticed: it would leave the model computing,
    // or raise the call count above 1.
    gate->hold();
    InsightsView& again = show();
    EXPECT_EQ(again.model(), first);
    EXPECT_EQ(again.state(), InsightsView::State::results);
    EXPECT_FALSE(again.model()->isComputing());
    EXPECT_EQ(gate->callCount(Piece::statistics), 1u);
}

TEST_F(InsightsViewTest, TheFactoryMakesTheScreenForTheOpenList) {
    LayoutInputs in;
    // With neither an application model nor a list in the inputs there is nothing to show, and the
    // factory returns null instead of a widget.
    EXPECT_EQ(InsightsView::factory({})(in, nullptr), nullptr);
    in.app = f.model.get();
    in.list = list;
    // Made without a parent, so the test has to own it.
    std::unique_ptr<QWidget> made(InsightsView::factory({})(in, nullptr));
    auto* screen = qobject_cast<InsightsView*>(made.get());
    ASSERT_TRUE(screen);
    EXPECT_EQ(&screen->list(), list);
}

TEST_F(InsightsViewTest, GrabsOfTheStates) {
    // Two themes by two sizes give four rounds of four grabs, 16 images in all. The suffix, such
    // as "-dark-1240x780", keeps one round from overwriting another.
    for (bool dark : {false, true}) {
        InsightsTheme theme(dark);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            const std::string suffix = std::string(dark ? "-dark-" : "-light-") +
                                       std::to_string(size.width()) + "x" +
                                       std::to_string(size.height());
            // Working: a new model, its computation held.
            gate = std::make_shared<InsightsJobGate>();
            // Each round needs a cache of its own, as a kept model would show its results at once
            // and never the working state. The new gate goes into the fixture's member so that
            // TearDown() releases the one in use.
            InsightsModelCache working(gatedServices(gate, pause));
            gate->hold();
            view = std::make_unique<InsightsView>(
                *f.model, *list, [] {}, &working);
            view->resize(size);
            view->show();
            // The grab needs a window that is really on screen, so its exposure is awaited first.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
            EXPECT_TRUE(saveInsightsGrab(*view, "insights-working" + suffix));
            gate->release();
            ASSERT_TRUE(showsResults());
            // The header, updating.
            gate->hold();
            list->setSearchText(dark ? "f1" : "f2");
            ASSERT_TRUE(pumpUntil([&] { return view->updatingIndicator()->isVisible(); }));
            EXPECT_TRUE(saveInsightsGrab(*view, "insights-header-updating" + suffix));
            gate->release();
            ASSERT_TRUE(showsResults());
            EXPECT_TRUE(saveInsightsGrab(*view, "insights-header" + suffix));
            list->setSearchText("");
            // The view goes before the local cache it uses, and the pool is drained before the
            // gate is replaced.
            view.reset();
            ListViewModel::backgroundPool().waitForDone();

            // The failure placeholder.
            gate = std::make_shared<InsightsJobGate>();
            // Again a fresh cache: the placeholder appears only when a read fails before there are
            // any results, and the `working` cache already has a model with results.
            InsightsModelCache failing(gatedServices(gate, pause));
            gate->failStatisticsAfter(
                3, "The library file couldn't be read: database disk image is malformed.");
            view = std::make_unique<InsightsView>(
                *f.model, *list, [] {}, &failing);
            view->resize(size);
            view->show();
            ASSERT_TRUE(pumpUntil([&] { return view->state() == InsightsView::State::failure; }));
            EXPECT_TRUE(saveInsightsGrab(*view, "insights-failure" + suffix));
            view.reset();
            ListViewModel::backgroundPool().waitForDone();
        }
    }
}

}  // namespace
}  // namespace kel
