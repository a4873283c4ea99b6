// Export jobs of the window on the cached 1,000,000-row bench list: a CSV
// export, an XLSX export and Copy List of the whole list run one after the
// other through the export controller, while a 5 ms timer measures how
// late the main thread answers. Reported: the longest main-thread stall,
// the peak resident memory during the exports and after Copy List, and
// each job's wall time.
//
// Usage: ExportJobBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "maxStallMs", "peakAnonMB", "peakRssMB", ...}.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>

#include "app/export/ExportController.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/window/Desktop.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "platform/Preferences.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

// Keeps the clipboard's text size only.
class BenchDesktop : public Desktop {
  public:
    bool open(const FilePath&) override { return true; }
    void reveal(const FilePath&) override {}
    FilePath moveToTrash(const FilePath& item) override { return item; }
    void copyText(const std::string& text) override { copiedBytes = text.size(); }
    void copyFiles(const std::vector<FilePath>&) override {}
    size_t copiedBytes = 0;
};

int run(bool json) {
    // The process's own memory over the whole run, every action included.
    bench::AnonymousRssPeak wholeRun;
    const bench::BenchList cached = bench::viewBenchList();
    auto preferences = Preferences::inMemory();
    ListViewModel list(cached.store, cached.list, cached.store->lists().info(cached.list),
                       preferences);
    bench::pumpUntil([&] { return list.totals().has_value(); });
    ColumnLayoutStore columns(preferences);
    ExportController exports(preferences);
    QObject app;
    exports.setApp(&app);
    ExportController::Services services;
    services.columns = &columns;
    std::string failure;
    services.presentError = [&](const std::string& message, const std::string& detail) {
        failure = message + " " + detail;
    };
    exports.setServices(services);
    BenchDesktop desktop;
    exports.setDesktop(&desktop);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "kelvane-exportjobbench";
    std::filesystem::create_directories(folder);
    bench::StallMeter meter;
    meter.start();
    auto timed = [&](const std::function<void()>& start) {
        QElapsedTimer clock;
        clock.start();
        start();
        bench::pumpUntil([&] { return !exports.isBusy(); });
        return double(clock.elapsed()) / 1000.0;
    };
    ExportSettings csv;
    csv.kind = ExportKind::csv;
    meter.setPhase("csv");
    const double csvSeconds =
        timed([&] { exports.startExport(csv, FilePath((folder / "bench.csv").string()), list); });
    ExportSettings xlsx;
    meter.setPhase("xlsx");
    const double xlsxSeconds =
        timed([&] { exports.startExport(xlsx, FilePath((folder / "bench.xlsx").string()), list); });
    const double exportRss = bench::peakRssMB();
    meter.setPhase("copyList");
    const double copySeconds =
        timed([&] { exports.copyListToPasteboard(list, columns.currentLayout()); });
    const double copyRss = bench::peakRssMB();
    meter.stop();
    std::filesystem::remove_all(folder);

    const int64_t rows = list.totals() ? list.totals()->count : 0;
    std::printf(
        "rows %lld: CSV %.1f s, XLSX %.1f s, Copy List %.1f s (%zu bytes); longest "
        "main-thread stall %.1f ms; peak RSS %.0f MB during exports, %.0f MB after Copy "
        "List%s%s\n",
        static_cast<long long>(rows), csvSeconds, xlsxSeconds, copySeconds, desktop.copiedBytes,
        meter.worstMs(), exportRss, copyRss, failure.empty() ? "" : "; failed: ", failure.c_str());
    for (const char* phase : {"csv", "xlsx", "copyList"})
        std::printf("  %-9s longest stall %.1f ms\n", phase, meter.phaseMs(phase));
    if (json)
        std::printf(
            "{\"bench\": \"ExportJobBench\", \"rows\": %lld, \"maxStallMs\": %.1f, "
            "\"peakAnonMB\": %.0f, \"peakRssMB\": %.0f, \"copyListPeakRssMB\": %.0f, "
            "\"csvSeconds\": %.1f, "
            "\"xlsxSeconds\": %.1f, \"copyListSeconds\": %.1f}\n",
            static_cast<long long>(rows), meter.worstMs(), wholeRun.peakMB(), exportRss, copyRss,
            csvSeconds, xlsxSeconds, copySeconds);
    return failure.empty() ? 0 : 1;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QCoreApplication>(argc, argv, kel::run);
}
