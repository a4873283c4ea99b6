// The directory walk against `find ROOT -printf '%s %T@ %p\n'` on the same
// tree: a generated tree of 200,000 files and, when present, /usr. Each walk
// benchmark reports `ratio_to_find`, its mean time over find's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scanner/DirectoryWalk.h"
#include "scanner/PathOrder.h"
#include "scanner/WalkClassifiers.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

constexpr int kTopFolders = 20;
constexpr int kSubfolders = 20;
constexpr int kFilesPerFolder = 500;  // 20 × 20 × 500 = 200,000 files

const char* const kExtensions[] = {"jpg", "txt", "pdf", "mp3",  "mov",
                                   "png", "md",  "c",   "json", "dat"};

// A tree of mostly small files with a mix of kinds, made once per process.
const std::string& generatedTree() {
    // Removed with the folder when the process exits.
    static const testing::TemporaryFolder folder("kelwalk");
    static const std::string root = [] {
        const std::string base = folder.path().bytes();
        std::string payload(512, 'x');
        for (int a = 0; a < kTopFolders; ++a) {
            std::string top = base + "/top" + std::to_string(a);
            ::mkdir(top.c_str(), 0755);
            for (int b = 0; b < kSubfolders; ++b) {
                std::string sub = top + "/sub" + std::to_string(b);
                ::mkdir(sub.c_str(), 0755);
                for (int f = 0; f < kFilesPerFolder; ++f) {
                    std::string file =
                        sub + "/file" + std::to_string(f) + "." + kExtensions[f % 10];
                    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                    if (fd < 0) std::abort();
                    if (f % 7 == 0 && ::write(fd, payload.data(), payload.size()) < 0) std::abort();
                    ::close(fd);
                }
            }
        }
        return base;
    }();
    return root;
}

// Seconds of one `find -printf` over root, its output discarded; the best of
// three runs so that a cold first run does not flatter the walk.
double findSeconds(const std::string& root) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::string command = "find '" + root + "' -printf '%s %T@ %p\\n' > /dev/null 2>&1";
        if (std::system(command.c_str()) < 0) return 0;
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void walkBenchmark(benchmark::State& state, const std::string& root, bool sort) {
    WalkRequest request;
    request.root = ScanRoot{FilePath(root), true};
    request.profile.includeHidden = true;
    request.classifier = fileClassifierForWalk();
    size_t items = 0;
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        WalkResult result = walkFolders(request);
        if (sort) result.items = sortCollectedItems(std::move(result.items));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runs += 1;
        items = result.items.size();
        benchmark::DoNotOptimize(result);
    }
    double find = findSeconds(root);
    state.counters["items"] = static_cast<double>(items);
    state.counters["find_ms"] = find * 1000;
    state.counters["ratio_to_find"] = find > 0 ? (total / static_cast<double>(runs)) / find : 0;
    state.counters["items_per_second"] = benchmark::Counter(
        static_cast<double>(items) * static_cast<double>(runs), benchmark::Counter::kIsRate);
}

void BM_WalkGeneratedTree(benchmark::State& state) {
    walkBenchmark(state, generatedTree(), false);
}
void BM_WalkAndSortGeneratedTree(benchmark::State& state) {
    walkBenchmark(state, generatedTree(), true);
}

void BM_WalkUsr(benchmark::State& state) {
    struct stat st;
    if (::stat("/usr", &st) != 0) {
        state.SkipWithError("no /usr");
        return;
    }
    walkBenchmark(state, "/usr", false);
}

BENCHMARK(BM_WalkGeneratedTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkAndSortGeneratedTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkUsr)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kel
