// The main window over the cached 1,000,000-row list, offscreen: the
// longest stall of the main thread while the list refreshes, sorts, takes
// ten typed search characters and switches layouts, and while a scan
// updates the status bar, and while every row is checked, the checked
// rows' "More" menu opens and "Move Checked to Bin…" reads the million
// rows up to its confirmation, and while every row is selected and the
// Move to Bin key reads the selection up to its confirmation (both
// answered Cancel: the bench's Bin is a fake that refuses every move, so
// nothing leaves the cached library's folders); and the peak memory with
// the list open. A timer that should
// fire every 5 ms measures the event loop's latency: the longest gap
// beyond 5 ms is the stall. Before all that, the first painted page: the
// time from selecting the list in the sidebar to the file table's first
// paint with every row on screen read.
//
// Usage: WindowBench [--json]; with --json the last line is one JSON object
// {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB", "peakRssMB",
// "binConfirmMs", "binStallMs", "selectionBinConfirmMs", "selectionBinStallMs"}.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/table/RowActions.h"
#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/GridTableView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/CheckedSummaryView.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/VisibleRows.h"
#include "testing/BenchLibrary.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using bench::anonymousRssMB;
using bench::peakRssMB;
using bench::pumpFor;
using bench::pumpUntil;
using bench::StallMeter;

bool idle(const ListViewModel& list) {
    return !list.isRefreshing() && !list.refreshPending();
}

// Notes when the window's file table is first painted with every row on
// screen read. It watches the whole application: the table is made when
// the list opens, after the clock starts.
class FirstFilledPaint : public QObject {
  public:
    FirstFilledPaint(QWidget& window, const QElapsedTimer& clock) : window_(window), clock_(clock) {
        qApp->installEventFilter(this);
    }
    std::optional<double> ms;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::Paint || ms) return false;
        auto* view = window_.findChild<FileGridView*>();
        if (!view || receiver != view->table()->viewport()) return false;
        if (!bench::visibleRowsRead(*view)) return false;
        ms = double(clock_.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(this);
        return false;
    }

  private:
    QWidget& window_;
    const QElapsedTimer& clock_;
};

// The checked rows' "Move Checked to Bin…" as the program wires it, over
// row actions whose prompts record the confirmation (left pending for the
// bench to answer) and whose Bin refuses every move: the real Bin is
// never reached.
RowActions* fakeBinActions(AppModel& app, ListViewModel& list, testing::FakePrompts& prompts,
                           testing::FakeDesktop& desktop) {
    RowActionServices services;
    services.prompts = &prompts;
    services.desktop = &desktop;
    services.trasher = [](int, const std::string&, const FilePath&) -> std::optional<FilePath> {
        throw std::runtime_error("the bench moves nothing to the Bin");
    };
    return new RowActions(app, list, std::move(services), &list);
}

CheckedRowHooks fakeBinCheckedHooks(testing::FakePrompts& prompts, testing::FakeDesktop& desktop) {
    CheckedRowHooks hooks;
    hooks.moveCheckedToBin = [&prompts, &desktop](AppModel& app, ListViewModel& list) {
        fakeBinActions(app, list, prompts, desktop)->moveCheckedToBin();
    };
    return hooks;
}

// Waits for the Bin's question, prints it with its time as `what`, and
// answers Cancel; the time in ms, or -1 when no question came.
double answerBinQuestion(testing::FakePrompts& prompts, AppModel& app, const QElapsedTimer& clock,
                         const char* what) {
    pumpUntil([&] { return !prompts.pendingAlerts.empty(); }, 120000);
    if (prompts.pendingAlerts.empty()) {
        if (const auto& error = app.presentedError())
            std::printf("%s: no confirmation; \"%s\" (%s)\n", what, error->message.c_str(),
                        error->detail.c_str());
        else
            std::printf("%s: no confirmation after %.0f ms\n", what,
                        double(clock.nsecsElapsed()) / 1e6);
        return -1;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%s: \"%s\" after %.0f ms\n", what, prompts.alerts.back().message.c_str(), ms);
    auto cancel = std::move(prompts.pendingAlerts.front());
    prompts.pendingAlerts.pop_front();
    cancel(AlertAnswer{AlertAnswer::kSecondButton, {}});
    return ms;
}

