// The Insights screen's contents as drawn: the column chart's pointer and
// keyboard mapping, dimming, readouts and axis labels; the tiles, cards,
// last-used panel and measure menu made for an open list with their
// actions; the settings pane's list, menu, buttons and keyboard; and grabs
// of each in light and dark at the window's two sizes.
#include <gtest/gtest.h>

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/history/widgets/InsightPanel.h"
#include "app/history/widgets/StatTile.h"
#include "app/insights/InsightsContentTexts.h"
#include "app/insights/tests/InsightsTestSupport.h"
#include "app/insights/widgets/BreakdownBars.h"
#include "app/insights/widgets/ColumnChart.h"
#include "app/insights/widgets/InsightCard.h"
#include "app/insights/widgets/InsightsContents.h"
#include "app/insights/widgets/InsightsSettingsView.h"
#include "app/insights/widgets/InsightsView.h"
#include "app/insights/widgets/tests/InsightsGrabs.h"
#include "app/values/ValueFormatter.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/AdaptiveGridLayout.h"
#include "app/window/widgets/IconSegmentedPicker.h"

namespace kel {
namespace {

using namespace kel::testing;
using Bucket = FolderStats::Bucket;

// Checks the screen's contents at three depths. The column chart is driven alone with synthetic
// pointer and key events; the tiles, cards and panels are built by InsightsContents for a real
// open list, and their actions are judged by what they change in the list or the window's model;
// the settings pane is judged by the section store it edits. Sample statistics, cards and rows are
// fixed, and several expectations rely on their positions and ids, so a change to a sample has to
// be followed into the tests that index it. The grabs reuse the same samples.
const std::vector<Bucket> kYears = {{"2016", 120, 40'000'000},     {"2018", 1, 2'000'000},
                                    {"2019", 1500, 900'000'000},   {"2020", 820, 3'100'000'000},
                                    {"2021", 2300, 1'200'000'000}, {"2023", 640, 80'000'000}};

// For example "-dark-900x560"; the leading dash lets it be appended straight to a grab's base
// name.
std::string suffixOf(bool dark, QSize size) {
    return std::string(dark ? "-dark-" : "-light-") + std::to_string(size.width()) + "x" +
           std::to_string(size.height());
}

// Delivers the move straight to the widget and returns once it is handled. No window has to be
// exposed and the real cursor plays no part, so it also works on a chart that was never shown, and
// the position keeps its fraction.
void moveTo(QWidget& widget, QPointF point) {
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

TEST(ColumnChart, ThePointerPicksTheBandThatHoldsIt) {
    std::vector<std::string> selected;
    // The callback collects the selected keys, so the test can tell both which column was chosen
    // and how often.
    ColumnChart chart(kYears, InsightsMeasure::count, std::nullopt,
                      [&](const std::string& key) { selected.push_back(key); });
    chart.resize(600, chart.sizeHint().height());
    EXPECT_GE(chart.sizeHint().height(), ColumnChart::kChartHeight + ColumnChart::kLineGap);
    EXPECT_EQ(chart.accessibleName(), "Files by year");

    const QRectF plot = chart.plotRect();
    for (size_t i = 0; i < kYears.size(); ++i) {
        // The probes stay half a pixel inside both edges, because an edge is shared by two
        // neighbouring bands and could rightly belong to either.
        const QRectF band = chart.bandRect(i);
        // Anywhere in the band, not only over the column.
        for (double x : {band.left() + 0.5, band.center().x(), band.right() - 0.5})
            EXPECT_EQ(chart.bucketAtX(x), i) << i << " " << x;
    }
    // Outside the plot the answer is no column at all, and not the nearest one.
    EXPECT_EQ(chart.bucketAtX(plot.left() - 1), std::nullopt);
    EXPECT_EQ(chart.bucketAtX(plot.right() + 1), std::nullopt);

    // A click with nothing pointed at does nothing.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(2, 20));
    // A click acts on the pointed column; none has been pointed at yet, and the position, 2 pixels
    // from the left edge, lies outside the plot.
    EXPECT_TRUE(selected.empty());

    moveTo(chart, QPointF(chart.bandRect(2).center().x(), 60));
    EXPECT_EQ(chart.hovered(), "2019");
    // Sizes are in decimal units, so 900'000'000 bytes read 900 MB; the hint to click is part of
    // the same line.
    EXPECT_EQ(chart.lineText(), "2019: 1,500 files, 900 MB. Click to show them.");
    EXPECT_EQ(chart.opacity(2), 1.0);
    // Pointing at one column dims the others, while the pointed one keeps its full opacity.
    EXPECT_EQ(chart.opacity(0), ColumnChart::kDimmedOpacity);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.bandRect(2).center().toPoint());
    EXPECT_EQ(selected, (std::vector<std::string>{"2019"}));
    // One file reads "file".
    moveTo(chart, QPointF(chart.bandRect(1).center().x(), 60));
    // Only the noun follows the count; the ending "show them" is the same for a single file.
    EXPECT_EQ(chart.lineText(), "2018: 1 file, 2 MB. Click to show them.");

    // Over the axis: no column, every column at full opacity, the hint.
    moveTo(chart, QPointF(2, 60));
    EXPECT_EQ(chart.hovered(), std::nullopt);
    EXPECT_EQ(chart.opacity(0), 1.0);
    EXPECT_EQ(chart.lineText(), InsightsContentTexts::kPointingHint);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(2, 60));
    // Still the one selection from before: moving onto the axis cleared the pointed column, so
    // this click had nothing to select.
    EXPECT_EQ(selected.size(), 1u);

    // The keyboard moves the pointed column and Return selects it.
    QTest::keyClick(&chart, Qt::Key_Right);
    // With nothing pointed at, Right starts at the first column.
    EXPECT_EQ(chart.hovered(), "2016");
    QTest::keyClick(&chart, Qt::Key_Right);
    QTest::keyClick(&chart, Qt::Key_Right);
    QTest::keyClick(&chart, Qt::Key_Left);
    // From 2016 the two steps right go by 2018 to 2019, and the step left comes back to 2018.
    // There is no stop at 2017, which has no bucket.
    EXPECT_EQ(chart.hovered(), "2018");
    QTest::keyClick(&chart, Qt::Key_Return);
    EXPECT_EQ(selected.back(), "2018");
    // Sent by hand because the chart is not on screen. Leaving clears the column even though the
    // keyboard was what chose it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.hovered(), std::nullopt);
}

TEST(ColumnChart, AxisValuesAndLabelsFollowTheMeasure) {
    // The largest value to be drawn, and the end of the axis and the distance between its marks
    // expected for it.
    struct Case {
        double largest;
        double top, step;
    };
    // The end is the first multiple of the step that reaches the largest value: 7 with a step of 2
    // ends at 8, 2300 with a step of 1000 at 3000, and 1500 with a step of 500 exactly at 1500.
    // Zero is the exception and still gets an axis from 0 to 1, so there is a height to divide by.
    const std::vector<Case> cases = {{0, 1, 1},          {1, 1, 1},        {3, 3, 1},
                                     {7, 8, 2},          {10, 10, 5},      {999, 1000, 500},
                                     {2300, 3000, 1000}, {1500, 1500, 500}};
    for (const Case& c : cases) {
        const auto [top, step] = ColumnChart::niceAxis(c.largest);
        EXPECT_EQ(top, c.top) << c.largest;
        EXPECT_EQ(step, c.step) << c.largest;
    }
    ColumnChart counts(kYears, InsightsMeasure::count, std::nullopt, {});
    // The largest count is 2300, the case from the table above, so the marks go from 0 to 3000 in
    // thousands.
    EXPECT_EQ(counts.axisValues(), (std::vector<double>{0, 1000, 2000, 3000}));
    EXPECT_EQ(counts.axisLabel(1500), "1.5K");
    ColumnChart sizes(kYears, InsightsMeasure::bytes, "2 files have no modification date.", {});
    // The largest size is 3.1 GB, so the axis has to end at the next whole step, 4 GB.
    EXPECT_EQ(sizes.axisValues().back(), 4'000'000'000.0);
    EXPECT_EQ(sizes.axisLabel(1'000'000'000), "1 GB");
    // A caption takes the place of the pointing hint while no column is pointed at.
    EXPECT_EQ(sizes.lineText(), "2 files have no modification date.");
    // Keys are categories: as many bands as buckets, no gap for 2017 or 2022.
    sizes.resize(600, sizes.sizeHint().height());
    // Index 5 is the last of the six buckets. The tolerance allows for rounding when the plot's
    // width is divided by six.
    EXPECT_NEAR(sizes.bandRect(5).right(), sizes.plotRect().right(), 1e-6);
    // Taller columns for larger values.
    EXPECT_GT(sizes.columnRect(3).height(), sizes.columnRect(2).height());
    // Without buckets there is no band width to divide by, so the lookup has to answer for any
    // position that there is no column.
    ColumnChart empty({}, InsightsMeasure::count, std::nullopt, {});
    EXPECT_EQ(empty.lineText(), InsightsContentTexts::kPointingHint);
    EXPECT_EQ(empty.bucketAtX(100), std::nullopt);
}

// The Insights view for an open list, not shown (its model idle).
class InsightContentsTest : public ::testing::Test {
  protected:
    // Opens a list of 40 files and builds the view on it. The view holds on to that list and to
    // the cache, so it has to go before either of them.
    void SetUp() override {
        f.make();
        list = &f.openList("Holiday", 40);
        view = std::make_unique<InsightsView>(
            *f.model, *list, [] {}, &cache);
    }
    // The order matters: the view goes first, then the background pool is drained, and the events
    // its work may have posted are delivered last, while the window and the cache still exist.
    void TearDown() override {
        view.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }

    // The values the tile tests look for: row 7 named f7 as the largest file, and an oldest date
    // at the reference point, which is shown as Jan 1, 2001.
    static FolderStats sampleStats() {
        FolderStats stats;
        stats.totals = {2840, 112, 5'400'000'000, 3, {}};
        stats.largestFiles = {{7, "/data/Holiday/f7", 1'900'000'000, std::nullopt}};
        stats.oldestFile =
            FolderStats::FileEntry{3, "/data/Holiday/f3", 10, TimePoint::fromReferenceSeconds(0)};
        stats.ageFromLastOpened = 2000;
        return stats;
    }
    // The tests pick cards by position: the duplicates card is at 0 and the large-files card at 3,
    // so the order of `kinds` has to stay as it is.
    static std::vector<Insight> sampleCards() {
        // The size has to match the number of entries in `kinds`, as the loop runs over the cards
        // and reads the kind at the same index.
        std::vector<Insight> cards(5);
        const std::vector<std::pair<Insight::ID, std::string>> kinds = {
            {Insight::ID::duplicates, "Duplicates could free 1.2 GB"},
            {Insight::ID::notOpenedInYears, "Not opened in 3 years"},
            {Insight::ID::photosWithoutLocation, "Photos without location"},
            {Insight::ID::largeFiles, "Large files"},
            {Insight::ID::emptyFiles, "Empty files"}};
        for (size_t i = 0; i < cards.size(); ++i) {
            cards[i].id = kinds[i].first;
            cards[i].title = kinds[i].second;
            cards[i].detail = "340 files, 1.2 GB, that you may want to look at again.";
            cards[i].count = 340;
            cards[i].reclaimableBytes = 1'200'000'000;
        }
        // Only the large-files card gets a query, files over 100,000,000 bytes with a sort on the
        // size column, because its button is the one whose effect on the list is compared.
        cards[3].query.filter = QueryFilter::predicate(ColumnID::size, QueryOperator::gt,
                                                       QueryValue::integer(100'000'000));
        cards[3].query.sort = {{ColumnID::size, false}};
        return cards;
    }
    // Rows in order of age, not of size. The largest, "1-2y" with 500 files, is fourth, so a test
    // can tell whether the given order was kept.
    std::vector<BreakdownRow> ageRows() {
        std::vector<BreakdownRow> rows;
        const std::vector<std::pair<std::string, int64_t>> ages = {
            {"0-1m", 120}, {"1-6m", 300}, {"6-12m", 80}, {"1-2y", 500}, {"5y+", 40}};
        // The key serves as both id and label, and the bytes are a million per file, so 120 files
        // make 120 MB and both measures rank the rows alike.
        for (const auto& [key, count] : ages)
            rows.push_back({key, key, count, count * 1'000'000, std::nullopt, [] {}});
        return rows;
    }

    // A column of the contents in the order the section layout puts them,
    // `size` large, for grabs.
    std::unique_ptr<QWidget> contentsHost(QSize size, bool hovered) {
        auto scroll = std::make_unique<QScrollArea>();
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->resize(size);
        auto* host = new QWidget;
        host->setAutoFillBackground(true);
        host->setBackgroundRole(QPalette::Base);
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(18);
        auto* tiles = new QWidget(host);
        auto* grid = new AdaptiveGridLayout(170, 12, tiles);
        // Kept in a local for the whole function, because the tiles are built through a pointer to
        // its first card.
        std::vector<Insight> cards = sampleCards();
        for (StatTile::Content& tile : InsightsContents::statTiles(*view, sampleStats(), &cards[0]))
            grid->addWidget(new StatTile(std::move(tile), tiles));
        column->addWidget(tiles);
        // The 1200 falls between the two widths of the grabs: at 1240 the two panels stand side by
        // side, at 900 one above the other.
        auto* row = new QBoxLayout(size.width() >= 1200 ? QBoxLayout::LeftToRight
                                                        : QBoxLayout::TopToBottom);
        row->setSpacing(18);
        // "unknown" is no year: its 3 files go into the caption below the chart and do not become
        // a column.
        QWidget* chart = InsightsContents::yearChart(
            *view, {kYears[0], kYears[1], kYears[2], kYears[3], kYears[4], {"unknown", 3, 0}},
            host);
        // The cast holds because real years were passed; without buckets yearChart() returns a
        // label instead. Index 2 is 2019.
        if (hovered)
            moveTo(*chart, QPointF(static_cast<ColumnChart*>(chart)->bandRect(2).center().x(), 80));
        // The stretch of 3 here and 2 for the next panel share spare width three to two when they
        // are side by side.
        row->addWidget(new InsightPanel("Files by year", nullptr, chart, host), 3);
        row->addWidget(
            new InsightPanel(
                "Last used", nullptr,
                InsightsContents::lastUsedContent(*view, ageRows(), sampleStats(), host), host),
            2);
        column->addLayout(row);
        column->addWidget(InsightsContents::suggestions(*view, cards, host));
        column->addStretch(1);
        // The scroll area takes ownership of the host, so the returned pointer is the sole owner
        // of the whole tree.
        scroll->setWidget(host);
        return scroll;
    }

    WindowFixture f;
    // Not owned. It is set again when a test moves the selection away from the list and back.
    ListViewModel* list = nullptr;
    // Gate and pause are declared before the cache because its initialiser uses both; members are
    // built in this order and destroyed in reverse.
    std::shared_ptr<InsightsJobGate> gate = std::make_shared<InsightsJobGate>();
    ManualPause pause;
    InsightsModelCache cache{gatedServices(gate, pause)};
    // Declared last and therefore destroyed first, should it not have been reset already, as it
    // refers to the members above it.
    std::unique_ptr<InsightsView> view;
};

TEST_F(InsightContentsTest, TilesCardsAndPanelsActOnTheOpenList) {
    std::vector<Insight> cards = sampleCards();
    // Without a duplicates card and never searched.
    std::vector<StatTile::Content> tiles =
        InsightsContents::statTiles(*view, sampleStats(), nullptr);
    // Stops the test if the number differs, since the tiles are picked by index from here on.
    ASSERT_EQ(tiles.size(), 6u);
    // No card alone would not tell "none found" from "never looked"; for a list that was never
    // searched the tile says so and offers the search.
    EXPECT_EQ(tiles[3].value, "Not checked");
    EXPECT_EQ(tiles[3].action->title, "Find Duplicates");
    // The detail is the last part of the path, /data/Holiday/f7, and not the path itself.
    EXPECT_EQ(tiles[4].detail, "f7");
    EXPECT_EQ(tiles[5].value, "Jan 1, 2001");
    // Showing the largest file switches the list to the tree and asks it to reveal row 7, the id
    // from the sample statistics.
    tiles[4].action->run();
    EXPECT_EQ(list->layout(), ListViewModel::Layout::tree);
    EXPECT_EQ(list->revealRequest(), RowID(list->listID(), 7));
    tiles[3].action->run();
    EXPECT_EQ(f.model->sidebarSelection(), SidebarItem::duplicates(list->listID()));
    // The tile's action has moved the selection to the duplicates. Going back, the list pointer is
    // read again and the view rebuilt on it, so the checks that follow look at the list that is
    // open now.
    f.model->setSidebarSelection(SidebarItem::list(list->listID()));
    list = f.model->openList();
    view = std::make_unique<InsightsView>(
        *f.model, *list, [] {}, &cache);

    // The large-files card shows its query's files in its order.
    InsightCard* card = InsightsContents::suggestionCard(*view, cards[3], nullptr);
    EXPECT_EQ(card->button()->text(), "Show Files");
    card->button()->click();
    // Filter and sort are compared with the card's own query, so the list shows just the files the
    // card counted, in the order it asked for.
    EXPECT_EQ(list->extraFilter(), cards[3].query.filter);
    EXPECT_EQ(list->sort(), cards[3].query.sort);
    EXPECT_EQ(list->layout(), ListViewModel::Layout::list);
    delete card;
    card = InsightsContents::suggestionCard(*view, cards[0], nullptr);
    // The same function makes both kinds of card; the insight's id decides the title of the
    // button.
    EXPECT_EQ(card->button()->text(), "Review Duplicates");
    delete card;

    // Year panel: the empty text only without buckets; "unknown" alone
    // draws an empty chart with the caption.
    std::unique_ptr<QWidget> empty(InsightsContents::yearChart(*view, {}, nullptr));
    // The return type is a plain QWidget, so the cast is what tells the label for no dates from a
    // chart.
    ASSERT_NE(qobject_cast<QLabel*>(empty.get()), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(empty.get())->text(), "No dates in what\u2019s shown.");
    std::unique_ptr<QWidget> unknown(
        InsightsContents::yearChart(*view, {{"unknown", 4, 0}}, nullptr));
    auto* chart = qobject_cast<ColumnChart*>(unknown.get());
    ASSERT_NE(chart, nullptr);
    // The four undated files are taken out of the buckets and only appear in the caption, which
    // leaves a chart with axes but no columns.
    EXPECT_TRUE(chart->buckets().empty());
    EXPECT_EQ(chart->lineText(), "4 files have no modification date.");

    // Last used keeps the given order under the screen-wide measure.
    std::unique_ptr<QWidget> lastUsed(
        InsightsContents::lastUsedContent(*view, ageRows(), sampleStats(), nullptr));
    auto* bars = lastUsed->findChild<BreakdownBars*>();
    ASSERT_NE(bars, nullptr);
    // Sorted by size or count this row would come first; at index 3 it is where ageRows() put it.
    EXPECT_EQ(bars->rows()[3].id, "1-2y");
    // This panel has no measure of its own and takes the one of the whole screen, unlike the
    // sections with a measure menu.
    EXPECT_EQ(bars->measure(), view->measure());
    auto* caption = lastUsed->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    // The expected colour is computed from the caption's own palette, so solidSecondaryColor() has
    // to give the same answer for a palette that already carries the caption's text colour.
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              InsightsContents::solidSecondaryColor(caption->palette()));

    // The measure menu: none without rows; "Files" keeps the section's own.
    EXPECT_EQ(InsightsContents::measureMenu(*view, {}, "kinds", nullptr), nullptr);
    std::unique_ptr<QWidget> menu(
        InsightsContents::measureMenu(*view, ageRows(), "kinds", nullptr));
    auto* picker = qobject_cast<IconSegmentedPicker*>(menu.get());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->toolTip(), "Bars by size or by number of files");
    // Button 1 is the second segment, the number of files. The click runs its handler before it
    // returns, so the view can be asked right away.
    picker->button(1)->click();
    EXPECT_EQ(view->sectionMeasure("kinds"), InsightsMeasure::count);
    // The choice is stored under the section's id, so another section still has its default of
    // bytes.
    EXPECT_EQ(view->sectionMeasure("extensions"), InsightsMeasure::bytes);
}

TEST_F(InsightContentsTest, Grabs) {
    for (bool dark : {false, true}) {
        InsightsTheme theme(dark);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            std::unique_ptr<QWidget> host = contentsHost(size, true);
            host->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
            EXPECT_TRUE(saveInsightsGrab(*host, "insights-contents" + suffixOf(dark, size)));
        }
        // The chart by count, by size, pointed at and empty.
        const std::string tone = dark ? "-dark" : "-light";
        struct Chart {
            std::string name;
            std::vector<Bucket> buckets;
            InsightsMeasure measure;
            bool hovered;
        };
        // The empty case has no buckets at all and shows what a chart draws with just its axis and
        // hint.
        for (const Chart& c : std::vector<Chart>{{"count", kYears, InsightsMeasure::count, false},
                                                 {"bytes", kYears, InsightsMeasure::bytes, false},
                                                 {"hovered", kYears, InsightsMeasure::count, true},
                                                 {"empty", {}, InsightsMeasure::count, false}}) {
            // Made without a parent and owned by the panel that receives it on the next line, so
            // it goes with the panel at the end of the pass.
            ColumnChart* chart = new ColumnChart(c.buckets, c.measure, std::nullopt, {});
            InsightPanel panel("Files by year", nullptr, chart);
            panel.setAutoFillBackground(true);
            panel.resize(620, panel.sizeHint().height());
            panel.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
            // Pointed at only once the panel is on screen, when the chart has its final width and
            // bandRect(4), the column of 2021, is where it will be drawn.
            if (c.hovered) moveTo(*chart, QPointF(chart->bandRect(4).center().x(), 80));
            EXPECT_TRUE(saveInsightsGrab(panel, "insights-chart-" + c.name + tone));
        }
        // Every tile variant.
        QWidget tiles;
        tiles.setAutoFillBackground(true);
        tiles.setBackgroundRole(QPalette::Base);
        auto* grid = new QGridLayout(&tiles);
        std::vector<Insight> cards = sampleCards();
        // A copy of the duplicates card without the size that could be freed, to show the tile
        // when only the count is known.
        Insight noSize = cards[0];
        noSize.reclaimableBytes.reset();
        FolderStats emptyStats;
        int row = 0;
        // One row of tiles for each pair: a card with a size, no card, and empty statistics with
        // the card that has no size. The pairs hold pointers, so `cards` and `noSize` have to
        // outlive the loop.
        for (const auto& [stats, card] : std::vector<std::pair<FolderStats, const Insight*>>{
                 {sampleStats(), &cards[0]}, {sampleStats(), nullptr}, {emptyStats, &noSize}}) {
            int col = 0;
            for (StatTile::Content& tile : InsightsContents::statTiles(*view, stats, card))
                grid->addWidget(new StatTile(std::move(tile), &tiles), row, col++);
            ++row;
        }
        // A list whose duplicates were searched and none found.
        int col = 0;
        // Calls the plain function that InsightsContents::statTiles shares its name with, because
        // here "searched" can be passed as true without a search having run. Its tiles are turned
        // into the widget's content first, and the fixed date keeps the text the same everywhere.
        for (SummaryTile& tile : kel::statTiles(sampleStats(), ValueFormatter::shared(), nullptr,
                                                true, {}, [](TimePoint) { return "Jan 1, 2001"; }))
            grid->addWidget(new StatTile(InsightsContents::tileContent(std::move(tile)), &tiles),
                            row, col++);
        // The width is fixed and the height is what the four rows of tiles ask for.
        tiles.resize(1240, tiles.sizeHint().height());
        tiles.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tiles));
        EXPECT_TRUE(saveInsightsGrab(tiles, "insights-tiles" + tone));
    }
}

class InsightsSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { f.make(); }
    // The window's own store, the one the pane edits, so a test can change it behind the pane's
    // back and read what the pane did.
    InsightSectionStore& store() { return f.model->insightSections(); }
    // Rebuilds the menu before reading it, so the titles match the store as it is now. With
    // `enabled` false it returns the group headings, which are disabled entries.
    std::vector<std::string> menuTitles(InsightsSettingsView& pane, bool enabled) {
        pane.rebuildMenu();
        std::vector<std::string> titles;
        for (QAction* action : pane.addBreakdownMenu()->actions())
            if (action->isEnabled() == enabled) titles.push_back(action->text().toStdString());
        return titles;
    }
    // Skips disabled entries, so a heading with the same text as a column is never returned. Look
    // the action up again after a change and do not keep it, as each lookup rebuilds the menu.
    QAction* menuItem(InsightsSettingsView& pane, const QString& title) {
        pane.rebuildMenu();
        for (QAction* action : pane.addBreakdownMenu()->actions())
            if (action->text() == title && action->isEnabled()) return action;
        return nullptr;
    }
    // Only enabled entries count as offered; a heading of that name does not.
    bool offered(InsightsSettingsView& pane, const std::string& title) {
        const std::vector<std::string> items = menuTitles(pane, true);
        return std::find(items.begin(), items.end(), title) != items.end();
    }
    WindowFixture f;
};

TEST_F(InsightsSettingsTest, TheListTheMenuAndTheButtonsEditTheStore) {
    InsightsSettingsView pane(*f.model);
    pane.resize(640, 520);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    InsightSectionsModel& model = *pane.model();
    // The twelve built-in sections; the row numbers below, 12 for the first added breakdown,
    // depend on this.
    ASSERT_EQ(model.rowCount(), 12);
    // Built-in sections can be hidden but not removed, so none of them has a button.
    for (int row = 0; row < 12; ++row) EXPECT_EQ(pane.removeButton(row), nullptr);
    EXPECT_EQ(menuTitles(pane, false),
              (std::vector<std::string>{"General", "Document", "Audio", "Image", "Video",
                                        "Structure", "EXIF", "GPS", "IPTC"}));
    EXPECT_EQ(pane.addBreakdownButton()->toolTip(),
              "Add a section that breaks the files down by a column\u2019s values");
    EXPECT_EQ(pane.restoreDefaultsButton()->toolTip(),
              "The built-in sections, in their first order, without added breakdowns");

    // Genre added: a shown row at the end with "Breakdown" and its button.
    QAction* genre = menuItem(pane, "Genre");
    ASSERT_NE(genre, nullptr);
    // Adds the breakdown to the store at once; the list model is expected to have the new row by
    // the time this returns.
    genre->trigger();
    ASSERT_EQ(model.rowCount(), 13);
    EXPECT_EQ(model.index(12, 0).data().toString(), "Genre");
    EXPECT_EQ(model.index(12, 0).data(Qt::CheckStateRole), Qt::Checked);
    QWidget* remove = pane.removeButton(12);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->accessibleName(), "Remove Genre");
    EXPECT_EQ(remove->toolTip(), "Remove this breakdown");
    // A column that already has a section is taken out of the menu, so it cannot be added twice.
    EXPECT_FALSE(offered(pane, "Genre"));

    // Unchecked with Space: still listed, still not offered.
    pane.selectID("column.genre");
    pane.sectionList()->setFocus();
    QTest::keyClick(pane.sectionList(), Qt::Key_Space);
    // Hiding changes a flag and leaves the row in its place at index 12.
    EXPECT_FALSE(store().sections()[12].shown);
    EXPECT_EQ(model.rowCount(), 13);
    EXPECT_FALSE(offered(pane, "Genre"));

    // Ctrl+Up moves the selected row, which stays selected.
    QTest::keyClick(pane.sectionList(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(store().sections()[11].id(), "column.genre");
    // The selection is asked for by id: the row is now at 11, and a selection kept by row number
    // would point at its neighbour.
    EXPECT_EQ(pane.selectedID(), "column.genre");
    QTest::keyClick(pane.sectionList(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(store().sections()[12].id(), "column.genre");
    QTest::keyClick(pane.sectionList(), Qt::Key_Down, Qt::ControlModifier);
    // The second Ctrl+Down finds the row already last and changes nothing.
    EXPECT_EQ(store().sections()[12].id(), "column.genre");

    // Removed with its button: back in the menu.
    ASSERT_NE(pane.removeButton(12), nullptr);
    // The button is looked up again after the moves, so that it is the one now in row 12.
    static_cast<QToolButton*>(pane.removeButton(12))->click();
    EXPECT_EQ(model.rowCount(), 12);
    EXPECT_TRUE(offered(pane, "Genre"));

    // A change made elsewhere shows at once; the retitled column is
    // offered under its table title, listed under the registry's.
    store().move({4}, 0);
    EXPECT_EQ(model.index(0, 0).data().toString(), "Kinds");
    // The layout is a copy; adding the column and renaming it has no effect until the copy is set
    // again two steps later.
    ColumnLayout layout = f.model->columns().currentLayout();
    layout.addColumn(ColumnID::genre);
    layout.setTitle(ColumnID::genre, "Style");
    f.model->columns().setCurrentLayout(layout);
    ASSERT_NE(menuItem(pane, "Style"), nullptr);
    // Chosen under "Style", yet listed as "Genre" below: the menu uses the table's title and the
    // section list the column's fixed name.
    menuItem(pane, "Style")->trigger();
    EXPECT_EQ(model.index(12, 0).data().toString(), "Genre");

    // Restore Defaults.
    store().setShown(false, "tiles");
    pane.restoreDefaultsButton()->click();
    EXPECT_EQ(store().sections(), InsightSection::defaultSections());
    EXPECT_EQ(model.rowCount(), 12);
}

TEST_F(InsightsSettingsTest, Grabs) {
    // Done once before the loops: two added breakdowns with their buttons and one hidden section,
    // so the grabs show a list that differs from the defaults.
    store().addColumn(ColumnID::genre);
    store().addColumn(ColumnID::tags);
    store().setShown(false, "history");
    for (bool dark : {false, true}) {
        InsightsTheme theme(dark);
        // The pane's own size of 640 by 520 comes in addition to the window's two, which makes six
        // grabs in all.
        for (QSize size : {QSize(640, 520), QSize(1240, 780), QSize(900, 560)}) {
            InsightsSettingsView pane(*f.model);
            pane.resize(size);
            pane.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
            // Selects a row so that the selection's colours are in the picture too.
            pane.selectID("kinds");
            EXPECT_TRUE(saveInsightsGrab(pane, "insights-settings" + suffixOf(dark, size)));
        }
    }
}

}  // namespace
}  // namespace kel
