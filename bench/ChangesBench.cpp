// The readers of stored history on a tracked folder of 10 snapshots of N
// rows (default 200k; KEL_CHANGES_BENCH_ROWS=1000000 for the full size):
//   - the versions of one file across all snapshots, by identity and by
//     path (the inspector asks on every selection), with and without the
//     per-snapshot identity index;
//   - building that index on one finished snapshot (its cost on a scan's
//     finish);
//   - matchCount with a search text over 1M synthetic entries;
//   - changeRows of a page of 50 at offset N - 50 of a comparison that
//     lists every row.
// The library is built once and kept in the temporary directory
// (kelvane-changesbench-N/); delete it to build it again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "store/FileStore.h"
#include "store/diff/ChangeRows.h"
#include "store/diff/DiffEngine.h"
#include "store/diff/DiffOptions.h"
#include "store/history/FileVersions.h"
#include "store/history/TrackedFolder.h"
#include "store/library/IdentityIndex.h"
#include "store/types/ListStates.h"
#include "store/write/ListWriter.h"

namespace kel {
namespace {

// Each stored row lies below this root, and it is also the folder that library() tracks, so
// relativePathOf() gives the part of a path that follows it.
const char* const kRoot = "/home/me/Pictures";
constexpr int kSnapshots = 10;

// Text that is not a number reads as 0 and is raised to 1000, as is any smaller value. That floor
// also keeps the offset N - 50 in changeRowsAtTheEnd() from going negative.
int64_t benchRows() {
    const char* text = std::getenv("KEL_CHANGES_BENCH_ROWS");
    return text ? std::max<int64_t>(std::atoll(text), 1000) : 200000;
}

// Forty consecutive ids share a folder, and the id in the file name keeps paths unique. Id 12345
// is in folder 308, which gives "Year 2008/Album 308/Part 308/IMG_12345.jpg".
std::string relativePathOf(int64_t id) {
    const int64_t folder = id / 40;
    return "Year " + std::to_string(2000 + folder % 25) + "/Album " + std::to_string(folder % 400) +
           "/Part " + std::to_string(folder) + "/IMG_" + std::to_string(id) + ".jpg";
}

// Row `id` of snapshot `snapshot`: 1% of the files change size per snapshot.
FileRecord benchRecord(int64_t id, int snapshot) {
    FileRecord r;
    r.id = id;
    r.url = FilePath(std::string(kRoot) + "/" + relativePathOf(id));
    r.scanRoot = FilePath(kRoot);
    r.kind = FileKind::image;
    r.setValue(ColumnID::name, CellValue::text(std::string(r.url.lastComponent())));
    r.setValue(ColumnID::path, CellValue::text(r.url.bytes()));
    // The growth lasts for one snapshot only: id 203 has 1206 bytes in snapshot 3 and 1203 in the
    // others. Two neighbouring snapshots after the first pair therefore differ in two remainders
    // of 100.
    const int64_t grown = (id % 100 == snapshot) ? snapshot : 0;
    r.setValue(ColumnID::size, CellValue::integer(1000 + id % 5000 + grown));
    r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(6e8 + double(id))));
    // versionsByIdentity() rebuilds this same number and volume text from the id, so both places
    // must change together.
    r.identity = FileIdentity{uint64_t(1000000 + id), std::string("0B5E-1A2C"), true};
    return r;
}

struct Library {
    std::shared_ptr<FileStore> store;
    TrackedFolderID folder;
    std::vector<ListID> snapshots;  // oldest first
    int64_t rows = 0;
};

// Opens the library on the first call and hands the same one to each later caller. A stored
// library is reused only if its first tracked folder has exactly kSnapshots snapshots; otherwise
// every list is discarded and the snapshots are written again.
Library& library() {
    static Library b;
    if (b.store) return b;
    b.rows = benchRows();
    // The row count is part of the directory name, so libraries of different sizes never replace
    // each other.
    const auto place =
        std::filesystem::temp_directory_path() / ("kelvane-changesbench-" + std::to_string(b.rows));
    std::filesystem::create_directories(place);
    b.store = FileStore::open(FilePath((place / "Library.sqlite").string()),
                              FileStore::applicationOptions());
    ScanProfile profile;
    profile.name = "Bench";
    std::vector<TrackedFolderSummary> folders = b.store->history().trackedFolderSummaries();
    if (!folders.empty()) {
        b.folder = folders.front().id();
        std::vector<KelvaneInfo> lists = b.store->history().snapshots(b.folder);
        if (int(lists.size()) == kSnapshots) {
            // Walked backwards because `snapshots` must run oldest first: the benchmarks take its
            // last entries as the newest.
            for (auto it = lists.rbegin(); it != lists.rend(); ++it) b.snapshots.push_back(it->id);
            return b;
        }
    }
    for (const KelvaneInfo& info : b.store->lists().all()) b.store->lists().discardList(info.id);
    b.folder = b.store->performWrite([&](db::Connection& c) {
        return History::insertTrackedFolder(c, FilePath(kRoot), profile, "Pictures", std::nullopt,
                                            20, TimePoint::now())
            .id;
    });
    for (int s = 0; s < kSnapshots; ++s) {
        auto writer = b.store->lists().makeListWriter(
            "Snapshot " + std::to_string(s), profile, {FilePath(kRoot)}, std::nullopt, "bench",
            TimePoint::fromReferenceSeconds(7e8 + s * 86400.0));
        // Batches of 2000 keep only a small part of a snapshot in memory; 200,000 rows make 100
        // batches, and std::min shortens the last one when N is not a multiple.
        for (int64_t first = 0; first < b.rows; first += 2000) {
            std::vector<FileRecord> batch;
            for (int64_t id = first; id < std::min(b.rows, first + 2000); ++id)
                batch.push_back(benchRecord(id, s));
            writer->appendBatch(batch);
        }
        b.store->history().linkList(writer->listID(), b.folder);
        b.snapshots.push_back(writer->finish().id);
    }
    // Moves what the build left in the write-ahead log into the database file and empties the log,
    // so the measurements don't start on top of it.
    b.store->checkpoint(db::CheckpointMode::truncate);
    return b;
}

