// The grouped layout over the cached 1,000,000-row list, offscreen, in a
// window of 1240 × 780: for each grouping the build's seconds and the time
// from the applied index to the first painted page without placeholders;
// the longest main-thread stall while building, switching the grouping, a
// new version arriving, clicking a header to sort and scrolling to the
// end; and the peak memory with the list grouped by folder, in all and
// anonymous (the process's own pages, without the mapped library's).
//
// Usage: GroupedLayoutBench [--json]; with --json the last line is one
// JSON object {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB", "peakRssMB",
// "peakAnonRssMB"} (firstPaintMs the worst grouping's).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <map>
#include <optional>

#include "app/layouts/widgets/GroupedLayoutView.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/list/TableColumnPlan.h"
#include "app/model/FolderAccess.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

bool groupedIdle(const ListViewModel& list, GroupedLayoutView& view) {
    return !list.isRefreshing() && !list.refreshPending() && !view.model().isBuilding() &&
           !view.model().buildPending();
}

// Notes when the table's viewport is first painted, after `armed` was set,
// with every record row on screen read.
class GroupedFilledPaint : public QObject {
  public:
    explicit GroupedFilledPaint(GroupedLayoutView& view) : view_(view) {}
    std::optional<QElapsedTimer> armed;
    std::optional<double> ms;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || !armed || ms) return false;
        GroupedTableView* table = view_.table();
        GroupedModel& model = view_.model();
        const int first = table->rowAt(0);
        if (first < 0) return false;
        int last = table->rowAt(table->viewport()->height() - 1);
        if (last < 0) last = model.rowCount() - 1;
        for (int row = first; row <= last; ++row)
            if (std::optional<RowID> id = model.rowID(row))
                if (!model.source().cachedRecord(*id)) return false;
        ms = double(armed->nsecsElapsed()) / 1e6;
        return false;
    }

  private:
    GroupedLayoutView& view_;
};

int run(bool json) {
    bench::AnonymousRssPeak anonymous;
    const bench::BenchList cached = bench::viewBenchList();
    std::shared_ptr<FileStore> store = cached.store;
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ColumnLayoutStore columns(preferences);
    FolderAccess access(preferences);
    ListViewModel list(store, cached.list, store->lists().info(cached.list), preferences);
    bench::pumpUntil([&] { return list.version() > 0 && !list.isRefreshing(); });
    const int64_t rows = int64_t(list.orderedIDs().size());

    QWidget window;
    window.resize(1240, 780);
    window.show();
    bench::StallMeter meter;
    meter.start();
    meter.setPhase("build folder");
    auto* view = new GroupedLayoutView(list, columns, *preferences, &access, {}, {}, &window);
    GroupedFilledPaint paint(*view);
    view->table()->viewport()->installEventFilter(&paint);
    std::map<GroupBy, std::pair<double, int>> builds;
    QObject::connect(&view->model(), &GroupedModel::built, [&](int groups, qint64, double seconds) {
        builds[list.groupBy()] = {seconds, groups};
        paint.ms.reset();
        paint.armed.emplace();
        paint.armed->start();
    });
    view->resize(window.size());
    view->show();

    double worstPaint = 0;
    auto awaitGrouping = [&](GroupBy by) {
        bench::pumpUntil([&] { return groupedIdle(list, *view) && builds.count(by); });
        bench::pumpUntil([&] { return paint.ms.has_value(); }, 20000);
        worstPaint = std::max(worstPaint, paint.ms.value_or(-1));
        std::printf("  %-14s build %.2f s, %d groups, first page %.1f ms\n",
                    std::string(rawValue(by)).c_str(), builds[by].first, builds[by].second,
                    paint.ms.value_or(-1));
    };
    awaitGrouping(GroupBy::folder);
    const double folderRss = bench::peakRssMB();
    const double folderAnonymousRss = anonymous.peakMB();

    for (GroupBy by : kAllGroupBys) {
        if (by == GroupBy::folder) continue;
        meter.setPhase(std::string("switch ") + std::string(rawValue(by)));
        builds.erase(by);
        list.setGroupBy(by);
        awaitGrouping(by);
    }

    meter.setPhase("new version");
    list.setGroupBy(GroupBy::folder);
    builds.erase(GroupBy::folder);
    list.scheduleRefresh();
    awaitGrouping(GroupBy::folder);

    meter.setPhase("sort");
    GroupedTableView* table = view->table();
    QHeaderView* header = table->horizontalHeader();
    const int sizeSection = *sectionOfIdentifier("size");
    builds.erase(GroupBy::folder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(sizeSection) + 10, 5));
    awaitGrouping(GroupBy::folder);

    meter.setPhase("scroll");
    table->setFocus();
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    bench::pumpFor(300);
    QScrollBar* bar = table->verticalScrollBar();
    for (int step = 0; step <= 40; ++step) {
        bar->setSliderDown(true);
        bar->setSliderPosition(int(int64_t(bar->maximum()) * step / 40));
        bench::pumpFor(25);
    }
    bar->setSliderDown(false);
    bench::pumpFor(300);
    meter.stop();

    const double stall = meter.worstMs();
    std::printf(
        "rows %lld, worst first page %.1f ms, longest stall %.1f ms, peak RSS %.0f MB, "
        "anonymous %.0f MB (grouped by folder %.0f MB, anonymous %.0f MB)\n",
        static_cast<long long>(rows), worstPaint, stall, bench::peakRssMB(), anonymous.peakMB(),
        folderRss, folderAnonymousRss);
    meter.printPhases();
    if (json)
        std::printf(
            "{\"bench\": \"GroupedLayoutBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f, \"peakAnonRssMB\": "
            "%.0f}\n",
            static_cast<long long>(rows), worstPaint, stall, anonymous.peakMB(), folderRss,
            folderAnonymousRss);
    delete view;
    ListViewModel::backgroundPool().waitForDone();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
