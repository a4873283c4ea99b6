// The Insights layout over the cached 1,000,000-row list, offscreen, in a
// window of 1240 × 780: the time from choosing the layout to the first
// painted "Working out the numbers…", the seconds each of the three pieces
// (statistics, cards, breakdowns of two columns) takes, the time from
// choosing the layout again to the kept results painted; the longest
// main-thread stall while the figures are worked out, while ten search
// characters are typed (each one superseding the computation before), and
// while a simulated scan refreshes the list every half second; the time
// from new statistics arriving to the sections painted with them, and the
// longest stall while the sections lay out, the pointer crosses 1,000
// points of the folder map, the window is resized, a folder is opened from
// the map and left with Enclosing Folder, the measure is switched and the
// view scrolls to its last section; the same for a folder map of a root
// with 50,000 direct subfolders (its blocks made and laid out, 1,000
// pointer moves over it); and the peak memory, in all and anonymous (the
// process's own pages, without the mapped library's).
//
// Usage: InsightsBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "firstPaintMs", "cachedPaintMs", "resultsPaintMs",
// "statisticsSeconds", "cardsSeconds", "breakdownsSeconds", "maxStallMs",
// "peakAnonMB", "peakRssMB"}.
#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <QMouseEvent>
#include <QScrollBar>

#include "app/insights/InsightsModelCache.h"
#include "app/insights/TreemapBlocks.h"
#include "app/insights/widgets/FolderTreemap.h"
#include "app/insights/widgets/InsightSectionsLayout.h"
#include "app/insights/widgets/InsightsView.h"
#include "app/list/EnclosingFolder.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/BenchWindow.h"

namespace kel {
namespace {

// Seconds of the last run of each piece.
struct PieceSeconds {
    std::atomic<double> statistics{0}, cards{0}, breakdowns{0};
};

template <class Work>
auto timed(std::atomic<double>& seconds, Work work) {
    QElapsedTimer clock;
    clock.start();
    auto result = work();
    seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

InsightsModel::Services timedServices(const std::shared_ptr<PieceSeconds>& seconds) {
    InsightsModel::Services services = InsightsModel::Services::standard();
    const std::shared_ptr<const InsightsJobs> base = services.jobs;
    auto jobs = std::make_shared<InsightsJobs>();
    jobs->statistics = [base, seconds](FileStore& store, const ViewSpec& view,
                                       FolderStats::Options options,
                                       const CancellationToken& cancel) {
        return timed(seconds->statistics,
                     [&] { return base->statistics(store, view, std::move(options), cancel); });
    };
    jobs->cards = [base, seconds](FileStore& store, const ViewSpec& view, TimePoint reference,
                                  const CancellationToken& cancel) {
        return timed(seconds->cards, [&] { return base->cards(store, view, reference, cancel); });
    };
    jobs->breakdowns = [base, seconds](FileStore& store, const ViewSpec& view,
                                       const std::vector<ColumnID>& columns, int64_t limit,
                                       const CancellationToken& cancel) {
        return timed(seconds->breakdowns,
                     [&] { return base->breakdowns(store, view, columns, limit, cancel); });
    };
    services.jobs = jobs;
    return services;
}

// Notes the first paint of one widget after it was armed.
class FirstPaint : public QObject {
  public:
    void arm(QWidget* widget, const QElapsedTimer& since) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = widget;
        since_ = since;
        ms.reset();
        widget->installEventFilter(this);
    }
    std::optional<double> ms;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::Paint && !ms)
            ms = double(since_.nsecsElapsed()) / 1e6;
        return false;
    }

  private:
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
};