int run(bool json) {
    // The process's own memory over the whole run, every action included.
    bench::AnonymousRssPeak wholeRun;
    const bench::BenchList cached = bench::viewBenchList();
    const ListID benchList = cached.list;
    const double rssBeforeApp = peakRssMB();
    // The process's own memory, apart from the library's mapped pages,
    // sampled while the list opens and is used, then while "Move Checked
    // to Bin…" holds the targets of every checked row: the two sources of
    // the peak.
    std::optional<bench::AnonymousRssPeak> anonymousPeak(std::in_place);
    std::unique_ptr<AppModel> app = bench::openBenchApp(bench::viewBenchLibrary());

    QWidget main;
    main.resize(1240, 780);
    DialogPrompts prompts(&main);
    SystemDesktop desktop;
    testing::FakePrompts binPrompts;
    testing::FakeDesktop binDesktop;
    WindowViews views;
    views.table = &FileGridView::make;
    views.checkedRowActions = fakeBinCheckedHooks(binPrompts, binDesktop);
    auto* content = new ContentView(*app, prompts, desktop, std::move(views), &main);
    content->resize(main.size());
    main.show();

    pumpFor(200);
    QElapsedTimer opening;
    opening.start();
    FirstFilledPaint firstPaint(main, opening);
    app->setSidebarSelection(SidebarItem::list(benchList));
    ListViewModel* list = app->openList();
    pumpUntil([&] { return firstPaint.ms.has_value(); }, 20000);
    const double firstPaintMs = firstPaint.ms.value_or(-1);
    pumpUntil([&] { return list->version() > 0 && idle(*list); });

    // The tree the scan below reads, written before measuring: writing it
    // is the bench's work, not the window's.
    testing::TempTree tree;
    tree.dir("scan");
    for (int i = 0; i < 3000; ++i) tree.file("scan/f" + std::to_string(i) + ".txt", "x");

    StallMeter meter;
    meter.start();
    // A refresh, then a sort.
    meter.setPhase("refresh");
    list->scheduleRefresh();
    pumpUntil([&] { return list->isRefreshing() || idle(*list); });
    pumpUntil([&] { return idle(*list); });
    std::vector<QuerySort> bySize = {QuerySort{ColumnID::size, false}};
    meter.setPhase("sort");
    list->setSort(bySize);
    pumpUntil([&] { return idle(*list); });
    // Ten characters typed into the search field, 30 ms apart.
    meter.setPhase("search");
    QLineEdit* search = content->toolbar()->searchField();
    for (char c : std::string("photo 2019")) {
        QTest::keyClick(search, c);
        pumpFor(30);
    }
    pumpUntil([&] { return idle(*list); });
    // Every layout in turn.
    meter.setPhase("layouts");
    for (ListViewModel::Layout layout : ListViewModel::allLayouts) {
        list->setLayout(layout);
        pumpFor(50);
    }
    list->setLayout(ListViewModel::Layout::list);
    pumpUntil([&] { return idle(*list); });

    // The search typed above is cleared first: Check All checks the rows
    // in view, and they must be all million.
    search->clear();
    list->setSearchText({});
    pumpUntil(
        [&] { return idle(*list) && list->orderedIDs().size() == size_t(bench::kViewBenchRows); },
        60000);
    // The set of every row is made on a pool thread, as the table's Check
    // All makes it, while the event loop turns: making it here would be
    // the bench's own stall, counted against the next phase.
    ListViewModel::RowSet all;
    std::atomic<bool> made = false;
    ListViewModel::backgroundPool().start([&all, &made, ids = list->sharedOrderedIDs()] {
        all = ListViewModel::RowSet(ids->begin(), ids->end());
        made = true;
    });
    pumpUntil([&] { return made.load(); }, 60000);
    std::printf("checked rows: %zu\n", all.size());
    // Every row checked, then the summary's "More" menu built as it opens.
    meter.setPhase("check all");
    list->setChecked(std::move(all));
    pumpFor(50);
    QAction* moveToBin = nullptr;
    if (auto* summary = main.findChild<CheckedSummaryView*>()) {
        QMenu* more = summary->moreMenu();
        for (QAction* action : more->actions())
            if (action->text().startsWith("Move Checked") && action->isEnabled())
                moveToBin = action;
    }
    // "Move Checked to Bin…" up to its confirmation: the checked rows'
    // targets and sizes are read off the main thread, then it asks.
    double binConfirmMs = -1;
    const double anonymousBeforeBin = anonymousPeak->peakMB();
    anonymousPeak.emplace();
    meter.setPhase("move to bin");
    if (moveToBin) {
        QElapsedTimer untilAsked;
        untilAsked.start();
        moveToBin->trigger();
        binConfirmMs = answerBinQuestion(binPrompts, *app, untilAsked, "move to bin");
    } else {
        std::printf("move to bin: the item is missing or disabled\n");
    }
    pumpFor(100);
    meter.setPhase("uncheck");
    list->setChecked({});
    pumpFor(20);
    const double anonymousDuringBin = anonymousPeak->peakMB();

    // Every row selected, as Ctrl+A selects them in the table, then the
    // Move to Bin key over the selection up to its confirmation, through
    // row actions given the table's selection as the table gives it, with
    // the fake question and Bin.
    double selectionBinMs = -1;
    anonymousPeak.emplace();
    if (auto* grid = main.findChild<FileGridView*>()) {
        meter.setPhase("select all");
        grid->table()->selectAll();
        pumpFor(50);
        RowActions* selectionActions = fakeBinActions(*app, *list, binPrompts, binDesktop);
        meter.setPhase("selection to bin");
        QElapsedTimer untilAsked;
        untilAsked.start();
        selectionActions->handleKey(Qt::Key_Backspace, Qt::ControlModifier,
                                    [grid](RowActions::RowsDone done) {
                                        grid->coordinator().selectedRows(std::move(done));
                                    });
        selectionBinMs = answerBinQuestion(binPrompts, *app, untilAsked, "selection's move to bin");
        pumpFor(100);
        meter.setPhase("select none");
        grid->table()->clearSelection();
        pumpFor(20);
    } else {
        std::printf("selection's move to bin: the table is missing\n");
    }
    const double anonymousDuringSelectionBin = anonymousPeak->peakMB();
    const double rssWithList = peakRssMB();
    const double anonymousWithList = anonymousRssMB();
    anonymousPeak.reset();

    // A scan of a small tree: its progress and live refreshes reach the
    // status bar of its own list.
    meter.setPhase("scan");
    app->startScan({tree.path("scan")});
    pumpUntil([&] { return app->activeScan() != nullptr; }, 10000);
    pumpUntil([&] { return app->activeScan() == nullptr; });
    meter.stop();

    const double stall = meter.worstMs();
    const double peakAnonMB = wholeRun.peakMB();
    std::printf(
        "rows %lld, first painted page %.1f ms, longest main-thread stall %.1f ms, peak RSS %.0f "
        "MB\n",
        static_cast<long long>(bench::kViewBenchRows), firstPaintMs, stall, rssWithList);
    meter.printPhases();
    std::printf(
        "  peak RSS before the application: %.0f MB; anonymous memory with the list open: %.0f "
        "MB\n",
        rssBeforeApp, anonymousWithList);
    std::printf(
        "  largest anonymous memory: %.0f MB up to Check All, %.0f MB while Move to Bin reads the "
        "checked rows, %.0f MB while Move to Bin reads the selected rows\n",
        anonymousBeforeBin, anonymousDuringBin, anonymousDuringSelectionBin);
    if (json)
        std::printf(
            "{\"bench\": \"WindowBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f, "
            "\"binConfirmMs\": %.0f, \"binStallMs\": %.1f, \"selectionBinConfirmMs\": %.0f, "
            "\"selectionBinStallMs\": %.1f}\n",
            static_cast<long long>(bench::kViewBenchRows), firstPaintMs, stall, peakAnonMB,
            rssWithList, binConfirmMs, meter.phaseMs("move to bin"), selectionBinMs,
            meter.phaseMs("selection to bin"));
    delete content;
    app.reset();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
