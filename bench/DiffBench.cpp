// Comparing two stored scans of one folder of N rows (250k, 500k, 1M):
// identical scans (a list with itself: the same two queries and pairs),
// 1% modified, 10% moved by identity, 10% moved by content,
// half the paths outside ASCII, and a target stopped at 90%. Each run
// reports the time of the two side queries (the target's includes pairing
// by path as rows arrive), of the moves and unpaired rows, and of sorting
// and folder roll-ups, plus the process's peak RSS; run one benchmark per
// process (--benchmark_filter) for a clean RSS figure. The lists are built
// once and kept in the temporary directory (kelvane-diffbench-N/).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "store/diff/DiffEngine.h"
#include "testing/BenchLibrary.h"
#include "testing/Files.h"

namespace kel {
namespace {

// Times DiffEngine on pairs of synthetic scans. Each row is computed from its id and a variant
// alone, so two lists differ exactly where their variants say and agree everywhere else. A
// benchmark names a base and a target variant; compare() takes the library for the row count, has
// both lists found or written there, and only then enters the timed loop. Open libraries and known
// list ids live in a static map, so benchmarks of the same size in one process share them.
const char* const kRoot = "/home/me/Pictures";

enum class Variant {
    base,
    baseNonASCII,
    modified,
    movedByIdentity,
    movedByContent,
    nonASCII,
    cancelled
};

uint64_t mix(uint64_t x) {
    return mixHash(x + 0x9e3779b97f4a7c15ull);
}

// One row of a scan of the benchmark folder: 40 files per folder, three
// levels of folders, sizes, dates, a SHA-256 checksum and a file identity.
FileRecord benchRecord(int64_t id, Variant variant) {
    // Even ids only, so the 40 ids of one folder number split over two directories, 20 files under
    // each spelling of the year folder.
    const bool nonASCII =
        (variant == Variant::nonASCII || variant == Variant::baseNonASCII) && id % 2 == 0;
    const bool moved =
        (variant == Variant::movedByIdentity || variant == Variant::movedByContent) && id % 10 == 0;
    const bool modified = variant == Variant::modified && id % 100 == 0;
    const int64_t folder = id / 40;
    // The folder number at the end keeps directories distinct while years and albums repeat: id
    // 40,000 is folder 1000, giving "Year 2000/Album 200/Part 1000". The literal "Ann…e " is split
    // because the e is a hex digit and would otherwise be read as part of the \xA9 escape.
    std::string dir = std::string(kRoot) +
                      (nonASCII ? "/Ann\xC3\xA9"
                                  "e "
                                : "/Year ") +
                      std::to_string(2000 + folder % 25) + "/Album " +
                      std::to_string(folder % 400) + "/Part " + std::to_string(folder);
    if (moved) dir += "/Sorted";
    std::string name =
        (nonASCII ? "Photo \xC3\xA9t\xC3\xA9 " : "IMG_") + std::to_string(id) + ".jpg";
    // Size, date and checksum all derive from h, so flipping bits here changes a modified row's
    // content while its path, identity and creation date stay as in the base.
    const uint64_t h = mix(uint64_t(id)) ^ (modified ? 0xABCDEF : 0);
    FileRecord r;
    r.id = id;
    r.url = FilePath(dir + "/" + name);
    r.scanRoot = FilePath(kRoot);
    r.kind = FileKind::image;
    r.setValue(ColumnID::name, CellValue::text(name));
    r.setValue(ColumnID::path, CellValue::text(r.url.bytes()));
    r.setValue(ColumnID::size, CellValue::integer(int64_t(h % 20000000) + (modified ? 1 : 0)));
    const double date = 600000000.0 + double(mix(h) % 100000000);
    r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(date)));
    // Taken from the id alone, so it is equal in every variant, modified rows included.
    r.setValue(ColumnID::dateCreated,
               CellValue::date(TimePoint::fromReferenceSeconds(600000000.0 + double(id))));
    // Four 64-bit values of 16 hex digits each make 64 characters, plus the terminating null.
    char sha[65];
    std::snprintf(sha, sizeof sha, "%016llx%016llx%016llx%016llx", (unsigned long long)h,
                  (unsigned long long)mix(h), (unsigned long long)mix(h + 1),
                  (unsigned long long)mix(h + 2));
    r.setValue(ColumnID::sha256, CellValue::text(sha));
    // Base inodes run from 1,000,000 to below 2,000,000 at a million rows, so the added 50,000,000
    // can't hit another row's inode. A file moved by content therefore shares no identity with the
    // base and can be matched only by what it holds.
    const uint64_t inode =
        1000000 + uint64_t(id) + (variant == Variant::movedByContent && moved ? 50000000 : 0);
    r.identity = FileIdentity{inode, std::string("0B5E-1A2C"), true};
    return r;
}

struct BenchLists {
    std::shared_ptr<FileStore> store;
    std::map<Variant, ListID> lists;
};

// The text becomes part of the stored list's name, by which cachedList() finds it again; changing
// it makes the list be written anew.
const char* variantName(Variant v) {
    switch (v) {
        case Variant::base:
            return "base";
        case Variant::baseNonASCII:
            return "base non-ASCII";
        case Variant::modified:
            return "1% modified";
        case Variant::movedByIdentity:
            return "10% moved by identity";
        case Variant::movedByContent:
            return "10% moved by content";
        case Variant::nonASCII:
            return "non-ASCII";
        case Variant::cancelled:
            return "cancelled at 90%";
    }
    return "";
}

