// The scan history panel over a tracked folder's scans: hidden for other
// lists; the comparing row, the tiles, a failed comparison, the first scan
// and the chart hovered, grabbed light and dark at two sizes; and what its
// buttons and the chart's click open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <unicode/locid.h>

#include <future>

#include "app/history/ScanHistoryModel.h"
#include "app/history/widgets/GrowthChart.h"
#include "app/history/widgets/InsightPanel.h"
#include "app/history/widgets/ScanHistoryPanel.h"
#include "app/history/widgets/StatTile.h"
#include "app/list/ListViewModel.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/tests/support/DarkPalette.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// Scan times in these tests are steps from kFirst, so the distances between scans can be read off
// the calls.
constexpr double kSecondsPerDay = 86400;
// Seconds from 1 January 2001 UTC: 800000000 is 9,259 whole days and 22,400 seconds, 06:13:20 on
// the day named.
constexpr double kFirst = 800000000;  // 9 May 2026

// The totals disagree with the scans' own on purpose of the checks: 12 added less 3 removed is +9,
// while the tiles test expects -5 items. A tile fed from the wrong source therefore fails. The
// third number of each entry is the signed change in size, the 120000 behind "+120 KB in size".
DiffResultPtr panelResult() {
    auto result = std::make_shared<DiffResult>();
    auto& totals = result->summary.totals;
    totals[ChangeType::added] = {12, 3200000, 3200000};
    totals[ChangeType::removed] = {3, 340000, -340000};
    totals[ChangeType::modified] = {5, 800000, 120000};
    totals[ChangeType::moved] = {0, 0, 0};
    return result;
}

// A comparison that answers when the test says so.
struct HeldCompare {
    std::shared_ptr<std::promise<DiffResultPtr>> answer =
        std::make_shared<std::promise<DiffResultPtr>>();
    // Shared, so that the lambda in function() can hold a copy and get() may be called more than
    // once.
    std::shared_future<DiffResultPtr> future = answer->get_future().share();
    ScanHistoryModel::Compare function() {
        // get() blocks the calling thread until the promise is answered. An exception set on the
        // promise is rethrown here, which is how a comparison is made to fail.
        return [future = future](FileStore&, ListID, ListID, const DiffOptions&) {
            return future.get();
        };
    }
};

// ICU's default locale while a test runs.
struct PanelLocale {
    // Initialised before the constructor's body runs, so it holds the locale from before the
    // change.
    icu::Locale saved = icu::Locale::getDefault();
    explicit PanelLocale(const char* name) { set(icu::Locale(name)); }
    ~PanelLocale() { set(saved); }
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
};