// Runs in one write for all snapshots. It is also called with `present` true while the indexes
// exist, so createIdentityIndex() has to accept that.
void setIndexes(Library& b, bool present) {
    b.store->performWrite([&](db::Connection& c) {
        for (ListID list : b.snapshots) {
            if (present)
                createIdentityIndex(c, list);
            else
                c.execute("DROP INDEX IF EXISTS " + identityIndexName(list));
        }
    });
}

void versionsByIdentity(benchmark::State& state) {
    Library& b = library();
    setIndexes(b, state.range(0) != 0);
    int64_t n = 0;
    int found = 0;
    for (auto _ : state) {
        // The stride of 7919 scatters the lookups over the list: 0, 7919, 15838, and at the 27th
        // 205894 % 200000 = 5894. Since `n` starts at 0 in each run, the cases with and without
        // the index ask for the same files.
        const int64_t id = (n++ * 7919) % b.rows;
        auto versions = fileVersionsByIdentity(b.store->library(), b.folder, uint64_t(1000000 + id),
                                               std::string("0B5E-1A2C"), true);
        // Counts the snapshots that have a row for the file. Every snapshot holds every id, so a
        // complete answer is 10.
        found = int(std::count_if(versions.begin(), versions.end(),
                                  [](const FileVersion& v) { return v.row.has_value(); }));
    }
    state.counters["found"] = found;
    // The library outlives the process, so indexes left dropped here would also be missing in
    // later runs.
    setIndexes(b, true);
    state.SetLabel(state.range(0) ? "with index" : "without index");
}
BENCHMARK(versionsByIdentity)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void versionsByPath(benchmark::State& state) {
    Library& b = library();
    int64_t n = 0;
    int found = 0;
    for (auto _ : state) {
        const int64_t id = (n++ * 7919) % b.rows;
        auto versions = fileVersionsByPath(b.store->library(), relativePathOf(id), b.folder);
        found = int(std::count_if(versions.begin(), versions.end(),
                                  [](const FileVersion& v) { return v.row.has_value(); }));
    }
    state.counters["found"] = found;
}
BENCHMARK(versionsByPath)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The drop is timed along with the build, and without it only the first pass could have an index
// to create. The last pass leaves the index in place.
void identityIndexOnFinish(benchmark::State& state) {
    Library& b = library();
    const ListID list = b.snapshots.back();
    for (auto _ : state) {
        b.store->performWrite([&](db::Connection& c) {
            c.execute("DROP INDEX IF EXISTS " + identityIndexName(list));
            createIdentityIndex(c, list);
        });
    }
}
BENCHMARK(identityIndexOnFinish)->Unit(benchmark::kMillisecond)->Iterations(3);

void matchCountWithSearch(benchmark::State& state) {
    // Built once, outside the timed loop, because the benchmark library may call this function
    // several times while it settles on an iteration count.
    static const DiffResult result = [] {
        DiffResult r;
        r.entries.reserve(1000000);
        for (int64_t id = 0; id < 1000000; ++id) {
            ChangeEntry e;
            e.change = id % 3 ? ChangeType::modified : ChangeType::added;
            e.setPath(relativePathOf(id));
            e.kind = FileKind::image;
            e.setTarget(RowID(id));
            r.entries.push_back(std::move(e));
        }
        return r;
    }();
    ChangeFilter filter = ChangeFilter::defaultFilter();
    // The slash keeps out "Album 170/". Ignoring case, 63 of the 25,000 folders match (17, 417, up
    // to 24817), which is 63 × 40 = 2,520 entries.
    filter.pathContains = "album 17/";
    int64_t count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(count = matchCount(result, filter));
    state.counters["matches"] = double(count);
}
BENCHMARK(matchCountWithSearch)->Unit(benchmark::kMillisecond);

void changeRowsAtTheEnd(benchmark::State& state) {
    Library& b = library();
    DiffOptions options;
    // Without unchanged rows the result would be short: of 200,000 rows only the 4,000 whose id
    // ends in 08 or 09 differ in size between the last two snapshots.
    options.includeUnchanged = true;
    static const DiffResultPtr result =
        b.store->diff().compare(b.snapshots[kSnapshots - 2], b.snapshots[kSnapshots - 1], options);
    ChangeFilter filter = ChangeFilter::defaultFilter();
    // The filter must let through every entry too, because the offset below is taken from the
    // unfiltered count; with 200,000 entries it is 199,950, and a narrower filter would leave the
    // page past the end.
    filter.changes.insert(ChangeType::unchanged);
    const int64_t offset = int64_t(result->entries.size()) - 50;
    for (auto _ : state) {
        auto rows = b.store->diff().changeRows(*result, filter, offset, 50);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["entries"] = double(result->entries.size());
}
BENCHMARK(changeRowsAtTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