int run(bool json) {
    bench::AnonymousRssPeak anonymous;
    auto seconds = std::make_shared<PieceSeconds>();
    InsightsModelCache cache(timedServices(seconds));
    WindowViews views;
    views.insights = InsightsView::factory({}, &cache);
    bench::BenchWindow w(std::move(views));
    ListViewModel& list = *w.list;
    // Two breakdown sections, as a user adds them.
    w.app->insightSections().addColumn(ColumnID::kind);
    w.app->insightSections().addColumn(ColumnID::tags);
    const int64_t rows = int64_t(list.orderedIDs().size());

    bench::StallMeter meter;
    meter.start();
    FirstPaint paint;
    auto screen = [&] { return w.content->findChild<InsightsView*>(); };
    auto idle = [&] {
        InsightsView* view = screen();
        return view && view->model() && view->state() == InsightsView::State::results &&
               !view->model()->isComputing() && !list.isRefreshing() && !list.refreshPending();
    };

    // The layout chosen: the working state's first paint, then the figures.
    meter.setPhase("open");
    QElapsedTimer clock;
    clock.start();
    list.setLayout(ListViewModel::Layout::insights);
    InsightsView* view = screen();
    if (!view) {
        std::fprintf(stderr, "no Insights screen\n");
        return 1;
    }
    paint.arm(view->findChild<QWidget*>("insightsWorking"), clock);
    bench::pumpUntil([&] { return paint.ms.has_value(); }, 20000);
    const double firstPaint = paint.ms.value_or(-1);
    meter.setPhase("compute");
    bench::pumpUntil(idle);
    const double computeSeconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf(
        "  working painted after %.1f ms; figures after %.2f s (statistics %.2f s, "
        "cards %.2f s, breakdowns %.2f s)\n",
        firstPaint, computeSeconds, seconds->statistics.load(), seconds->cards.load(),
        seconds->breakdowns.load());
    const double statisticsSeconds = seconds->statistics, cardsSeconds = seconds->cards,
                 breakdownsSeconds = seconds->breakdowns;

    // Back to the table and again to Insights: the kept figures at once.
    meter.setPhase("reopen");
    list.setLayout(ListViewModel::Layout::list);
    bench::pumpFor(300);
    clock.restart();
    list.setLayout(ListViewModel::Layout::insights);
    view = screen();
    paint.arm(view->findChild<QWidget*>("insightsContent"), clock);
    bench::pumpUntil([&] { return paint.ms.has_value(); }, 20000);
    const double cachedPaint = paint.ms.value_or(-1);
    const bool recomputed = view->model()->isComputing();
    std::printf("  kept figures painted after %.1f ms%s\n", cachedPaint,
                recomputed ? " (but computing again)" : "");
    bench::pumpUntil(idle);

    // Ten characters typed into the search, 120 ms apart.
    meter.setPhase("typing");
    const std::string typed = "photo 2019";
    for (size_t i = 1; i <= typed.size(); ++i) {
        list.setSearchText(typed.substr(0, i));
        bench::pumpFor(120);
    }
    clock.restart();
    bench::pumpUntil(idle);
    std::printf("  figures of the search after %.2f s more\n", double(clock.nsecsElapsed()) / 1e9);
    list.setSearchText("");
    bench::pumpUntil(idle);

    // A scan's refreshes: the data changes every half second for 6 s.
    meter.setPhase("scan");
    list.setIsScanning(true);
    for (int i = 0; i < 12; ++i) {
        list.setDataGeneration(list.dataGeneration() + 1);
        list.scheduleRefresh();
        bench::pumpFor(500);
    }
    list.setIsScanning(false);
    bench::pumpUntil(idle);

    // New statistics (the measure's twin: a search cleared) to the
    // sections painted with them.
    meter.setPhase("layout");
    view = screen();
    double resultsPaint = -1;
    {
        QElapsedTimer since;
        QMetaObject::Connection arrived =
            QObject::connect(view->model(), &InsightsModel::statsChanged, view, [&] {
                since.start();
                paint.arm(view->sectionsArea(), since);
            });
        list.setSearchText("a");
        bench::pumpUntil(idle);
        bench::pumpUntil([&] { return paint.ms.has_value(); }, 5000);
        resultsPaint = paint.ms.value_or(-1);
        QObject::disconnect(arrived);
        list.setSearchText("");
        bench::pumpUntil(idle);
    }
    std::printf("  sections painted %.1f ms after their statistics arrived\n", resultsPaint);

    // The pointer crosses the folder map at 1,000 points.
    auto crossMap = [](FolderTreemap* map) {
        QWidget* area = map->mapArea();
        for (int i = 0; i < 1000; ++i) {
            const QPointF at((i * 37) % std::max(1, area->width()), (i * 13) % area->height());
            QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(area, &move);
            if (i % 10 == 0) bench::pumpFor(1);
        }
    };
    meter.setPhase("hover");
    if (FolderTreemap* map = view->sections()->folderMap()) crossMap(map);

    meter.setPhase("resize");
    for (QSize size : {QSize(900, 560), QSize(1600, 1000), QSize(1240, 780)}) {
        w.window.resize(size);
        w.content->resize(size);
        bench::pumpFor(200);
    }

    meter.setPhase("open folder");
    if (FolderTreemap* map = view->sections()->folderMap()) {
        const std::optional<FolderID> before = list.scope();
        map->activate(0);
        bench::pumpUntil([&] { return list.scope() != before; }, 10000);
        bench::pumpUntil(idle);
        goToEnclosingFolder(list);
        list.setScope(std::nullopt);
        bench::pumpUntil(idle);
    }

    meter.setPhase("measure");
    view->preferences().setMeasure(InsightsMeasure::count);
    bench::pumpFor(300);
    view->preferences().setMeasure(InsightsMeasure::bytes);
    bench::pumpFor(300);

    meter.setPhase("scroll");
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    for (int step = 0; step <= 20; ++step) {
        bar->setValue(bar->maximum() * step / 20);
        bench::pumpFor(30);
    }

    // A root with 50,000 direct subfolders: its blocks, their layout and
    // 1,000 pointer moves over the map.
    meter.setPhase("wide root");
    {
        FolderStats wide;
        wide.childFolders.emplace();
        for (int i = 0; i < 50000; ++i)
            wide.childFolders->push_back({"/bench/root/folder " + std::to_string(i), 1 + i % 17,
                                          int64_t(1000) * (1 + (i * 7919) % 50000)});
        QElapsedTimer made;
        made.start();
        FolderTreemap map(makeTreemapBlocks(wide, InsightsMeasure::bytes), InsightsMeasure::bytes,
                          {});
        map.resize(1208, 400);
        map.show();
        bench::pumpFor(50);
        std::printf("  50,000 subfolders: blocks and map in %.1f ms\n",
                    double(made.nsecsElapsed()) / 1e6);
        crossMap(&map);
    }
    meter.stop();

    meter.printPhases();
    const double stall = meter.worstMs();
    const double rss = bench::peakRssMB();
    const double anonymousPeak = anonymous.peakMB();
    std::printf(
        "rows %lld, working painted %.1f ms, kept figures painted %.1f ms, sections painted %.1f "
        "ms after their statistics, longest stall %.1f ms, peak RSS %.0f MB, anonymous %.0f MB\n",
        static_cast<long long>(rows), firstPaint, cachedPaint, resultsPaint, stall, rss,
        anonymousPeak);
    if (json)
        std::printf(
            "{\"bench\": \"InsightsBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"cachedPaintMs\": %.1f, \"resultsPaintMs\": %.1f, \"statisticsSeconds\": %.2f, "
            "\"cardsSeconds\": %.2f, \"breakdownsSeconds\": %.2f, \"maxStallMs\": %.1f, "
            "\"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(rows), firstPaint, cachedPaint, resultsPaint, statisticsSeconds,
            cardsSeconds, breakdownsSeconds, stall, anonymousPeak, rss);
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
