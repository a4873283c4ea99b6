// The PDF table and the XLSX workbook writers over the stored 1M-row list of
// the view benchmark, into a file: PDF of 10k and 100k rows (5 columns) with
// pages per second; XLSX of 250k and 1M rows (10 columns), and one run of 1,048,576 rows that rolls
// over onto "Files (2)". Each reports the file size and the process's peak RSS; run one benchmark
// per process (--benchmark_filter) to read a peak per case.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "export/Exporter.h"
#include "kit/StoreRecordSource.h"
#include "testing/BenchLibrary.h"
#include "testing/Files.h"

namespace kel {
namespace {

constexpr int64_t kRows = bench::kViewBenchRows;

bench::BenchList& benchList() {
    static bench::BenchList list = bench::viewBenchList();
    return list;
}

std::string benchTarget(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// The first `rows` records of `inner`, passed over again from its start as
// often as needed, so a 1M list can feed any number of rows.
class CyclingSource : public ExportRecordSource {
  public:
    CyclingSource(const ExportRecordSource& inner, int64_t rows) : inner_(inner), rows_(rows) {}
    int64_t count(const CancellationToken&) const override { return rows_; }
    std::unique_ptr<ExportBatchStream> batches() const override {
        return std::make_unique<Stream>(*this);
    }

  private:
    struct Stream : ExportBatchStream {
        explicit Stream(const CyclingSource& s) : source(s), inner(s.inner_.batches()) {}
        std::optional<ExportBatch> next(const CancellationToken& token) override {
            if (left <= 0) return std::nullopt;
            std::optional<ExportBatch> batch = inner->next(token);
            if (!batch) {
                inner = source.inner_.batches();
                batch = inner->next(token);
                if (!batch) return std::nullopt;
            }
            if (int64_t(batch->size()) > left) batch = batch->first(size_t(left));
            left -= int64_t(batch->size());
            return batch;
        }
        const CyclingSource& source;
        std::unique_ptr<ExportBatchStream> inner;
        int64_t left = source.rows_;
    };
    const ExportRecordSource& inner_;
    int64_t rows_;
};

void BM_PdfTable(benchmark::State& state) {
    const int64_t rows = state.range(0);
    bench::BenchList& list = benchList();
    ViewSpec view;
    view.list = list.list;
    ExportOptions options(ExportOptions::defaultColumns(), SizeUnit::automatic, {}, "Bench");
    options.locale = "en_US";
    const Exporter exporter(options);
    const FilePath target(benchTarget("kelvane-bench.pdf"));
    for (auto _ : state) {
        StoreRecordSource stored = StoreRecordSource::forView(list.store, view);
        CyclingSource source(stored, rows);
        exporter.exportFile(source, ExportFormat::pdf, target);
    }
    const int64_t pages = rows <= 30 ? 1 : 1 + (rows - 30 + 32) / 33;
    state.counters["pages/s"] =
        benchmark::Counter(double(pages * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(std::filesystem::file_size(target.bytes())) / 1e6;
    state.counters["peakRSS_MB"] = double(testing::peakResidentKilobytes()) / 1024;
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    std::filesystem::remove(target.bytes());
}

void BM_XlsxFromStore(benchmark::State& state) {
    const int64_t rows = state.range(0);
    bench::BenchList& list = benchList();
    ViewSpec view;
    view.list = list.list;
    ExportOptions options({ColumnID::name, ColumnID::date, ColumnID::kind, ColumnID::size,
                           ColumnID::path, ColumnID::dateCreated, ColumnID::tags,
                           ColumnID::pixelWidth, ColumnID::fNumber, ColumnID::md5},
                          SizeUnit::automatic, {}, "Bench");
    options.legacyCompatible = false;
    options.hyperlinks = true;
    options.timeZone = "UTC";
    const Exporter exporter(options);
    const FilePath target(benchTarget("kelvane-bench.xlsx"));
    for (auto _ : state) {
        StoreRecordSource stored = StoreRecordSource::forView(list.store, view);
        CyclingSource source(stored, rows);
        exporter.exportFile(source, ExportFormat::xlsx, target);
    }
    state.counters["MB"] = double(std::filesystem::file_size(target.bytes())) / 1e6;
    state.counters["peakRSS_MB"] = double(testing::peakResidentKilobytes()) / 1024;
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    std::filesystem::remove(target.bytes());
}

BENCHMARK(BM_PdfTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XlsxFromStore)
    ->Arg(250000)
    ->Arg(1000000)
    ->Arg(1048576)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace kel
