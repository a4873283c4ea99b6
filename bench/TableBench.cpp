// The file table over the cached 1,000,000-row list, offscreen, in a
// window of 1240 × 780: the time from handing the view its ids to the
// first painted page without placeholders, the longest main-thread stall
// while scrolling to the end (Ctrl+End, then a scroll-bar drag in 40
// steps), sorting by a header click, typing a five-letter search one key
// per 100 ms, refreshing while a list writer appends batches of 2000 rows,
// selecting all rows and switching thumbnails on; then the row actions:
// Check All, Uncheck All, opening the row menu with every row checked, and
// Backspace on 10,000 selected rows (undone afterwards, so the cached list
// keeps its rows); and the peak memory.
//
// Usage: TableBench [--json]; with --json the last line is one JSON object
// {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB", "peakRssMB"}.
#include <sys/resource.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/list/TableColumnPlan.h"
#include "app/model/AppModel.h"
#include "app/model/FolderAccess.h"
#include "app/table/RowActions.h"
#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/GridTableView.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/VisibleRows.h"
#include "store/write/ListWriter.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

bool tableIdle(const ListViewModel& list) {
    return !list.isRefreshing() && !list.refreshPending();
}

// Notes when the table's viewport is first painted with every row on
// screen read.
class FirstFilledPaint : public QObject {
  public:
    FirstFilledPaint(FileGridView& view, const QElapsedTimer& clock) : view_(view), clock_(clock) {}
    std::optional<double> ms;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || ms) return false;
        if (!bench::visibleRowsRead(view_)) return false;
        ms = double(clock_.nsecsElapsed()) / 1e6;
        return false;
    }

  private:
    FileGridView& view_;
    const QElapsedTimer& clock_;
};

