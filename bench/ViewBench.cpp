// Views of a stored list of 1M rows: the first page (ordered ids and the
// records of the first 50) sorted by size, by name and by path, a filtered
// view (images over 1 MB), name searches, and totals. Every one must stay
// interactive. The list is built once through the list writer and kept in
// the temporary directory between runs (kelvane-viewbench/Library.sqlite;
// delete it to build it again).
//
// Each view runs twice in one run: "/before" on a copy of the library as
// the build before the lists' kept view orders and kept attributes left
// it, "/after" on the library as it is now. BM_Migration migrates such a
// copy (its time, and the library's bytes before and after).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "store/db/Migrator.h"
#include "store/format/Schema.h"
#include "store/views/ViewSpec.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kRows = bench::kViewBenchRows;
constexpr size_t kPageRows = 50;

bench::BenchList& afterList() {
    static bench::BenchList list = bench::viewBenchList();
    return list;
}

bench::BenchList& beforeList() {
    static bench::BenchList list =
        bench::withoutViewOrders(afterList(), "kelvane-viewbench-before");
    return list;
}

// The library the running benchmark reads: before or after.
bench::BenchList* current = nullptr;

bench::BenchList& benchList() {
    return *current;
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
        std::vector<RowID> ids = store.views().viewIDs(view);
        rows = ids.size();
        ids.resize(std::min(ids.size(), kPageRows));
        std::vector<FileRecord> page = store.views().records(ids);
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
    for (auto _ : state) benchmark::DoNotOptimize(store.views().viewTotals(view));
}

void BM_TotalsFiltered(benchmark::State& state) {
    FileStore& store = *benchList().store;
    ViewSpec view = baseView();
    view.filter = QueryFilter::kind({FileKind::image});
    for (auto _ : state) benchmark::DoNotOptimize(store.views().viewTotals(view));
}

// The library as the build before the kept view orders left it, migrated by
// opening it: the time of the migration, and the library's bytes before
// and after.
void BM_Migration(benchmark::State& state) {
    const bench::BenchList& before = beforeList();
    const int64_t bytesBefore = bench::libraryBytes(*before.store);
    const std::filesystem::path place =
        std::filesystem::temp_directory_path() / "kelvane-viewbench-migration";
    double seconds = 0;
    int64_t bytesAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(place);
        std::filesystem::create_directories(place);
        std::filesystem::copy_file(before.store->url().bytes(), place / "Library.sqlite");
        {
            auto older = FileStore::open(FilePath((place / "Library.sqlite").string()),
                                         FileStore::applicationOptions());
            older->performWrite([](db::Connection& c) {
                for (std::string_view identifier :
                     {schema::kMigrationListViewOrders, schema::kMigrationListAttributes})
                    c.run("DELETE FROM kel_migration WHERE identifier = ?",
                          std::string(identifier));
            });
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto migrated = FileStore::open(FilePath((place / "Library.sqlite").string()),
                                        FileStore::applicationOptions());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        bytesAfter = bench::libraryBytes(*migrated);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(place);
    state.counters["seconds"] = seconds;
    state.counters["MB_before"] = double(bytesBefore) / 1e6;
    state.counters["MB_after"] = double(bytesAfter) / 1e6;
    state.counters["growth_pct"] = 100.0 * double(bytesAfter - bytesBefore) / double(bytesBefore);
}

// Registers the benchmark twice, reading the library before and after.
void registerBeforeAndAfter(const char* name, void (*body)(benchmark::State&)) {
    for (bool after : {false, true}) {
        benchmark::RegisterBenchmark((std::string(name) + (after ? "/after" : "/before")).c_str(),
                                     [body, after](benchmark::State& state) {
                                         current = after ? &afterList() : &beforeList();
                                         body(state);
                                     })
            ->Repetitions(7)
            ->Iterations(1)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

#define VIEW_BENCHMARK(name) registerBeforeAndAfter(#name, name)

[[maybe_unused]] const bool registered = [] {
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
    benchmark::RegisterBenchmark("BM_Migration", BM_Migration)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace kel