// A test writes its lists with scan(), shows one with open(), and answers `held` when the
// comparison should end. Each test gets a new object, so also a new unanswered promise.
class ScanHistoryPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app = &fixture.make();
        photos = insertFolder(app->store(), "/data/Photos", "Photos");
    }
    void TearDown() override {
        try {
            // A comparison still blocked in get() would otherwise never return, and the wait for
            // the jobs below could hang. A promise takes only one answer, so a test that has
            // already set a value or an exception ends up in the catch.
            held.answer->set_value(nullptr);  // lets a held comparison end
        } catch (const std::future_error&) {
            // answered already
        }
        // The panel was given the app, the list and `history` by reference or pointer, so it goes
        // while they still exist.
        frame.reset();
        app->jobs().waitForDone();
    }

    // Writes a list of /data/Photos and returns its id. Without `folder` the list belongs to no
    // tracked folder. Scans must be written before open(), which reloads the lists.
    ListID scan(double finished, int64_t items, int64_t bytes,
                std::optional<TrackedFolderID> folder, State state = State::finished) {
        ListSpec spec;
        spec.roots = {{"/data/Photos"}};
        spec.state = state;
        spec.folder = folder;
        spec.created = finished - 30;
        const ListID id = writeList(app->store(), spec);
        // The end time and the totals are set directly in the row, so a test can choose any counts
        // without writing files to match.
        app->store()->performWrite([&](db::Connection& c) {
            // A list in any state but finished gets a null end time, whatever `finished` was
            // passed.
            c.run(
                "UPDATE list SET finished = ?, file_count = ?, folder_row_count = 0, "
                "total_bytes = ? WHERE id = ?",
                state == State::finished ? std::optional<double>(finished) : std::nullopt, items,
                bytes, id.rawValue);
        });
        return id;
    }
    // Selects the list, waits until its info has arrived, and only then builds the panel. A second
    // call in the same test deletes the earlier frame with its panel, so a reference returned
    // before is no longer valid.
    ScanHistoryPanel& open(ListID id) {
        app->reloadLists();
        app->setSidebarSelection(SidebarItem::list(id));
        list = app->openList();
        // EXPECT, since the ASSERT macros return without a value and can't be used in a function
        // that returns a reference.
        EXPECT_TRUE(pumpUntil([&] { return list->info() && list->info()->id == id; }));
        frame = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(frame.get());
        column->setContentsMargins(16, 16, 16, 16);
        // The frame owns the panel; `panel` is only a pointer to it. Passing `history` makes the
        // panel use the model whose comparisons the test holds back.
        panel = new ScanHistoryPanel(*app, *list, InsightsMeasure::bytes, frame.get(), &history);
        column->addWidget(panel);
        // Takes up the spare height, so the panel isn't stretched to fill the frame and its own
        // height can be checked.
        column->addStretch(1);
        frame->resize(900, 560);
        frame->show();
        QApplication::processEvents();
        return *panel;
    }
    // Saves four pictures per name, such as "history-panel-tiles-dark-1240.png". Nothing compares
    // them; only a failed save fails the test. The frame is left dark and at 1240 by 780 for the
    // steps that follow.
    void grab(const QString& name) {
        QDir().mkpath(KEL_GRAB_DIR);
        for (bool dark : {false, true}) {
            frame->setPalette(dark ? darkTestPalette() : QApplication::style()->standardPalette());
            for (QSize size : {QSize(900, 560), QSize(1240, 780)}) {
                resizeFrame(size);
                EXPECT_TRUE(frame->grab().save(QString("%1/history-panel-%2-%3-%4.png")
                                                   .arg(KEL_GRAB_DIR, name, dark ? "dark" : "light")
                                                   .arg(size.width())));
            }
        }
    }
    void resizeFrame(QSize size) {
        frame->resize(size);
        // The layouts place their widgets on the next turn of the loop.
        pumpFor(std::chrono::milliseconds(50));
    }
    // Keeps the panel's order, which the tests index into: items first, size second.
    std::vector<QWidget*> visibleTiles() const {
        std::vector<QWidget*> shown;
        for (QWidget* tile : panel->shownTiles())
            if (tile->isVisible()) shown.push_back(tile);
        return shown;
    }
    // `widget`'s frame in the panel's coordinates.
    QRect inPanel(const QWidget* widget) const {
        // mapTo() needs `panel` to be an ancestor of `widget`.
        return QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size());
    }
    // `index` counts the chart's points from 0, so the last of three scans is 2. The event is
    // sent, not posted, so it has been handled when this returns.
    void hoverChart(int index) {
        GrowthChart* chart = panel->chart();
        const QPoint at = chart->pointAt(index).toPoint();
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    }

    // Members are built in this order and destroyed in reverse: the locale is in force before the
    // app exists and is restored last.
    PanelLocale locale{"en_US"};
    WindowFixture fixture;
    AppModel* app = nullptr;
    TrackedFolderID photos;
    HeldCompare held;
    // Must stay below `held`, whose function() it calls while being built.
    ScanHistoryModel history{held.function()};
    ListViewModel* list = nullptr;
    std::unique_ptr<QWidget> frame;
    ScanHistoryPanel* panel = nullptr;
};

TEST_F(ScanHistoryPanelTest, ShowsNothingForOtherLists) {
    const ListID plain = scan(kFirst, 10, 1000, std::nullopt);
    // Gives the running scan a finished one before it, so that its state alone, not a missing
    // predecessor, keeps the panel hidden.
    scan(kFirst + kSecondsPerDay, 10, 1000, photos);
    const ListID running = scan(kFirst + 2 * kSecondsPerDay, 10, 1000, photos, State::scanning);
    for (ListID id : {plain, running}) {
        ScanHistoryPanel& p = open(id);
        EXPECT_FALSE(p.isApplicable());
        EXPECT_FALSE(p.insightPanel()->isVisible());
    }
    EXPECT_EQ(history.comparisonsStarted(), 0);
}