// The list of `variant` with `rows` rows, written once and kept.
ListID cachedList(BenchLists& b, Variant variant, int64_t rows) {
    if (auto it = b.lists.find(variant); it != b.lists.end()) return it->second;
    const std::string name = std::string("Diff bench v1 ") + variantName(variant);
    const bool cancelled = variant == Variant::cancelled;
    // Multiplies before dividing to stay exact: 1,000,000 rows give 900,000.
    const int64_t count = cancelled ? rows * 9 / 10 : rows;
    const auto wanted = cancelled ? KelvaneInfo::State::cancelled : KelvaneInfo::State::finished;
    for (const KelvaneInfo& info : b.store->lists().all())
        if (info.name == name && info.state == wanted && info.rowCount == count)
            return b.lists[variant] = info.id;
    ScanProfile profile;
    profile.name = "Audit";
    profile.calculateChecksums = true;
    auto writer = b.store->lists().makeListWriter(name, profile, {FilePath(kRoot)}, std::nullopt,
                                                  "bench", TimePoint::now());
    for (int64_t first = 0; first < count; first += 2000) {
        std::vector<FileRecord> batch;
        // A cancelled list holds plain base rows, so against the base it lacks just the last tenth
        // of the ids.
        for (int64_t id = first; id < std::min(count, first + 2000); ++id)
            batch.push_back(
                benchRecord(id, variant == Variant::cancelled ? Variant::base : variant));
        writer->appendBatch(batch);
    }
    ListID id = writer->listID();
    if (cancelled)
        writer->cancel(true);
    else
        writer->finish();
    // Moves the write-ahead log into the database file and empties it, so comparisons don't start
    // with the log left from writing.
    b.store->checkpoint(db::CheckpointMode::truncate);
    return b.lists[variant] = id;
}

BenchLists& library(int64_t rows) {
    static std::map<int64_t, BenchLists> all;
    // References into a std::map stay valid when other sizes are added, so callers may keep the
    // one returned.
    BenchLists& b = all[rows];
    if (!b.store) {
        auto place =
            std::filesystem::temp_directory_path() / ("kelvane-diffbench-" + std::to_string(rows));
        std::filesystem::create_directories(place);
        b.store = FileStore::open(FilePath((place / "Library.sqlite").string()),
                                  FileStore::applicationOptions());
    }
    return b;
}

void compare(benchmark::State& state, Variant baseVariant, Variant targetVariant) {
    const int64_t rows = state.range(0);
    BenchLists& b = library(rows);
    const ListID base = cachedList(b, baseVariant, rows);
    // Equal variants use one list for both sides.
    const ListID target = targetVariant == baseVariant ? base : cachedList(b, targetVariant, rows);
    DiffEngine::Timings total;
    int64_t runs = 0;
    size_t entries = 0;
    for (auto _ : state) {
        // Fresh for each run and summed below; two runs of 1.2 s and 1.4 s in a phase are reported
        // as 1300 ms.
        DiffEngine::Timings t;
        DiffResultPtr r = b.store->performRead([&](db::Connection& c) {
            return DiffEngine(c, DiffOptions{}, &t).compare(base, target);
        });
        entries = r->entries.size();
        total.baseQuery += t.baseQuery;
        total.targetQuery += t.targetQuery;
        total.pairing += t.pairing;
        total.finishing += t.finishing;
        ++runs;
    }
    state.counters["entries"] = double(entries);
    state.counters["baseQuery_ms"] = 1000 * total.baseQuery / double(runs);
    state.counters["targetQuery_ms"] = 1000 * total.targetQuery / double(runs);
    state.counters["pairing_ms"] = 1000 * total.pairing / double(runs);
    state.counters["finishing_ms"] = 1000 * total.finishing / double(runs);
    // The peak covers the process's whole life, so it includes writing the lists when this run had
    // to do that.
    state.counters["peakRSS_MB"] = double(testing::peakResidentKilobytes()) / 1024.0;
}

void BM_Identical(benchmark::State& s) {
    compare(s, Variant::base, Variant::base);
}
void BM_Modified1Percent(benchmark::State& s) {
    compare(s, Variant::base, Variant::modified);
}
void BM_Moved10PercentByIdentity(benchmark::State& s) {
    compare(s, Variant::base, Variant::movedByIdentity);
}
void BM_Moved10PercentByContent(benchmark::State& s) {
    compare(s, Variant::base, Variant::movedByContent);
}
void BM_HalfNonASCII(benchmark::State& s) {
    // Both variants produce the same rows but under different names, so unlike BM_Identical this
    // compares two separately stored lists.
    compare(s, Variant::baseNonASCII, Variant::nonASCII);
}
void BM_CancelledTarget(benchmark::State& s) {
    compare(s, Variant::base, Variant::cancelled);
}

BENCHMARK(BM_Identical)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
// The only case run at three sizes, which shows how each phase grows with the number of rows.
BENCHMARK(BM_Modified1Percent)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_Moved10PercentByIdentity)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Moved10PercentByContent)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HalfNonASCII)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CancelledTarget)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kel
