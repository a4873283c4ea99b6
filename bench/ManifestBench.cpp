// Reading large manifests (a coreutils file of 1M lines, a CSV export of 1M
// rows) and writing the coreutils text of 1M entries. The peak resident
// size of the process is reported as a counter (kB).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "analysis/manifest/Manifest.h"
#include "testing/Files.h"

namespace kel {
namespace {

// The two read benchmarks parse files that are written once, on the first call of files(), and
// removed when the process exits. The third builds a manifest in memory and times only turning it
// into text. Inputs are prepared before each timed loop, and every benchmark ends by reporting the
// process's peak memory.
constexpr int kRows = 1000000;

// Pads with zeros on the left to the given width, so hex(255, 4) gives "00ff". A value with more
// digits keeps its leading ones, as substr cuts the end. The buffer limits the width to 129
// digits.
std::string hex(uint64_t value, int digits) {
    char text[130];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return std::string(text).substr(0, size_t(digits));
}

struct Files {
    std::string folder;
    std::string lines;
    std::string csv;

    Files() {
        // mkdtemp writes the unique name over the X's, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/kelmanifestbench-XXXXXX";
        folder = ::mkdtemp(pattern);
        lines = folder + "/big.sha256";
        csv = folder + "/big.csv";
        FILE* l = std::fopen(lines.c_str(), "w");
        FILE* c = std::fopen(csv.c_str(), "w");
        std::fprintf(c, "Name,Path,Size,Kind,MD5 Checksum,SHA256 Checksum\n");
        for (int i = 0; i < kRows; ++i) {
            // 16 digits that differ from row to row plus 48 fixed ones make the 64 hex digits of a
            // SHA-256. The product is taken in 64 bits, where the largest i still fits.
            const std::string sha = hex(uint64_t(i) * 2654435761u, 16) + std::string(48, 'a');
            std::fprintf(l, "%s  folder%d/sub/file number %d.jpg\n", sha.c_str(), i % 100, i);
            // Row 123 becomes "file 123.jpg" in folder23 with size 2091 and an MD5 ending in 7b.
            // No field holds a comma, so none needs quotes.
            std::fprintf(c, "file %d.jpg,/home/u/Photos/folder%d/file %d.jpg,%d,JPEG image,%s,%s\n",
                         i, i % 100, i, i * 17, hex(uint64_t(i), 32).c_str(), sha.c_str());
        }
        // Closing flushes the buffered rows, which must be on file before a benchmark opens the
        // path.
        std::fclose(l);
        std::fclose(c);
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

Files& files() {
    static Files f;
    return f;
}

void reportPeak(benchmark::State& state) {
    // The peak belongs to the whole process, so a benchmark that runs later also reports what
    // earlier ones reached. Run one alone to see its own.
    state.counters["peakRSS_kB"] = double(testing::peakResidentKilobytes());
}

void BM_ReadCoreutils1M(benchmark::State& state) {
    const FilePath path(files().lines);
    for (auto _ : state) {
        // The manifest lives inside the loop body, so freeing its entries is timed along with the
        // reading.
        Manifest m = Manifest::read(path);
        benchmark::DoNotOptimize(m.entries.size());
    }
    reportPeak(state);
}
BENCHMARK(BM_ReadCoreutils1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadCsv1M(benchmark::State& state) {
    const FilePath path(files().csv);
    for (auto _ : state) {
        Manifest m = Manifest::read(path);
        benchmark::DoNotOptimize(m.entries.size());
    }
    reportPeak(state);
}
BENCHMARK(BM_ReadCsv1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CoreutilsText1M(benchmark::State& state) {
    ManifestEntries entries;
    // Paths are distinct and added with falling numbers, from folder1000000 down to folder1.
    for (int i = 0; i < kRows; ++i)
        entries.add("folder" + std::to_string(kRows - i) + "/file.jpg", ChecksumAlgorithm::sha256,
                    std::string(64, 'b'));
    const Manifest m(std::move(entries), Manifest::Format::list, "m", FilePath("/r"));
    for (auto _ : state) {
        std::string text = m.coreutilsText(ChecksumAlgorithm::sha256);
        benchmark::DoNotOptimize(text.data());
    }
    reportPeak(state);
}
BENCHMARK(BM_CoreutilsText1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kel
