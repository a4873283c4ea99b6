// The cost a gate adds to one blocking call: a permit, a deadline entry and
// the hand-over to a worker thread and back. Compared with the direct call,
// it is the price of never letting a hung read hold a scan.
#include <benchmark/benchmark.h>

#include "metadata/CallBlocking.h"
#include "metadata/MediaGate.h"

namespace kel {
namespace {

void BM_DirectCall(benchmark::State& state) {
    RecordIssues issues;
    for (auto _ : state) {
        auto v = callBlocking<int64_t>([] { return std::optional<int64_t>(1); }, nullptr, issues);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_DirectCall);

MediaGate* sharedGate = nullptr;

void makeGate(const benchmark::State& state) {
    sharedGate = new MediaGate(state.threads(), 15.0, 8, 5.0);
}
void dropGate(const benchmark::State&) {
    delete sharedGate;
    sharedGate = nullptr;
}

void BM_GatedCall(benchmark::State& state) {
    RecordIssues issues;
    for (auto _ : state) {
        auto v =
            callBlocking<int64_t>([] { return std::optional<int64_t>(1); }, sharedGate, issues);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_GatedCall)->Setup(makeGate)->Teardown(dropGate)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
}  // namespace kel
