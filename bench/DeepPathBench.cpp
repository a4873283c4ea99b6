// Importing a list document that holds one file at the bottom of a chain of
// folders 255, 511 and 1,022 deep (each twice the one before; the path
// bound is 1,024), and deeper ones that are refused, each in a child
// process with a library of its own, so the counters are that import's
// alone: the peak resident size and its growth during the import (kB), the
// library's size on disk (kB, with its log) and the bytes of path stored
// (kB: each folder row's path, relative path and order key). Each folder
// row keeps its own path, so what is stored grows with the square of the
// depth; the bench shows that time and memory grow no faster than it
// (us_per_kB and growth_per_kB stay level as the depth doubles).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "model/ListDocument.h"
#include "store/FileStore.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

struct Outcome {
    double seconds = 0;
    int64_t peakKilobytes = 0;
    int64_t growthKilobytes = 0;
    int64_t libraryKilobytes = 0;
    int64_t storedPathBytes = 0;
    bool imported = false;
};

int64_t fileKilobytes(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) / 1024 : 0;
}

int64_t peakKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

KelvaneDocument chainDocument(int64_t depth) {
    std::string path;
    for (int64_t i = 0; i < depth; ++i) path += "d/";
    path += "leaf.txt";
    KelvaneDocument::File file;
    file.id = 1;
    file.root = 0;
    file.path = std::move(path);
    file.kind = FileKind::text;
    file.values.set(ColumnID::size, CellValue::integer(1));
    return KelvaneDocument(TimePoint::now(), "bench", {"/r"}, std::nullopt, std::nullopt,
                           {std::move(file)});
}

// Imports the chain in a child process and reports what it cost.
Outcome importInChild(int64_t depth) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        Outcome outcome;
        {
            testing::TemporaryFolder folder("keldeepbench");
            const FilePath library = folder.file("Library.sqlite");
            const KelvaneDocument document = chainDocument(depth);
            const int64_t before = peakKilobytes();
            const auto start = std::chrono::steady_clock::now();
            try {
                auto store = FileStore::open(library, FileStore::Options());
                store->lists().importDocument(document, "Deep", 1000);
                outcome.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                outcome.growthKilobytes = peakKilobytes() - before;
                outcome.imported = true;
                outcome.storedPathBytes = store->performRead([](db::Connection& c) {
                    return c
                        .fetchOne<int64_t>(
                            "SELECT sum(length(CAST(path AS BLOB)) + "
                            "length(CAST(rel_path AS BLOB)) + length(order_key)) FROM folder")
                        .value_or(0);
                });
            } catch (const std::exception&) {
                outcome.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            outcome.libraryKilobytes =
                fileKilobytes(library) + fileKilobytes(folder.file("Library.sqlite-wal"));
            outcome.peakKilobytes = peakKilobytes();
        }
        const ssize_t written = ::write(pipeEnds[1], &outcome, sizeof outcome);
        ::_exit(written == ssize_t(sizeof outcome) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    Outcome outcome;
    if (child < 0 || ::read(pipeEnds[0], &outcome, sizeof outcome) != ssize_t(sizeof outcome))
        outcome = {};
    ::close(pipeEnds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return outcome;
}

void BM_ImportChain(benchmark::State& state) {
    const int64_t depth = state.range(0);
    Outcome last;
    for (auto _ : state) {
        last = importInChild(depth);
        state.SetIterationTime(last.seconds);
    }
    state.counters["imported"] = last.imported ? 1 : 0;
    state.counters["peakRSS_kB"] = double(last.peakKilobytes);
    state.counters["growth_kB"] = double(last.growthKilobytes);
    state.counters["library_kB"] = double(last.libraryKilobytes);
    const double storedKilobytes = double(last.storedPathBytes) / 1024;
    state.counters["pathStored_kB"] = storedKilobytes;
    if (storedKilobytes > 0) {
        state.counters["us_per_kB"] = last.seconds * 1e6 / storedKilobytes;
        state.counters["growth_per_kB"] = double(last.growthKilobytes) / storedKilobytes;
    }
}
BENCHMARK(BM_ImportChain)
    ->Arg(255)
    ->Arg(511)
    ->Arg(1022)   // the deepest chain within the bound ("/r", 1,022 folders, the file)
    ->Arg(4000)   // refused at once
    ->Arg(20000)  // refused at once
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace kel
