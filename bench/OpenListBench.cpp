// The open list's state over the cached 1M-row list of ViewBench: the time
// from making the list state to its applied first refresh, a refresh after
// a change of the search, and a refresh with every row selected and a
// filter that keeps half of them. Each reports, beside the whole time, the
// main-thread share: applying the result (from the end of the background
// reads to the end of the event that applied them), which must stay within
// a frame (16 ms) without a selection.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

#include "app/list/ListViewModel.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kRows = bench::kViewBenchRows;

bench::BenchList& benchList() {
    static int argc = 1;
    static char name[] = "OpenListBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        auto* a = new QCoreApplication(argc, argv);
        FileStore::designateMainThread();
        return a;
    }();
    (void)app;
    static bench::BenchList list = bench::viewBenchList();
    return list;
}

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Turns the event loop until the list is idle; the seconds the main thread
// spent applying the last result.
double settle(ListViewModel& list) {
    double appliedAt = 0;
    auto connection = QObject::connect(&list, &ListViewModel::isRefreshingChanged, [&] {
        if (!list.isRefreshing()) appliedAt = nowSeconds();
    });
    double share = 0;
    while (list.isRefreshing() || list.refreshPending() || list.version() == 0) {
        appliedAt = 0;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (appliedAt > 0) share = nowSeconds() - appliedAt;
    }
    QObject::disconnect(connection);
    return share;
}

std::unique_ptr<ListViewModel> openList() {
    bench::BenchList& b = benchList();
    return std::make_unique<ListViewModel>(b.store, b.list, b.store->lists().info(b.list),
                                           Preferences::inMemory());
}

void BM_OpenToFirstRefresh(benchmark::State& state) {
    benchList();
    double share = 0;
    size_t rows = 0;
    for (auto _ : state) {
        auto list = openList();
        share += settle(*list);
        rows = list->orderedIDs().size();
        state.PauseTiming();
        list.reset();
        ListViewModel::backgroundPool().waitForDone();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["mainThreadMs"] = 1000 * share / double(state.iterations());
}
BENCHMARK(BM_OpenToFirstRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefreshAfterSearch(benchmark::State& state) {
    auto list = openList();
    settle(*list);
    double share = 0;
    int i = 0;
    for (auto _ : state) {
        list->setSearchText(i++ % 2 ? "4711" : "jpg");
        share += settle(*list);
    }
    state.counters["rows"] = double(list->orderedIDs().size());
    state.counters["mainThreadMs"] = 1000 * share / double(state.iterations());
}
BENCHMARK(BM_RefreshAfterSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshKeepingHalfOfAllSelected(benchmark::State& state) {
    auto list = openList();
    settle(*list);
    const ListViewModel::RowSet all(list->orderedIDs().begin(), list->orderedIDs().end());
    double share = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list->setQuickFilter({});
        settle(*list);
        list->setSelection(all);
        state.ResumeTiming();
        QuickFilter half;
        half.largerThan = 10000000;
        list->setQuickFilter(half);
        share += settle(*list);
    }
    state.counters["rows"] = double(list->orderedIDs().size());
    state.counters["selected"] = double(list->selection().size());
    state.counters["mainThreadMs"] = 1000 * share / double(state.iterations());
}
BENCHMARK(BM_RefreshKeepingHalfOfAllSelected)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kel
