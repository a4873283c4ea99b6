// Writing lists through the list writer: rows per second for 100k and 1M
// generated records with a realistic mix of columns, the log's peak size,
// and the cost of finishing a list just below and at the index threshold.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "store/FileStore.h"
#include "store/write/ListWriter.h"
#include "testing/BenchRecords.h"

namespace kel {
namespace {

using bench::BenchFolder;
using bench::RecordGenerator;

// Both benchmarks open a new store in a folder of its own for each iteration, generate records and
// hand them to one list writer in batches of at most 256, ending with finish. The first makes its
// batches before the clock runs, so its time covers making the writer, appending and finishing.
// The second appends with the clock paused and times finish alone. fileSize samples the log
// between appends and gives 0 when stat fails, so a log that does not exist yet leaves the peak
// unchanged.
int64_t fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

FileStore::Options benchOptions() {
    return FileStore::applicationOptions();
}

void BM_WriteList(benchmark::State& state) {
    const int64_t rows = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        auto store = FileStore::open(folder.file("Library.sqlite"), benchOptions());
        RecordGenerator generator("/home/me/Pictures");
        std::vector<std::vector<FileRecord>> batches;
        // The last batch takes what is left: 100000 rows make 390 full batches and one of 160.
        for (int64_t first = 0; first < rows; first += 256)
            batches.push_back(generator.batch(first, std::min<int64_t>(256, rows - first)));
        // SQLite keeps the write-ahead log beside the database, under the same name plus "-wal".
        const std::string wal = store->url().bytes() + "-wal";
        int64_t walPeak = 0;
        state.ResumeTiming();

        auto writer =
            store->lists().makeListWriter("Bench", std::nullopt, {FilePath("/home/me/Pictures")},
                                          std::nullopt, "bench", TimePoint::now());
        for (const auto& batch : batches) {
            writer->appendBatch(batch);
            // Read after every append, because a checkpoint that truncates the log would hide an
            // earlier peak from a single reading at the end. The stat call counts in the measured
            // time.
            walPeak = std::max(walPeak, fileSize(wal));
        }
        writer->finish();

        state.PauseTiming();
        state.counters["walPeakMB"] = double(walPeak) / (1024.0 * 1024.0);
        state.counters["rows"] = double(rows);
        // Freeing the records and this store handle stays off the clock.
        batches.clear();
        store.reset();
        state.ResumeTiming();
    }
    // kIsRate divides the total by elapsed time, which UseRealTime makes wall-clock time, so
    // waiting for the disk counts: 1000000 rows in 4 s give 250000.
    state.counters["rowsPerSecond"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteList)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Only the finish is timed: at 300000 rows the list gets its own indexes.
void BM_FinishList(benchmark::State& state) {
    const int64_t rows = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        auto store = FileStore::open(folder.file("Library.sqlite"), benchOptions());
        RecordGenerator generator("/home/me/Pictures");
        auto writer =
            store->lists().makeListWriter("Bench", std::nullopt, {FilePath("/home/me/Pictures")},
                                          std::nullopt, "bench", TimePoint::now());
        for (int64_t first = 0; first < rows; first += 256)
            writer->appendBatch(generator.batch(first, std::min<int64_t>(256, rows - first)));
        state.ResumeTiming();

        KelvaneInfo info = writer->finish();

        state.PauseTiming();
        // Taken from what finish returned, so the output itself shows on which side of the
        // threshold the run fell.
        state.counters["indexed"] = info.isIndexed ? 1 : 0;
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FinishList)
    ->Arg(299999)
    ->Arg(300000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kel