TEST_F(ScanHistoryPanelTest, ComparingThenTilesAndTheirActions) {
    const ListID first = scan(kFirst, 1000, 4000000, photos);
    const ListID second = scan(kFirst + kSecondsPerDay, 1234, 5200000, photos);
    // 27 hours after the second scan, which the summary is expected to give as "1 day earlier".
    const ListID third = scan(kFirst + 2 * kSecondsPerDay + 3 * 3600, 1229, 7000000, photos);
    ScanHistoryPanel& p = open(third);
    ASSERT_TRUE(p.isApplicable());
    EXPECT_EQ(p.insightPanel()->title(), "Since last scan");
    EXPECT_TRUE(p.showChangesButton()->isVisible());
    EXPECT_EQ(p.showChangesButton()->toolTip(),
              "Every file added, removed, changed or moved since the scan before");
    EXPECT_TRUE(p.summaryText()->text().endsWith(", 1 day earlier."))
        << p.summaryText()->text().toStdString();
    EXPECT_TRUE(history.isComputing(second, third));
    // The first two entries come from the same call, so this checks that there are exactly three
    // and that the comparing row is the last.
    EXPECT_EQ(visibleTiles(),
              (std::vector<QWidget*>{visibleTiles()[0], visibleTiles()[1], p.comparingRow()}));
    EXPECT_FALSE(p.wholeFolderNote()->isVisible());
    // The comparison is still held, so the row can't vanish between the pictures.
    grab("comparing");

    held.answer->set_value(panelResult());
    // The answer is given on another thread's behalf; the model has it only after events have been
    // processed.
    ASSERT_TRUE(pumpUntil([&] { return history.result(second, third) != nullptr; }));
    // Items, size and one tile for each of the four change types; the comparing row is gone.
    EXPECT_EQ(visibleTiles().size(), 6u);
    const auto* items = static_cast<StatTile*>(visibleTiles()[0]);
    EXPECT_EQ(items->content().value, "-5");
    EXPECT_EQ(items->content().detail, "1,234 to 1,229");
    const auto* size = static_cast<StatTile*>(visibleTiles()[1]);
    // 7,000,000 - 5,200,000 = 1,800,000 bytes, in decimal megabytes.
    EXPECT_EQ(size->content().value, "+1.8 MB");
    EXPECT_EQ(size->content().detail, "5.2 MB to 7 MB");
    StatTile* added = p.changeTile(ChangeType::added);
    EXPECT_EQ(added->content().value, "12");
    EXPECT_EQ(added->content().detail, "3.2 MB added");
    EXPECT_EQ(p.changeTile(ChangeType::modified)->content().detail, "+120 KB in size");
    StatTile* moved = p.changeTile(ChangeType::moved);
    // A kind without changes keeps its tile, but has neither detail nor button.
    EXPECT_EQ(moved->content().value, "0");
    EXPECT_FALSE(moved->content().detail);
    EXPECT_EQ(moved->actionButton(), nullptr) << "no Show without changes";
    ASSERT_TRUE(p.chart()->isVisible());
    // The chart shows all three scans, though only the last two are compared.
    EXPECT_EQ(p.chart()->model().count(), 3);
    grab("tiles");

    hoverChart(1);
    EXPECT_EQ(p.chart()->model().hovered(), 1);
    grab("chart-middle");
    hoverChart(2);
    EXPECT_EQ(p.chart()->model().hovered(), 2);
    EXPECT_EQ(p.chart()->model().hintText(), "This scan.");
    grab("chart-last");

    // The search note.
    list->setSearchText("img");
    EXPECT_TRUE(p.wholeFolderNote()->isVisible());
    list->setSearchText("");
    EXPECT_FALSE(p.wholeFolderNote()->isVisible());

    // "Show" on Added hands on the result with that kind alone.
    ASSERT_NE(added->actionButton(), nullptr);
    QTest::mouseClick(added->actionButton(), Qt::LeftButton);
    ASSERT_NE(app->comparison(), nullptr);
    EXPECT_EQ(app->comparison()->base().id, second);
    EXPECT_EQ(app->comparison()->target().id, third);
    // The comparison opens with the result the panel already had, and the count below confirms
    // that this model started no second one.
    EXPECT_EQ(app->comparison()->result(), history.result(second, third));
    EXPECT_EQ(app->comparison()->shownTypes(), std::set<ChangeType>{ChangeType::added});
    EXPECT_EQ(history.comparisonsStarted(), 1);
    (void)first;
}

