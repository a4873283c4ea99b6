// Hashing throughput on a 256 MB file in each algorithm, next to the
// machine's sha256sum on the same file (run as a child process, so its time
// includes starting it). The file is written once, then read from the page
// cache, so the numbers measure the digests rather than the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "metadata/FileHasher.h"

namespace {

constexpr int64_t kFileSize = 256ll * 1024 * 1024;

const std::string& benchFile() {
    static const std::string path = [] {
        std::string p = "/tmp/kel-hasher-bench-" + std::to_string(::getpid());
        std::ofstream out(p, std::ios::binary);
        std::string block(1 << 20, '\0');
        uint32_t x = 7;
        for (int64_t written = 0; written < kFileSize; written += int64_t(block.size())) {
            for (char& c : block) c = char((x = x * 1664525u + 1013904223u) >> 24);
            out.write(block.data(), std::streamsize(block.size()));
        }
        std::atexit(
            [] { ::unlink(("/tmp/kel-hasher-bench-" + std::to_string(::getpid())).c_str()); });
        return p;
    }();
    return path;
}

void BM_ChecksumOfFile(benchmark::State& state) {
    const auto algorithm = static_cast<kel::ChecksumAlgorithm>(state.range(0));
    const kel::FilePath path(benchFile());
    for (auto _ : state) {
        benchmark::DoNotOptimize(kel::FileHasher::checksumOfFile(
            path, algorithm, kel::FileHasher::kDefaultBlockSize, {}, {}));
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.SetLabel(std::string(kel::displayName(algorithm)));
}
BENCHMARK(BM_ChecksumOfFile)
    ->Arg(int(kel::ChecksumAlgorithm::md5))
    ->Arg(int(kel::ChecksumAlgorithm::sha1))
    ->Arg(int(kel::ChecksumAlgorithm::sha256))
    ->Arg(int(kel::ChecksumAlgorithm::sha512))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What a scan does per file: MD5 and SHA-256 from one read.
void BM_DigestsOfFileBoth(benchmark::State& state) {
    const kel::FilePath path(benchFile());
    for (auto _ : state) benchmark::DoNotOptimize(kel::FileHasher::digestsOfFile(path, true, true));
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_DigestsOfFileBoth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemSha256sum(benchmark::State& state) {
    const std::string command = "sha256sum '" + benchFile() + "' >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_SystemSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
