// Name sort keys for one million generated file names, on one thread and on
// every core: the list writer builds one key per row it writes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/format/NameSortKey.h"

namespace {

// Times how fast sort keys are made from a fixed list of a million file names, for either kind of
// key and for one or many threads. The list is a function-local static that later runs share
// unchanged. The setup step makes the first call, so building the list is not timed.
const std::vector<std::string>& names() {
    static const std::vector<std::string> all = [] {
        const char* stems[] = {"IMG_",
                               "DSC",
                               "Report ",
                               "notes-",
                               "R\xC3\xA9sum\xC3\xA9 ",
                               "backup",
                               "Track ",
                               "scan",
                               "\xE5\x86\x99\xE7\x9C\x9F ",
                               "\xC3\x9C"
                               "bersicht ",
                               "README",
                               "invoice_",
                               "Photo ",
                               "\xD0\x94\xD0\xBE\xD0\xBA ",
                               "build"};
        const char* extensions[] = {".jpg", ".JPG", ".pdf", ".txt", ".mp3", ".docx", "", ".tar.gz"};
        // The constant seed gives the same names on each run, so timings can be compared.
        std::mt19937 random(42);
        std::vector<std::string> out;
        out.reserve(1'000'000);
        for (size_t i = 0; i < 1'000'000; ++i) {
            std::string name = stems[random() % std::size(stems)];
            name += std::to_string(random() % 100000);
            if (random() % 4 == 0) name += " (" + std::to_string(random() % 10) + ")";
            name += extensions[random() % std::size(extensions)];
            out.push_back(std::move(name));
        }
        return out;
    }();
    return all;
}

// range(0): 0 for v2 keys, 1 for icu keys; range(1): worker threads. Each
// iteration keys all one million names, split evenly over the workers.
void NameKeys(benchmark::State& state) {
    auto kind = state.range(0) == 0 ? kel::NameSortKey::Kind::v2 : kel::NameSortKey::Kind::icu;
    const size_t workers = static_cast<size_t>(state.range(1));
    const std::vector<std::string>& all = names();
    // One discarded key moves any set-up done on first use out of the timed loop.
    kel::NameSortKey::key("warm up", kind);
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (size_t w = 0; w < workers; ++w) {
            // The worker number is captured by value because the loop changes it while earlier
            // threads run.
            pool.emplace_back([&, w] {
                // With 4 workers, worker 1 keys names 1, 5, 9 and so on, so no two workers share
                // an index.
                for (size_t i = w; i < all.size(); i += workers)
                    benchmark::DoNotOptimize(kel::NameSortKey::key(all[i], kind));
            });
        }
        // A thread must be joined before the vector destroys it, or the program terminates.
        for (std::thread& t : pool) t.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
    state.SetLabel(std::string(kind == kel::NameSortKey::Kind::v2 ? "v2" : "icu") + " keys, " +
                   std::to_string(workers) + " threads");
}

// The core count may be reported as 0, and zero workers would key nothing.
const int64_t kCores = std::max(1u, std::thread::hardware_concurrency());

}  // namespace

// Wall time is measured because the main thread mostly waits in join while the workers run.
BENCHMARK(NameKeys)
    ->Args({0, 1})
    ->Args({0, kCores})
    ->Args({1, 1})
    ->Args({1, kCores})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Setup([](const benchmark::State&) { names(); });
