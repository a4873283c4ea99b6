// The tree layout over the cached 1,000,000-row list whose "Inbox" folder
// holds 100,000 files (the library of TreeBench), offscreen, in a window of
// 1240 × 780: the time from handing the view its ids to the first painted
// top level without placeholders; the longest main-thread stall while
// expanding the wide folder with Right, scrolling it to the end (Ctrl+End,
// then a scroll-bar drag in 40 steps), sorting by a header click on the
// size, a refresh arriving (a new version), filtering (a search typed one
// key per 100 ms, until the folders with matches are shown) and a branch
// expansion with `*`; and the memory with the wide folder expanded (peak
// and anonymous resident size).
//
// Usage: TreeLayoutBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB", "peakRssMB",
// "anonRssMB"}.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <optional>

#include "app/layouts/widgets/TreeLayoutView.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/list/TableColumnPlan.h"
#include "app/model/FolderAccess.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kTreeRows = 1000000;
constexpr int64_t kTreeWideFolderRows = 100000;
const char* const kTreeRoot = "/home/me/Pictures";
// The list TreeBench builds, so the two share one cached library.
const char* const kTreeListName = "Tree bench 1M with a 100k folder v1";

bool treeIdle(const ListViewModel& list, TreeLayoutView& view) {
    return !list.isRefreshing() && !list.refreshPending() && !view.model().hasPending() &&
           !view.model().isLoading() && !view.model().matchesLoading() &&
           !view.model().reloadScheduled();
}

// Notes when the outline's viewport is first painted with rows, after
// `armed` was set, with the record of every file row on screen read.
class TreeFilledPaint : public QObject {
  public:
    explicit TreeFilledPaint(TreeLayoutView& view) : view_(view) {}
    std::optional<QElapsedTimer> armed;
    std::optional<double> ms;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || !armed || ms) return false;
        TreeOutlineView* outline = view_.outline();
        TreeModel& model = view_.model();
        if (model.rowCount() == 0) return false;
        const int height = outline->viewport()->height();
        for (int y = 1; y < height; y += TreeModel::kRowHeight) {
            const QModelIndex at = outline->indexAt(QPoint(40, y));
            if (!at.isValid()) break;
            const TreeNode* item = model.node(at);
            if (item && item->key.isFile() && !model.source().cache().peek(item->key.rowID()))
                return false;
        }
        ms = double(armed->nsecsElapsed()) / 1e6;
        return false;
    }

  private:
    TreeLayoutView& view_;
};

QModelIndex topLevelNamed(TreeModel& model, const QString& name) {
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row, 0);
        const TreeNode* item = model.node(at);
        if (item && item->isFolder() && QString::fromStdString(item->folder->name) == name)
            return at;
    }
    return {};
}

int run(bool json) {
    // The process's own memory over the whole run, every action included.
    bench::AnonymousRssPeak wholeRun;
    const bench::BenchList cached =
        bench::cachedBenchList("kelvane-treebench", kTreeListName, kTreeRows, kTreeRoot,
                               bench::RecordGenerator(kTreeRoot, kTreeWideFolderRows));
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
    meter.setPhase("first paint");
    QElapsedTimer clock;
    clock.start();
    auto* view = new TreeLayoutView(list, columns, *preferences, &access, {}, &window);
    TreeFilledPaint paint(*view);
    paint.armed.emplace(clock);
    view->outline()->viewport()->installEventFilter(&paint);
    view->resize(window.size());
    view->show();
    bench::pumpUntil([&] { return paint.ms.has_value(); }, 20000);
    const double firstPaintMs = paint.ms.value_or(-1);
    bench::pumpUntil([&] { return treeIdle(list, *view); });
    TreeOutlineView* outline = view->outline();
    TreeModel& model = view->model();
    outline->setFocus();

    meter.setPhase("expand wide");
    QElapsedTimer expandClock;
    expandClock.start();
    const QModelIndex inbox = topLevelNamed(model, QStringLiteral("Inbox"));
    outline->setCurrentIndex(inbox);
    QTest::keyClick(outline, Qt::Key_Right);
    bench::pumpUntil([&] { return model.rowCount(inbox) >= kTreeWideFolderRows; }, 60000);
    const double expandMs = double(expandClock.nsecsElapsed()) / 1e6;
    bench::pumpFor(300);

    meter.setPhase("scroll wide");
    QTest::keyClick(outline, Qt::Key_End, Qt::ControlModifier);
    bench::pumpFor(300);
    QScrollBar* bar = outline->verticalScrollBar();
    for (int step = 0; step <= 40; ++step) {
        bar->setSliderDown(true);
        bar->setSliderPosition(int(int64_t(bar->maximum()) * step / 40));
        bench::pumpFor(25);
    }
    bar->setSliderDown(false);
    bench::pumpFor(300);
    const double wideRss = bench::peakRssMB();
    const double wideAnonRss = bench::anonymousRssMB();
    const size_t fileNodes = model.fileItemCount();

    meter.setPhase("sort");
    QHeaderView* header = outline->header();
    const int sizeSection = *sectionOfIdentifier("size");
    const int before = model.reloadCount();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(sizeSection) + 10, 5));
    bench::pumpUntil([&] { return model.reloadCount() > before && treeIdle(list, *view); });
    bench::pumpFor(300);

    meter.setPhase("refresh");
    const int64_t version = list.version();
    list.scheduleRefresh();
    bench::pumpUntil([&] { return list.version() > version && treeIdle(list, *view); });
    bench::pumpFor(300);

    meter.setPhase("filter");
    std::string typed;
    for (char c : std::string("IMG_4711")) {
        typed += c;
        list.setSearchText(typed);
        bench::pumpFor(100);
    }
    bench::pumpUntil([&] { return model.matchesFor().has_value() && treeIdle(list, *view); });
    const size_t matchingFolders = model.matches().size();
    bench::pumpFor(300);
    list.setSearchText("");
    bench::pumpUntil([&] { return !model.matchesFor() && treeIdle(list, *view); });
    bench::pumpFor(300);

    meter.setPhase("branch");
    outline->collapseAll();
    const QModelIndex year = topLevelNamed(model, QStringLiteral("Year 2003"));
    outline->setCurrentIndex(year);
    QTest::keyClick(outline, Qt::Key_Asterisk);
    bench::pumpUntil([&] { return treeIdle(list, *view); });
    bench::pumpFor(300);
    const int shownAfterBranch = model.shownRowCount();
    meter.stop();

    const double stall = meter.worstMs();
    std::printf(
        "rows %lld, first top level %.1f ms, wide folder expanded in %.0f ms, longest stall "
        "%.1f ms, peak RSS %.0f MB with the wide folder expanded (anonymous %.0f MB, %zu file "
        "nodes made), %zu folders with matches, %d rows after the branch expansion\n",
        static_cast<long long>(rows), firstPaintMs, expandMs, stall, wideRss, wideAnonRss,
        fileNodes, matchingFolders, shownAfterBranch);
    meter.printPhases();
    if (json)
        std::printf(
            "{\"bench\": \"TreeLayoutBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f, \"anonRssMB\": "
            "%.0f}\n",
            static_cast<long long>(rows), firstPaintMs, stall, wholeRun.peakMB(), wideRss,
            wideAnonRss);
    delete view;
    ListViewModel::backgroundPool().waitForDone();
    TreeModel::kindPool().waitForDone();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
