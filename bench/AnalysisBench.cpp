// The analyses over a stored list of 1M rows: the record stream with the
// statistics' columns alone and feeding the statistics builder, column
// breakdowns of five columns next to the stream of those columns, and the
// insight cards (probe and tallies) next to the tally stream. Each reports
// rows per second. The list is kept in the temporary directory as
// kelvane-analysisbench/Library.sqlite and built when missing.
#include <benchmark/benchmark.h>

#include "analysis/breakdown/ColumnBreakdown.h"
#include "analysis/stats/FolderStatsBuilder.h"
#include "analysis/views/InsightsOfView.h"
#include "store/views/ViewSpec.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kRows = bench::kViewBenchRows;

bench::BenchList& benchList() {
    static bench::BenchList list = bench::viewBenchList("kelvane-analysisbench");
    return list;
}

ViewSpec baseView() {
    ViewSpec view;
    view.list = benchList().list;
    return view;
}

const std::vector<ColumnID> kBreakdownColumns = {
    ColumnID::kind, ColumnID::tags, ColumnID::cameraMake, ColumnID::pixelWidth, ColumnID::album};

void countRows(benchmark::State& state, int64_t rows) {
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The stream alone with the given columns.
void streamOnly(benchmark::State& state, const std::vector<ColumnID>& columns) {
    FileStore& store = *benchList().store;
    ViewSpec view = baseView();
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        store.views().forEachRecord(view, columns, [&](FileRecord&& r) {
            benchmark::DoNotOptimize(r.id);
            ++rows;
            return true;
        });
    }
    countRows(state, rows);
}

void BM_StreamStatisticsColumns(benchmark::State& state) {
    streamOnly(state, FolderStats::columnsRead());
}

void BM_StreamIntoStatisticsBuilder(benchmark::State& state) {
    FileStore& store = *benchList().store;
    ViewSpec view = baseView();
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        FolderStats::Builder builder(
            FolderStats::Options(12, TimePoint::now(), Calendar::current(), std::nullopt, 200));
        store.views().forEachRecord(view, FolderStats::columnsRead(), [&](FileRecord&& r) {
            builder.add(r);
            ++rows;
            return true;
        });
        FolderStats stats = builder.build();
        benchmark::DoNotOptimize(stats.totals.files);
    }
    countRows(state, rows);
}

void BM_StreamBreakdownColumns(benchmark::State& state) {
    streamOnly(state, {ColumnID::size, ColumnID::kind, ColumnID::tags, ColumnID::cameraMake,
                       ColumnID::pixelWidth, ColumnID::album});
}

void BM_BreakdownOfFiveColumns(benchmark::State& state) {
    FileStore& store = *benchList().store;
    ViewSpec view = baseView();
    for (auto _ : state) {
        ColumnBreakdown::Result result =
            ColumnBreakdown::compute(store, view, kBreakdownColumns, 12, nullptr);
        benchmark::DoNotOptimize(result.size());
    }
    countRows(state, kRows);
}

void BM_StreamTallyColumns(benchmark::State& state) {
    streamOnly(state, {ColumnID::size, ColumnID::duplicateGroup});
}

void BM_InsightCards(benchmark::State& state) {
    FileStore& store = *benchList().store;
    ViewSpec view = baseView();
    for (auto _ : state) {
        std::vector<Insight> cards = Insights::derive(store, view, TimePoint::now());
        benchmark::DoNotOptimize(cards.size());
    }
    // Rows of the whole list per second, for comparison with one stream.
    countRows(state, kRows);
}

BENCHMARK(BM_StreamStatisticsColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StreamIntoStatisticsBuilder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StreamBreakdownColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BreakdownOfFiveColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StreamTallyColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsightCards)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kel
