// Reads and writes of whole stored lists at 200k rows: streaming every
// record in batches of 1000 through the bounded queue, the portable query
// sorted by a numeric column (ordered by SQLite) and by name (ordered in
// memory by the data model), and saving every row as a new list.
#include <benchmark/benchmark.h>

#include "model/Calendar.h"
#include "model/FileQuery.h"
#include "store/FileStore.h"
#include "store/views/RecordStream.h"
#include "store/write/ListWriter.h"
#include "testing/BenchRecords.h"

namespace kel {
namespace {

// One store with a single generated list is built on first use and then shared by all the
// benchmarks here. Each takes it from benchList before its timed loop, so building it is never
// measured. The stream and the copy work from the row IDs gathered at build time, while the two
// query benchmarks share queryBench and differ only in the sort column. The copy benchmark
// discards each list it makes, which leaves the shared store with the one source list for the next
// pass.
constexpr int64_t kRows = 200000;
const char* const kRoot = "/home/me/Pictures";

struct BenchList {
    // Declared before the store, so it is destroyed after it: the database's folder outlives this
    // handle to the store.
    bench::BenchFolder folder;
    std::shared_ptr<FileStore> store;
    ListID list;
    std::vector<RowID> ids;
};

BenchList& benchList() {
    // A function-local static, because the library may call a benchmark function several times
    // while it settles the iteration count, and each call would otherwise write the 200000 rows
    // again.
    static BenchList bench = [] {
        BenchList b;
        b.store = FileStore::open(b.folder.file("Library.sqlite"), FileStore::applicationOptions());
        bench::RecordGenerator generator(kRoot);
        auto writer =
            b.store->lists().makeListWriter("Lists bench", std::nullopt, {FilePath(kRoot)},
                                            std::nullopt, "bench", TimePoint::now());
        for (int64_t first = 0; first < kRows; first += 2000)
            writer->appendBatch(generator.batch(first, std::min<int64_t>(2000, kRows - first)));
        b.list = writer->finish().id;
        // The query needs the list's ID, which only finish returns, so the writer has to be done
        // first.
        b.ids = b.store->views().queryIDs(FileQuery(), b.list, TimePoint::now(), Calendar::utc());
        return b;
    }();
    return bench;
}

void BM_StreamEveryRecord(benchmark::State& state) {
    BenchList& b = benchList();
    size_t records = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter holds the records of one pass and not a running sum.
        // Only an empty optional ends the stream; an empty batch would just add 0.
        records = 0;
        auto stream = b.store->views().recordStream(b.ids, 1000);
        while (std::optional<RecordStream::Batch> batch = stream->next()) records += batch->size();
    }
    state.counters["records"] = double(records);
    // The count is for one pass, and this flag multiplies it by the iterations before dividing by
    // the time.
    state.counters["recordsPerSecond"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StreamEveryRecord)->Unit(benchmark::kMillisecond);

void queryBench(benchmark::State& state, ColumnID column) {
    BenchList& b = benchList();
    FileQuery query;
    query.sort = {QuerySort{column, false}};
    // At most 50 IDs come back, so the time goes to finding and ordering the rows more than to
    // returning a long result.
    query.limit = 50;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            b.store->views().queryIDs(query, b.list, TimePoint::now(), Calendar::utc()));
}

void BM_QueryBySizeInSQL(benchmark::State& state) {
    queryBench(state, ColumnID::size);
}
BENCHMARK(BM_QueryBySizeInSQL)->Unit(benchmark::kMillisecond);

void BM_QueryByNameInMemory(benchmark::State& state) {
    queryBench(state, ColumnID::name);
}
BENCHMARK(BM_QueryByNameInMemory)->Unit(benchmark::kMillisecond);

void BM_MakeListOfEveryRow(benchmark::State& state) {
    BenchList& b = benchList();
    for (auto _ : state) {
        const ListID made =
            b.store->lists().makeList("Copy", b.list, b.ids, std::nullopt, false, 2000);
        // Discarding is paused out of the time, and it keeps copies from piling up: the second
        // iteration starts with the same lists as the first.
        state.PauseTiming();
        b.store->lists().discardList(made);
        state.ResumeTiming();
    }
    state.counters["rowsPerSecond"] =
        benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MakeListOfEveryRow)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kel
