// The export sheet over the cached 1,000,000-row bench list, offscreen.
//
// Reported: the time from making the sheet to its first painted preview
// (the 0.12 s wait of the preview included); the longest main-thread stall
// (a 5 ms timer's longest lateness) while the sheet opens, counts all rows
// and rebuilds its preview through the eight format cards, each card's
// preview awaited; and the peak resident memory, also through a contact
// sheet's preview over rows without pictures (the bench list's files are
// not on disk, so every row is looked at 400 at a time).
//
// Usage: ExportSheetBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB", "peakRssMB"}.
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "app/export/widgets/ExportPreviewView.h"
#include "app/export/widgets/ExportSheet.h"
#include "app/export/widgets/FormatCards.h"
#include "app/model/AppModel.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

using bench::peakRssMB;
using bench::pumpUntil;
using bench::StallMeter;

// Until the preview shows a build made after `before` builds had started.
void awaitPreview(ExportSheet& sheet, int before) {
    pumpUntil([&] {
        return sheet.scheduler().buildsStarted() > before &&
               sheet.previewView()->content().kind != ExportPreviewContent::Kind::loading &&
               ListViewModel::backgroundPool().activeThreadCount() == 0;
    });
    QCoreApplication::processEvents();
}

int run(bool json) {
    // The process's own memory over the whole run, every action included.
    bench::AnonymousRssPeak wholeRun;
    const bench::BenchList cached = bench::viewBenchList();
    std::unique_ptr<AppModel> app = bench::openBenchApp(bench::viewBenchLibrary());
    ListViewModel* list = bench::openBenchList(*app, cached.list);
    pumpUntil([&] { return list->totals().has_value() && !list->isRefreshing(); });

    QWidget window;
    window.resize(1240, 780);
    window.show();

    StallMeter meter;
    meter.start();
    meter.setPhase("open");
    QElapsedTimer clock;
    clock.start();
    auto* sheet = new ExportSheet(*app, *list, &window);
    sheet->show();
    awaitPreview(*sheet, 0);
    sheet->previewView()->repaint();
    const double firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
    pumpUntil([&] { return sheet->allCount().has_value(); });

    meter.setPhase("cards");
    for (ExportKind kind : kAllExportKinds) {
        const int before = sheet->scheduler().buildsStarted();
        sheet->formatCards()->card(kind)->click();
        if (kind == ExportKind::xlsx) continue;  // the opening's own card
        awaitPreview(*sheet, before);
    }
    meter.stop();
    const double stall = meter.worstMs();
    const double rss = peakRssMB();

    std::printf(
        "rows %lld, first painted preview %.0f ms, longest main-thread stall %.1f ms, "
        "peak RSS %.0f MB\n",
        static_cast<long long>(bench::kViewBenchRows), firstPaintMs, stall, rss);
    meter.printPhases();
    if (json)
        std::printf(
            "{\"bench\": \"ExportSheetBench\", \"rows\": %lld, \"firstPaintMs\": %.0f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(bench::kViewBenchRows), firstPaintMs, stall, wholeRun.peakMB(),
            rss);
    delete sheet;
    app.reset();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
