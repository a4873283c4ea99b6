// The Verify Files model over a 1,000,000-entry checksum file of files that
// are all present, headless: loading the file as a checksum source, a real
// check of the folder (every file read and found intact; the files are
// hard links to 16 small files, as bench/verify_memory.sh makes them),
// showing a synthetic 1,000,000-item result with problems (its rows
// filtered in the background), and toggling OK on and off. For each step:
// the time until it is done (the checksums loaded, the check ended, the
// rows arrived), and the longest main-thread stall; then the peak
// anonymous memory, after the check and over the whole run (the window is
// held to 300 MB).
//
// Usage: VerifyModelBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB",
// "peakRssMB"}, the first paint being the time until the result's rows
// arrived.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/verify/VerifyModel.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/BenchSteps.h"
#include "bench/VerifyBenchResult.h"
#include "metadata/FileHasher.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using bench::pumpUntil;

constexpr int64_t kEntries = bench::kVerifyBenchEntries;
using bench::verifyBenchHash;
using bench::verifyBenchPath;

constexpr int64_t kSources = 16;  // ext4 allows 65,000 links to a file

// The checked folder: every listed path a hard link to one of 16 files of
// 4 KiB, so each check reads its file while the disk holds 16 files. Writes
// the checksum file, as sha256sum writes it, into the folder and returns
// it; nothing when the folder can't be made.
std::optional<FilePath> makePresentFolder(const FilePath& folder) {
    std::vector<FilePath> sources;
    std::vector<std::string> sums;
    for (int64_t s = 0; s < kSources; ++s) {
        std::string data(4096, '\0');
        uint64_t x = 0x9e3779b97f4a7c15ull * uint64_t(s + 1);
        for (char& c : data) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            c = char(x);
        }
        const FilePath source = folder.appending("source" + std::to_string(s));
        FILE* out = std::fopen(source.c_str(), "wb");
        if (!out) return std::nullopt;
        std::fwrite(data.data(), 1, data.size(), out);
        std::fclose(out);
        sources.push_back(source);
        sums.push_back(
            FileHasher::checksumOfFile(source, ChecksumAlgorithm::sha256, 65536, {}, {}));
    }
    const FilePath present = folder.appending("present");
    std::string text;
    text.reserve(size_t(kEntries) * 96);
    for (int64_t i = 0; i < kEntries; ++i) {
        const std::string path = verifyBenchPath(i);
        const FilePath link = present.appending(path);
        if (i % 1000 == 0) {
            std::error_code error;
            std::filesystem::create_directories(link.parent().bytes(), error);
        }
        if (::link(sources[size_t(i % kSources)].c_str(), link.c_str()) != 0) return std::nullopt;
        text += sums[size_t(i % kSources)] + "  " + path + "\n";
    }
    const FilePath file = present.appending("Photos.sha256");
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return std::nullopt;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return file;
}

int run(bool json) {
    testing::TemporaryFolder folder("kel-verifybench");
    const std::optional<FilePath> made = makePresentFolder(folder.path());
    if (!made) {
        std::fprintf(stderr, "could not make the checked folder\n");
        return 1;
    }
    const FilePath sums = *made;
    std::unique_ptr<AppModel> app = bench::openBenchApp(folder.file("Library.sqlite"));
    auto model = std::make_unique<VerifyModel>(*app, std::nullopt);

    bench::AnonymousRssPeak anonymous;
    bench::BenchSteps steps;
    auto measure = [&steps](const std::string& name, const std::function<void()>& act,
                            const std::function<bool()>& done) { steps.measure(name, act, done); };

    measure(
        "load", [&] { model->useSource(VerifySource::ofFile(sums)); },
        [&] { return !model->isLoading() && model->manifest(); });
    const double loadAnon = anonymous.peakMB();
    measure(
        "check", [&] { model->verify(false); }, [&] { return model->phase().isDone(); });
    std::shared_ptr<const VerifyResult> checked = model->phase().result();
    const int64_t intact = checked ? checked->count(VerifyResult::Status::ok) : 0;
    checked.reset();
    const double checkAnon = anonymous.peakMB();
    // A second run's end, as far as the window sees it: a result to show.
    // A run's start lets the last result go (startOver stands for it), so
    // two never live at once.
    model->startOver();
    std::shared_ptr<const VerifyResult> result = bench::verifyBenchResult(folder.path());
    int64_t version = model->rowsVersion();
    measure(
        "result", [&] { model->showResultForTesting(result); },
        [&] { return model->rowsVersion() > version; });
    const size_t problems = model->rows().size();
    version = model->rowsVersion();
    measure(
        "OK on", [&] { model->toggleStatus(VerifyResult::Status::ok); },
        [&] { return model->rowsVersion() > version; });
    const size_t everything = model->rows().size();
    version = model->rowsVersion();
    measure(
        "OK off", [&] { model->toggleStatus(VerifyResult::Status::ok); },
        [&] { return model->rowsVersion() > version; });

    const double worstStall = steps.print();
    const double rowsMs = steps.doneMs("result");
    const double peakAnon = anonymous.peakMB();
    const double rss = bench::peakRssMB();
    std::printf(
        "entries %lld (manifest %zu), peak anonymous after loading %.0f MB; %lld checked "
        "intact in %.1f s, peak anonymous by then %.0f MB; rows %zu with problems, %zu with OK; "
        "rows after %.1f ms, longest stall %.1f ms, "
        "peak anonymous %.0f MB, peak RSS %.0f MB\n",
        static_cast<long long>(kEntries), model->manifest() ? model->manifest()->entries.size() : 0,
        loadAnon, static_cast<long long>(intact), steps.doneMs("check") / 1000, checkAnon, problems,
        everything, rowsMs, worstStall, peakAnon, rss);
    if (json)
        std::printf(
            "{\"bench\": \"VerifyModelBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(kEntries), rowsMs, worstStall, peakAnon, rss);
    model.reset();
    result.reset();
    app.reset();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QCoreApplication>(argc, argv, kel::run);
}
