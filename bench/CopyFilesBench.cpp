// Copy Files on the cached 1,000,000-row bench list with every row checked:
// first the job's record load on its own (its time and the peak resident
// memory it reaches), then the whole job through the export controller
// into a folder on tmpfs (the bench list's files don't exist, so each one
// becomes a failure, which the summary holds), while a 5 ms timer measures
// how late the main thread answers.
//
// Usage: CopyFilesBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "loadSeconds", "peakAnonMB", "peakRssMB", "maxStallMs",
// ...}; peakAnonMB is the largest anonymous memory over the whole run.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>

#include "app/export/CopyFilesJob.h"
#include "app/list/ListViewModel.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "platform/Preferences.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

int run(bool json) {
    bench::AnonymousRssPeak anonymous;
    const bench::BenchList cached = bench::viewBenchList();
    auto preferences = Preferences::inMemory();
    ListViewModel list(cached.store, cached.list, cached.store->lists().info(cached.list),
                       preferences);
    bench::pumpUntil([&] { return list.totals().has_value() && !list.orderedIDs().empty(); });
    {
        ListViewModel::RowSet all(list.orderedIDs().begin(), list.orderedIDs().end());
        list.setChecked(std::move(all));
    }
    const double baseRss = bench::peakRssMB();

    // The record load alone, as the job's body does it.
    QElapsedTimer clock;
    clock.start();
    size_t loaded = 0;
    {
        const ExportRows rows = makeExportRows(list, ExportRowScope::checked);
        const std::vector<RowID> ids = copyFileRowIDs(rows, CopyFilesSettings::Files::checked);
        StoreCopyRecordReader reader(rows.store);
        const FileCopyOptions::Organization byMonth{
            FileCopyOptions::Organization::Kind::byDateModified,
            FileCopyOptions::DateFolderStyle::month};
        const FileCopySources sources = loadCopyRecords(ids, reader, byMonth, {});
        loaded = sources.size();
        anonymous.sample();
    }
    const double loadSeconds = double(clock.elapsed()) / 1000.0;
    const double loadRss = bench::peakRssMB();

    // The whole job, watched from the main thread.
    ExportController exports(preferences);
    QObject app;
    exports.setApp(&app);
    std::string failure;
    ExportController::Services services;
    services.presentError = [&](const std::string& message, const std::string& detail) {
        failure = message + " " + detail;
    };
    exports.setServices(services);
    const std::filesystem::path shm("/dev/shm");
    const std::filesystem::path folder =
        (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
        "kelvane-copyfilesbench";
    std::filesystem::create_directories(folder);
    bench::StallMeter meter;
    meter.start();
    clock.restart();
    CopyFilesSummary summary;
    runCopyFilesJob(exports, list, FilePath(folder.string()),
                    [&](ExportController::Result<CopyFilesSummary> result) {
                        if (auto* done = std::get_if<CopyFilesSummary>(&result)) summary = *done;
                    });
    bench::pumpUntil([&] { return !exports.isBusy(); });
    const double jobSeconds = double(clock.elapsed()) / 1000.0;
    meter.stop();
    const double jobRss = bench::peakRssMB();
    const double peakAnonMB = anonymous.peakMB();
    std::filesystem::remove_all(folder);

    const int64_t rows = int64_t(list.checked().size());
    std::printf(
        "rows %lld checked: records loaded %zu in %.1f s, peak RSS %.0f MB (%.0f MB before); "
        "job %.1f s (%lld copied, %zu failed), longest main-thread stall %.1f ms, peak RSS "
        "%.0f MB%s%s\n",
        static_cast<long long>(rows), loaded, loadSeconds, loadRss, baseRss, jobSeconds,
        static_cast<long long>(summary.copied), summary.failures.size(), meter.worstMs(), jobRss,
        failure.empty() ? "" : "; failed: ", failure.c_str());
    if (json)
        std::printf(
            "{\"bench\": \"CopyFilesBench\", \"rows\": %lld, \"loadSeconds\": %.1f, "
            "\"peakAnonMB\": %.0f, \"peakRssMB\": %.0f, \"jobSeconds\": %.1f, "
            "\"maxStallMs\": %.1f, \"jobPeakRssMB\": %.0f}\n",
            static_cast<long long>(rows), loadSeconds, peakAnonMB, loadRss, jobSeconds,
            meter.worstMs(), jobRss);
    return failure.empty() ? 0 : 1;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QCoreApplication>(argc, argv, kel::run);
}