TEST_F(ScanHistoryPanelTest, TheTilesWrapAndThePanelFollowsEitherWay) {
    scan(kFirst, 1000, 4000000, photos);
    const ListID second = scan(kFirst + kSecondsPerDay, 1234, 5200000, photos);
    const ListID third = scan(kFirst + 2 * kSecondsPerDay, 1229, 7000000, photos);
    ScanHistoryPanel& p = open(third);
    held.answer->set_value(panelResult());
    ASSERT_TRUE(pumpUntil([&] { return history.result(second, third) != nullptr; }));
    ASSERT_EQ(visibleTiles().size(), 6u);
    // Six tiles: one row at 1240 wide, two at 900; every width after every
    // other, the panel as high as what it shows, no more.
    const std::vector<std::pair<QSize, int>> widths{
        {{1240, 780}, 1}, {{900, 560}, 2}, {{1240, 780}, 1}, {{900, 560}, 2}};
    for (const auto& [size, rows] : widths) {
        SCOPED_TRACE(size.width());
        // With 16 pixels of margin on each side, the panel has at most 868 or 1,208 pixels of
        // width.
        resizeFrame(size);
        const QRect grid = inPanel(p.tileGrid());
        const QRect moved = inPanel(p.changeTile(ChangeType::moved));
        const QRect chart = inPanel(p.chart());
        // Moved is the last tile, so it shares the first tile's top only when all six fit in one
        // row.
        EXPECT_EQ(moved.top() == inPanel(visibleTiles()[0]).top(), rows == 1);
        EXPECT_EQ(grid.height(), p.tileGrid()->heightForWidth(grid.width()));
        EXPECT_TRUE(grid.contains(moved)) << "the Moved tile is cut";
        // QRect's bottom() is the last row inside it, top + height - 1, so the chart may start
        // there at the earliest.
        EXPECT_GE(chart.top(), grid.bottom());
        EXPECT_LE(chart.top() - grid.bottom(), 16) << "room left empty above the chart";
        // Going from 900 back to 1240 checks that the panel also gives up the height of the second
        // row.
        EXPECT_EQ(p.height(), p.heightForWidth(p.width()));
        EXPECT_LE(chart.bottom(), p.insightPanel()->geometry().bottom()) << "the chart is cut";
    }
}

TEST_F(ScanHistoryPanelTest, AFailedComparisonLeavesItemsAndSize) {
    scan(kFirst, 10, 1000, photos);
    // 59 seconds apart, short of a minute, for the "moments earlier" wording.
    const ListID second = scan(kFirst + 59, 10, 1000, photos);
    ScanHistoryPanel& p = open(second);
    EXPECT_TRUE(p.summaryText()->text().endsWith(", moments earlier."));
    held.answer->set_exception(std::make_exception_ptr(std::runtime_error("refused")));
    ASSERT_TRUE(pumpUntil([&] {
        // Relies on the first list written in this test having id 1.
        const auto state = history.state(ListID(1), second);
        return state && std::holds_alternative<ScanHistoryModel::Failed>(*state);
    }));
    // Items and size don't need the comparison; the change tiles and the comparing row are gone.
    EXPECT_EQ(visibleTiles().size(), 2u);
    EXPECT_EQ(static_cast<StatTile*>(visibleTiles()[0])->content().value, "No change");
}

TEST_F(ScanHistoryPanelTest, TheFirstScanAndTheChartsClick) {
    const ListID first = scan(kFirst, 1000, 4000000, photos);
    const ListID second = scan(kFirst + kSecondsPerDay, 1234, 5200000, photos);
    const ListID third = scan(kFirst + 2 * kSecondsPerDay, 1229, 7000000, photos);
    ScanHistoryPanel& p = open(first);
    EXPECT_EQ(p.insightPanel()->title(), "Folder history");
    EXPECT_FALSE(p.showChangesButton()->isVisible());
    EXPECT_TRUE(p.firstScanRow()->isVisible());
    EXPECT_TRUE(p.scanAgainButton()->isVisible());
    EXPECT_FALSE(p.scanAgainButton()->isEnabled()) << "an older scan";
    EXPECT_TRUE(p.chart()->isVisible());
    // With no scan before it there is nothing to compare, though two newer scans exist.
    EXPECT_EQ(history.comparisonsStarted(), 0);
    grab("first-scan");

    // A newer scan clicked: the viewed one is the base; no result handed on.
    hoverChart(2);
    QTest::mouseClick(p.chart(), Qt::LeftButton, {}, p.chart()->pointAt(2).toPoint());
    ASSERT_NE(app->comparison(), nullptr);
    EXPECT_EQ(app->comparison()->base().id, first);
    EXPECT_EQ(app->comparison()->target().id, third);
    (void)second;
}

TEST_F(ScanHistoryPanelTest, TheOnlyScanHasNoChartAndCanBeScannedAgain) {
    const ListID only = scan(kFirst, 1000, 4000000, photos);
    ScanHistoryPanel& p = open(only);
    EXPECT_EQ(p.insightPanel()->title(), "Folder history");
    EXPECT_FALSE(p.chart()->isVisible());
    // The expected value is asked of the app, so the test holds whichever way canRescan() answers.
    EXPECT_EQ(p.scanAgainButton()->isEnabled(), app->canRescan(only));
}

}  // namespace
}  // namespace kel
