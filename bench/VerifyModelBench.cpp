// The Verify Files model with a synthetic 1,000,000-entry checksum file and
// a 1,000,000-item result, headless: loading the file as a checksum source,
// showing the result (its rows filtered in the background), and toggling OK
// on and off. For each step: the time until it is done (the checksums
// loaded, the rows arrived), and the longest main-thread stall; then the
// peak memory (the tool's `verify` is held to 400 MB on such a check,
// bench/verify_vs_sha256sum.sh; the window may add 50 MB).
//
// Usage: VerifyModelBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB",
// "peakRssMB"}, the first paint being the time until the result's rows
// arrived.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/verify/VerifyModel.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/BenchSteps.h"
#include "bench/VerifyBenchResult.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using bench::pumpUntil;

constexpr int64_t kEntries = bench::kVerifyBenchEntries;
using bench::verifyBenchHash;
using bench::verifyBenchPath;

// The checksum file, as sha256sum writes it.
void writeChecksumFile(const FilePath& file) {
    std::string text;
    text.reserve(size_t(kEntries) * 96);
    for (int64_t i = 0; i < kEntries; ++i)
        text += verifyBenchHash(i) + "  " + verifyBenchPath(i) + "\n";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

int run(bool json) {
    testing::TemporaryFolder folder("kel-verifybench");
    const FilePath sums = folder.file("Photos.sha256");
    writeChecksumFile(sums);
    std::unique_ptr<AppModel> app = bench::openBenchApp(folder.file("Library.sqlite"));
    auto model = std::make_unique<VerifyModel>(*app, std::nullopt);

    bench::AnonymousRssPeak anonymous;
    bench::BenchSteps steps;
    auto measure = [&steps](const std::string& name, const std::function<void()>& act,
                            const std::function<bool()>& done) { steps.measure(name, act, done); };

    measure(
        "load", [&] { model->useSource(VerifySource::ofFile(sums)); },
        [&] { return !model->isLoading() && model->manifest(); });
    // The run's end, as far as the window sees it: a result to show.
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
        "entries %lld (manifest %zu), rows %zu with problems, %zu with OK; rows after %.1f ms, "
        "longest stall %.1f ms, peak anonymous %.0f MB, peak RSS %.0f MB\n",
        static_cast<long long>(kEntries), model->manifest() ? model->manifest()->entries.size() : 0,
        problems, everything, rowsMs, worstStall, peakAnon, rss);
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
