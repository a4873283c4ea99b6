// Content typing of real files: the names and first bytes of up to 20,000
// regular files under /usr/share (every 7th in walk order), typed by
// QMimeDatabase (name and 512 bytes, the way scans typed before) and by the
// scan's matcher over the shared MIME database's caches (name first, the
// first bytes only where the name gives no type or several). Each on one
// thread and on 8 threads at once, where QMimeDatabase's lock shows.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QMimeDatabase>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "metadata/MimeDatabase.h"

namespace {

struct Sample {
    std::string name;
    std::string head;  // up to 4096 bytes
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = [] {
        std::vector<Sample> out;
        std::error_code error;
        size_t seen = 0;
        auto options = std::filesystem::directory_options::skip_permission_denied;
        for (auto it = std::filesystem::recursive_directory_iterator("/usr/share", options, error);
             it != std::filesystem::recursive_directory_iterator() && out.size() < 20000;
             it.increment(error)) {
            if (error || !it->is_regular_file(error) || it->is_symlink(error)) continue;
            if (seen++ % 7 != 0) continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::string head(4096, '\0');
            in.read(head.data(), std::streamsize(head.size()));
            head.resize(size_t(in.gcount()));
            out.push_back({it->path().filename().string(), std::move(head)});
        }
        return out;
    }();
    return all;
}

void perFile(benchmark::State& state) {
    state.counters["files/s"] = benchmark::Counter(
        double(samples().size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TypeOfNameAndContent_QMimeDatabase(benchmark::State& state) {
    const std::vector<Sample>& files = samples();
    QMimeDatabase db;
    for (auto _ : state)
        for (const Sample& f : files) {
            const QByteArray head(f.head.data(), qsizetype(std::min<size_t>(f.head.size(), 512)));
            benchmark::DoNotOptimize(
                db.mimeTypeForFileNameAndData(QString::fromStdString(f.name), head));
        }
    perFile(state);
}

void BM_TypeOfNameAndContent_Matcher(benchmark::State& state) {
    const std::vector<Sample>& files = samples();
    const auto db = kel::mime::Database::current();
    for (auto _ : state)
        for (const Sample& f : files) {
            const std::vector<std::string_view> names = db->typesOfName(f.name);
            benchmark::DoNotOptimize(
                names.size() == 1 ? names.front() : db->typeOfNameTypesAndContent(names, f.head));
        }
    perFile(state);
}

void BM_LoadDatabase(benchmark::State& state) {
    const auto sources = kel::mime::Database::Sources::ofEnvironment();
    for (auto _ : state) benchmark::DoNotOptimize(kel::mime::Database::load(sources));
}

}  // namespace

BENCHMARK(BM_TypeOfNameAndContent_QMimeDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeOfNameAndContent_QMimeDatabase)
    ->Unit(benchmark::kMillisecond)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_TypeOfNameAndContent_Matcher)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeOfNameAndContent_Matcher)
    ->Unit(benchmark::kMillisecond)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);