int run(bool json) {
    // The process's own memory over the whole run, every action included.
    bench::AnonymousRssPeak wholeRun;
    // A library of its own: the refresh step writes a list into it.
    const bench::BenchList cached = bench::viewBenchList("kelvane-tablebench");
    std::shared_ptr<FileStore> store = cached.store;
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ColumnLayoutStore columns(preferences);
    FolderAccess access(preferences);
    ListViewModel list(store, cached.list, store->lists().info(cached.list), preferences);
    bench::pumpUntil([&] { return list.version() > 0 && tableIdle(list); });
    const int64_t rows = int64_t(list.orderedIDs().size());

    QWidget window;
    window.resize(1240, 780);
    window.show();
    QElapsedTimer clock;
    clock.start();
    auto* view = new FileGridView(list, columns, *preferences, &access, {}, &window);
    FirstFilledPaint firstPaint(*view, clock);
    view->table()->viewport()->installEventFilter(&firstPaint);
    view->resize(window.size());
    view->show();
    bench::pumpUntil([&] { return firstPaint.ms.has_value(); }, 20000);
    const double firstPaintMs = firstPaint.ms.value_or(-1);
    GridTableView* table = view->table();
    table->setFocus();

    bench::StallMeter meter;
    meter.start();

    meter.setPhase("scroll");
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

    meter.setPhase("sort");
    QHeaderView* header = table->horizontalHeader();
    const int sizeSection = *sectionOfIdentifier("size");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(sizeSection) + 10, 5));
    bench::pumpUntil([&] { return tableIdle(list) && !view->coordinator().hasPending(); });
    bench::pumpFor(300);

    meter.setPhase("search");
    std::string typed;
    for (char c : std::string("photo")) {
        typed += c;
        list.setSearchText(typed);
        bench::pumpFor(100);
    }
    bench::pumpUntil([&] { return tableIdle(list); });
    list.setSearchText("");
    bench::pumpUntil([&] { return tableIdle(list); });
    bench::pumpFor(300);

    meter.setPhase("refresh");
    std::atomic<bool> writing{true};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        auto w =
            store->lists().makeListWriter("Bench scan", std::nullopt, {FilePath("/bench/scan")},
                                          std::nullopt, "bench", TimePoint::now());
        bench::RecordGenerator generator("/bench/scan");
        for (int64_t first = 0; writing && first < 100000; first += 2000)
            w->appendBatch(generator.batch(first, 2000));
        w->cancel(false);
        written = true;
    });
    for (int i = 0; i < 10; ++i) {
        list.scheduleRefresh();
        bench::pumpFor(300);
    }
    writing = false;
    // The writer's last batch and its cancel run on; the event loop keeps
    // turning meanwhile, so the wait is not counted as the window's stall.
    bench::pumpUntil([&] { return written.load(); }, 60000);
    writer.join();
    bench::pumpUntil([&] { return tableIdle(list); });
    bench::pumpFor(300);

    meter.setPhase("selectAll");
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    bench::pumpUntil([&] { return int64_t(list.selection().size()) == rows; }, 20000);
    bench::pumpFor(300);

    meter.setPhase("thumbnails");
    preferences->set("ShowThumbnails", true);
    view->updateInputs();
    bench::pumpFor(1500);
    preferences->set("ShowThumbnails", false);
    view->updateInputs();
    bench::pumpFor(300);

    // The row actions act through an application model over the same
    // library (no launch work), with removals on an undo list of their own.
    AppServices services;
    services.preferences = preferences;
    services.watchMounts = [](std::function<void()>) {};
    AppModel app(store, std::make_unique<FolderAccess>(preferences), true, services);
    std::vector<std::unique_ptr<RemovalUndo>> undo;
    RowActionServices rowServices;
    rowServices.pushUndo = [&undo](std::unique_ptr<RemovalUndo> entry) {
        undo.push_back(std::move(entry));
    };
    auto* actions = new RowActions(app, list, rowServices, view);
    view->coordinator().setRowActions(actions);

    meter.setPhase("checkAll");
    actions->checkAll();
    bench::pumpUntil([&] { return int64_t(list.checked().size()) == rows; }, 20000);
    bench::pumpFor(300);

    meter.setPhase("rowMenu");
    // A right-click on a row of its own, with every row checked.
    table->selectionModel()->select(
        view->model().index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bench::pumpUntil([&] { return list.selection().size() == 1; }, 20000);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(40, 40),
                                table->viewport()->mapToGlobal(QPoint(40, 40)));
    QCoreApplication::sendEvent(table->viewport(), &menuEvent);
    QMenu* menu = nullptr;
    bench::pumpUntil([&] { return (menu = table->findChild<QMenu*>("rowMenu")) != nullptr; });
    bench::pumpFor(300);
    if (menu) menu->close();
    bench::pumpFor(300);

    meter.setPhase("uncheckAll");
    actions->uncheckAll();
    bench::pumpFor(300);

    meter.setPhase("remove10000");
    table->clearSelection();
    table->selectionModel()->select(
        QItemSelection(view->model().index(0, 0), view->model().index(9999, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    bench::pumpUntil([&] { return list.selection().size() == 10000; }, 20000);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Backspace);
    bench::pumpUntil([&] { return !undo.empty() && tableIdle(list); }, 60000);
    bench::pumpFor(300);
    meter.stop();
    const size_t removed = undo.empty() ? 0 : undo.front()->removed().count();
    if (!undo.empty()) {
        undo.front()->undo();
        bench::pumpUntil([&] { return !undo.front()->isBusy() && tableIdle(list); }, 60000);
    }

    const double stall = meter.worstMs();
    const double rss = bench::peakRssMB();
    std::printf("rows %lld, first filled page %.1f ms, longest stall %.1f ms, peak RSS %.0f MB\n",
                static_cast<long long>(rows), firstPaintMs, stall, rss);
    meter.printPhases();
    std::printf("  selected %zu rows, removed and put back %zu rows\n", list.selection().size(),
                removed);
    if (json)
        std::printf(
            "{\"bench\": \"TableBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(rows), firstPaintMs, stall, wholeRun.peakMB(), rss);
    delete view;
    ListViewModel::backgroundPool().waitForDone();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
