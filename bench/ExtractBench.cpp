// Extraction throughput over a generated folder of 10,000 small files, in the
// default profile and in the full one (checksums and folder sizes).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "metadata/MetadataExtractor.h"

namespace {

constexpr int kFiles = 10000;
// Its length is repeated as the modulus 8 in fixture(): a shorter list would be read past its end,
// and extra entries would go unused.
const char* kExtensions[] = {"txt", "jpg", "pdf", "mp3", "bin", "md", "png", "docx"};

// Builds the tree on the first call only, so both benchmarks extract the same files. Whatever an
// earlier run left is deleted first.
const std::filesystem::path& fixture() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / "kel-extract-bench";
        std::filesystem::remove_all(d);
        for (int i = 0; i < kFiles; ++i) {
            // Integer division puts 500 files in each folder: item 1234 goes into f2, and the last
            // folder is f19.
            std::filesystem::path folder = d / ("f" + std::to_string(i / 500));
            std::filesystem::create_directories(folder);
            // The content is plain x's whatever the extension. Sizes run from 200 to 2000 bytes;
            // as 7 and 8 share no factor, each extension gets each size.
            std::ofstream(folder / ("item" + std::to_string(i) + "." + kExtensions[i % 8]))
                << std::string(200 + (i % 7) * 300, 'x');
        }
        return d;
    }();
    return dir;
}

void extractAll(benchmark::State& state, bool full) {
    std::vector<kel::FilePath> files;
    // Listed before the timed loop, so walking the folder doesn't count.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture()))
        if (entry.is_regular_file()) files.emplace_back(entry.path().string());
    kel::ScanProfile profile;
    profile.name = full ? "Full" : "Default";
    profile.calculateChecksums = full;
    profile.calculateFolderSizes = full;
    kel::ExtractionOptions options = kel::extractionOptions(profile, kel::MetadataMode::modern);
    kel::FilePath root(fixture().string());
    for (auto _ : state) {
        for (const kel::FilePath& file : files)
            benchmark::DoNotOptimize(kel::extractItem(file, false, root, options));
    }
    // The rate divides by the measured time: 10,000 files in one 2 s pass give 5,000 files/s.
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(files.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ExtractDefaultProfile(benchmark::State& state) {
    extractAll(state, false);
}
void BM_ExtractFullProfile(benchmark::State& state) {
    extractAll(state, true);
}
// One pass each, so a figure is a single sample.
BENCHMARK(BM_ExtractDefaultProfile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractFullProfile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
