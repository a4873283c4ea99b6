// The text writers' own cost and the share of reading rows from the store:
// CSV and modern JSON of records in memory through a RecordArraySource, and
// CSV, modern JSON and HTML of a stored list of 1M rows through a
// StoreRecordSource (written to /dev/null, so memory stays flat), next to
// streaming the same rows with viewRecordStream alone. The stored list is
// the view benchmark's (kelvane-viewbench/Library.sqlite, built once).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "export/Exporter.h"
#include "export/RecordArraySource.h"
#include "export/text/TextExport.h"
#include "kit/StoreRecordSource.h"
#include "store/views/RecordStream.h"
#include "store/views/ViewSpec.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kRows = bench::kViewBenchRows;
constexpr int64_t kMemoryRows = 200000;

bench::BenchList& benchList() {
    static bench::BenchList list = bench::viewBenchList();
    return list;
}

const std::vector<FileRecord>& memoryRecords() {
    static const std::vector<FileRecord> records =
        bench::RecordGenerator(bench::kViewBenchRoot).batch(0, kMemoryRows);
    return records;
}

ExportOptions benchOptions() {
    ExportOptions options(ExportOptions::defaultColumns(), SizeUnit::automatic, {}, "Bench");
    options.locale = "en_US";
    options.legacyCompatible = false;
    options.legacySkipUntitledColumns = false;
    return options;
}

void exportInMemory(benchmark::State& state, ExportFormat format) {
    const Exporter exporter(benchOptions());
    memoryRecords();  // made before the timing starts
    size_t bytes = 0;
    for (auto _ : state) bytes = exporter.exportRecords(memoryRecords(), format).size();
    state.SetItemsProcessed(int64_t(state.iterations()) * kMemoryRows);
    state.counters["MB"] = double(bytes) / 1e6;
}

void exportFromStore(benchmark::State& state, ExportFormat format) {
    bench::BenchList& list = benchList();
    ViewSpec view;
    view.list = list.list;
    const ColumnRenderer renderer(benchOptions());
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        StoreRecordSource source = StoreRecordSource::forView(list.store, view);
        TextOutput output(fd);
        TextExport::run(format, renderer, source, output);
    }
    ::close(fd);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_CsvInMemory(benchmark::State& state) {
    exportInMemory(state, ExportFormat::csv);
}
void BM_ModernJsonInMemory(benchmark::State& state) {
    exportInMemory(state, ExportFormat::json);
}
void BM_CsvFromStore(benchmark::State& state) {
    exportFromStore(state, ExportFormat::csv);
}
void BM_ModernJsonFromStore(benchmark::State& state) {
    exportFromStore(state, ExportFormat::json);
}
void BM_HtmlFromStore(benchmark::State& state) {
    exportFromStore(state, ExportFormat::html);
}

void BM_StreamOnly(benchmark::State& state) {
    bench::BenchList& list = benchList();
    ViewSpec view;
    view.list = list.list;
    for (auto _ : state) {
        auto stream =
            list.store->views().viewRecordStream(view, StoreRecordSource::kDefaultBatchSize);
        size_t rows = 0;
        while (auto batch = stream->next()) rows += batch->size();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

BENCHMARK(BM_CsvInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModernJsonInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CsvFromStore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ModernJsonFromStore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HtmlFromStore)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kel
