// Views of a stored list of 1M rows: the first page (ordered ids and the
// records of the first 50) sorted by size, by name and by path, a filtered
// view (images over 1 MB), name searches, and totals. Every one must stay
// interactive. The list is built once through the list writer and kept in
// the temporary directory between runs (kelvane-viewbench/Library.sqlite;
// delete it to build it again).
#include <benchmark/benchmark.h>

#include "store/views/ViewSpec.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kRows = bench::kViewBenchRows;
constexpr size_t kPageRows = 50;

bench::BenchList& benchList() {
    static bench::BenchList list = bench::viewBenchList();
    return list;
}

ViewSpec baseView() {
    ViewSpec view;
    view.list = benchList().list;
    return view;
}

// What the table does to show a view: its ordered ids, then the records of
// the first page.
void showFirstPage(benchmark::State& state, const ViewSpec& view) {
    FileStore& store = *benchList().store;
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<RowID> ids = store.viewIDs(view);
        rows = ids.size();
        ids.resize(std::min(ids.size(), kPageRows));
        std::vector<FileRecord> page = store.records(ids);
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["rows"] = double(rows);
}

void BM_FirstPageBySize(benchmark::State& state) {
    ViewSpec view = baseView();
    view.sort = {QuerySort{ColumnID::size, false}};
    showFirstPage(state, view);
}

void BM_FirstPageBySizeFilesOnly(benchmark::State& state) {
    ViewSpec view = baseView();
    view.sort = {QuerySort{ColumnID::size, false}};
    view.includeFolderRows = false;
    showFirstPage(state, view);
}

void BM_FirstPageByName(benchmark::State& state) {
    ViewSpec view = baseView();
    view.sort = {QuerySort{ColumnID::name, true}};
    showFirstPage(state, view);
}

void BM_FirstPageByPath(benchmark::State& state) {
    ViewSpec view = baseView();
    view.sort = {QuerySort{ColumnID::path, true}};
    showFirstPage(state, view);
}

void BM_FirstPageUnsorted(benchmark::State& state) {
    showFirstPage(state, baseView());
}

void BM_FilteredImagesOver1MB(benchmark::State& state) {
    ViewSpec view = baseView();
    view.filter = QueryFilter::andOf(
        {QueryFilter::kind({FileKind::image}),
         QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(1000000))});
    showFirstPage(state, view);
}

void BM_NameContains(benchmark::State& state) {
    ViewSpec view = baseView();
    view.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text("4711"));
    showFirstPage(state, view);
}

void BM_NameSearchNarrow(benchmark::State& state) {
    ViewSpec view = baseView();
    view.nameSearch = ViewSpec::nameSearchFromText("4711");
    showFirstPage(state, view);
}

void BM_NameSearchBroad(benchmark::State& state) {
    ViewSpec view = baseView();
    view.nameSearch = ViewSpec::nameSearchFromText("jpg");
    showFirstPage(state, view);
}

void BM_Totals(benchmark::State& state) {
    FileStore& store = *benchList().store;
    ViewSpec view = baseView();
    for (auto _ : state) benchmark::DoNotOptimize(store.viewTotals(view));
}

void BM_TotalsFiltered(benchmark::State& state) {
    FileStore& store = *benchList().store;
    ViewSpec view = baseView();
    view.filter = QueryFilter::kind({FileKind::image});
    for (auto _ : state) benchmark::DoNotOptimize(store.viewTotals(view));
}

#define VIEW_BENCHMARK(name)            \
    BENCHMARK(name)                     \
        ->Repetitions(7)                \
        ->Iterations(1)                 \
        ->ReportAggregatesOnly(true)    \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()

VIEW_BENCHMARK(BM_FirstPageBySize);
VIEW_BENCHMARK(BM_FirstPageBySizeFilesOnly);
VIEW_BENCHMARK(BM_FirstPageByName);
VIEW_BENCHMARK(BM_FirstPageByPath);
VIEW_BENCHMARK(BM_FirstPageUnsorted);
VIEW_BENCHMARK(BM_FilteredImagesOver1MB);
VIEW_BENCHMARK(BM_NameContains);
VIEW_BENCHMARK(BM_NameSearchNarrow);
VIEW_BENCHMARK(BM_NameSearchBroad);
VIEW_BENCHMARK(BM_Totals);
VIEW_BENCHMARK(BM_TotalsFiltered);

}  // namespace
}  // namespace kel
