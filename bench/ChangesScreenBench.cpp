// The changes screen over two stored scans of 1,000,000 rows in which every
// row changed (80% modified, 10% moved to a subfolder, 10% renamed away:
// one removed and one added file each), offscreen in the main window's
// content at 1240 × 780: the time from the comparison's result to the
// first painted page of read rows; the longest main-thread stall while
// comparing, toggling cards, typing five letters 100 ms apart into the
// search, scrolling the table to its end, showing the tree (and scrolling
// it) and the table again, changing the size unit and exporting the shown
// changes as CSV; the peak memory over the whole run, in all and
// anonymous (the comparison's own peak included), and the anonymous memory
// the screen adds above the bare result (its peak from the result's
// arrival on, above what the process held then).
// The two scans are written once into a library of their own and kept in
// the temporary directory (kelvane-changesscreenbench/).
//
// Usage: ChangesScreenBench [--json]; with --json the last line is one
// JSON object {"bench", "rows", "entries", "firstPaintMs", "maxStallMs",
// "peakAnonMB", "peakRssMB", "screenAboveResultMB"}.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

#include <cstdio>
#include <filesystem>

#include "app/history/ChangesTableModel.h"
#include "app/history/ChangesTreeModel.h"
#include "app/history/widgets/ChangesExport.h"
#include "app/history/widgets/ChangesScreen.h"
#include "app/history/widgets/ChangesTreeView.h"
#include "app/window/SearchBinding.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "store/FileStore.h"
#include "store/write/ListWriter.h"

namespace kel {
namespace {

constexpr int64_t kRows = 1000000;
const char* const kRoot = "/home/me/Pictures";
const char* const kBaseName = "Changes screen bench v1 older";
const char* const kTargetName = "Changes screen bench v1 newer";

std::filesystem::path benchPlace() {
    return std::filesystem::temp_directory_path() / "kelvane-changesscreenbench";
}

// Row `id` of the older or the newer scan: 40 files per folder, three
// levels of folders. In the newer one a tenth moved into a "Sorted"
// subfolder (same identity), a tenth was renamed with a new identity, and
// the rest grew by a byte with a new date.
FileRecord changedRecord(int64_t id, bool newer) {
    const int64_t folder = id / 40;
    std::string dir = std::string(kRoot) + "/Year " + std::to_string(2000 + folder % 25) +
                      "/Album " + std::to_string(folder % 400) + "/Part " + std::to_string(folder);
    std::string name = "IMG_" + std::to_string(id) + ".jpg";
    uint64_t inode = 1000000 + uint64_t(id);
    int64_t size = 1000 + (id * 7919) % 5000000;
    double date = 600000000.0 + double(id);
    if (newer) {
        switch (id % 10) {
            case 0:
                dir += "/Sorted";
                break;
            case 1:
                name = "NEW_" + std::to_string(id) + ".jpg";
                inode += 50000000;
                break;
            default:
                size += 1;
                date += 3600;
        }
    }
    FileRecord r;
    r.id = id;
    r.url = FilePath(dir + "/" + name);
    r.scanRoot = FilePath(kRoot);
    r.kind = FileKind::image;
    r.setValue(ColumnID::name, CellValue::text(name));
    r.setValue(ColumnID::path, CellValue::text(r.url.bytes()));
    r.setValue(ColumnID::size, CellValue::integer(size));
    r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(date)));
    r.identity = FileIdentity{inode, std::string("0B5E-1A2C"), true};
    return r;
}

// The two scans' ids, written into the bench's library the first time.
std::pair<ListID, ListID> benchScans(const FilePath& library) {
    std::shared_ptr<FileStore> store = FileStore::open(library, FileStore::applicationOptions());
    std::optional<ListID> older, newer;
    for (const KelvaneInfo& info : store->lists().all()) {
        if (info.state != KelvaneInfo::State::finished || info.rowCount != kRows) continue;
        if (info.name == kBaseName) older = info.id;
        if (info.name == kTargetName) newer = info.id;
    }
    if (older && newer) return {*older, *newer};
    std::printf("  writing the two scans of %lld rows once…\n", static_cast<long long>(kRows));
    for (const KelvaneInfo& info : store->lists().all()) store->lists().discardList(info.id);
    ScanProfile profile;
    profile.name = "Bench";
    ListID ids[2];
    for (bool isNewer : {false, true}) {
        auto writer = store->lists().makeListWriter(
            isNewer ? kTargetName : kBaseName, profile, {FilePath(kRoot)}, std::nullopt, "bench",
            TimePoint::fromReferenceSeconds(isNewer ? 790000000.0 : 780000000.0));
        for (int64_t first = 0; first < kRows; first += 2000) {
            std::vector<FileRecord> batch;
            for (int64_t id = first; id < std::min(kRows, first + 2000); ++id)
                batch.push_back(changedRecord(id, isNewer));
            writer->appendBatch(batch);
        }
        ids[isNewer] = writer->finish().id;
    }
    store->checkpoint(db::CheckpointMode::truncate);
    return {ids[0], ids[1]};
}

// Waits until the comparison's newest filtering applied.
void waitFiltered(ComparisonModel& comparison) {
    bench::pumpUntil([&] { return comparison.version() > 0 && !comparison.isFiltering(); });
}

// Notes when the table first paints rows whose first page was read.
class FirstPagePaint : public QObject {
  public:
    QTableView* table = nullptr;
    bool pageRead = false;
    std::optional<QElapsedTimer> armed;
    std::optional<double> ms;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && armed && !ms && pageRead &&
            table->model()->rowCount() > 0)
            QTimer::singleShot(0, this, [this] {
                if (!ms) ms = double(armed->nsecsElapsed()) / 1e6;
            });
        return false;
    }
};

void scrollToEnd(QAbstractScrollArea* view) {
    QScrollBar* bar = view->verticalScrollBar();
    for (int step = 1; step <= 40; ++step) {
        bar->setValue(bar->maximum() * step / 40);
        bench::pumpFor(15);
    }
    bench::pumpFor(300);
}

int run(bool json) {
    namespace fs = std::filesystem;
    fs::create_directories(benchPlace());
    const FilePath library((benchPlace() / "Library.sqlite").string());
    const auto [older, newer] = benchScans(library);
    bench::AnonymousRssPeak anonymous;

    std::unique_ptr<AppModel> app = bench::openBenchApp(library);
    WindowViews views;
    SystemDesktop desktop;
    views.changes = [&desktop](AppModel& model, ComparisonModel& comparison, SizeUnit unit,
                               QWidget* parent) -> QWidget* {
        return new ChangesScreen(model, comparison, unit, desktop, parent);
    };
    QWidget window;
    window.resize(1240, 780);
    DialogPrompts prompts(&window);
    auto* content = new ContentView(*app, prompts, desktop, views, &window);
    content->resize(window.size());
    window.show();
    bench::openBenchList(*app, newer);
    bench::pumpFor(200);

    bench::StallMeter meter;
    meter.start();
    // The anonymous memory after each step, and the peak so far.
    auto memory = [&](const char* step) {
        std::printf("  %-10s anonymous %.0f MB now, %.0f MB at most\n", step,
                    bench::anonymousRssMB(), anonymous.peakMB());
    };
    memory("opened");

    // Comparing: from asking to the result, then to its first page painted.
    meter.setPhase("compare");
    QElapsedTimer clock;
    clock.start();
    app->openComparison(older, newer);
    ComparisonModel& comparison = *app->comparison();
    bench::pumpUntil([&] { return content->findChild<ChangesScreen*>() != nullptr; });
    ChangesScreen* screen = content->findChild<ChangesScreen*>();
    FirstPagePaint paint;
    paint.table = screen->table();
    screen->table()->viewport()->installEventFilter(&paint);
    double compareSeconds = 0, resultAnonMB = 0;
    // The screen's share: the peak from the result's arrival on, above what
    // the process held then.
    std::optional<bench::AnonymousRssPeak> sinceResult;
    QObject::connect(&comparison, &ComparisonModel::resultChanged, [&] {
        compareSeconds = double(clock.nsecsElapsed()) / 1e9;
        resultAnonMB = bench::anonymousRssMB();
        sinceResult.emplace();
        paint.armed.emplace();
        paint.armed->start();
    });
    QObject::connect(&comparison, &ComparisonModel::rowsFetched, [&](int64_t first, int64_t) {
        if (first == 0) paint.pageRead = true;
    });
    bench::pumpUntil([&] { return paint.ms.has_value() || !comparison.errorText().empty(); });
    if (!comparison.errorText().empty()) {
        std::fprintf(stderr, "The comparison failed: %s\n", comparison.errorText().c_str());
        return 1;
    }
    bench::pumpFor(300);
    const int64_t entries = comparison.entryCount();
    std::printf("  compared in %.2f s: %lld changes shown, first page painted %.1f ms later\n",
                compareSeconds, static_cast<long long>(entries), paint.ms.value_or(-1));

    memory("compared");
    // The cards: added alone, removed too, then back to every kind.
    meter.setPhase("cards");
    for (ChangeType type :
         {ChangeType::added, ChangeType::removed, ChangeType::added, ChangeType::removed}) {
        comparison.toggleType(type);
        waitFiltered(comparison);
        bench::pumpFor(200);
    }

    memory("cards");
    // Five letters 100 ms apart, as the toolbar's search field writes them.
    meter.setPhase("search");
    std::string typed;
    for (char letter : std::string("IMG_7")) {
        typed += letter;
        editSearchField(*app, typed);
        bench::pumpFor(100);
    }
    waitFiltered(comparison);
    bench::pumpFor(200);
    std::printf("  \"%s\" shows %lld changes\n", typed.c_str(),
                static_cast<long long>(comparison.entryCount()));
    editSearchField(*app, "");
    waitFiltered(comparison);
    bench::pumpFor(200);

    memory("search");
    meter.setPhase("scroll");
    scrollToEnd(screen->table());

    memory("scrolled");
    meter.setPhase("tree");
    comparison.setLayout(ComparisonModel::Layout::tree);
    bench::pumpUntil([&] {
        return screen->treeView() && !screen->treeView()->model()->isWaiting() &&
               screen->treeView()->model()->rowCount() > 0;
    });
    bench::pumpFor(300);
    scrollToEnd(screen->treeView()->tree());
    memory("tree");
    meter.setPhase("list");
    comparison.setLayout(ComparisonModel::Layout::list);
    bench::pumpFor(300);

    memory("list");
    meter.setPhase("size unit");
    screen->tableModel()->scheduleUpdate(app->columns().currentLayout(), SizeUnit::mb);
    bench::pumpFor(300);

    memory("size unit");
    meter.setPhase("export");
    const fs::path exported = benchPlace() / "changes.csv";
    QElapsedTimer exportClock;
    exportClock.start();
    startChangesExport(*app, comparison, app->columns().currentLayout(), ExportFormat::csv,
                       FilePath(exported.string()));
    bench::pumpUntil([&] { return !app->exports().job(); });
    const double exportSeconds = double(exportClock.nsecsElapsed()) / 1e9;
    bench::pumpFor(200);
    std::error_code size;
    std::printf("  exported %lld changes as CSV in %.1f s (%.0f MB)\n",
                static_cast<long long>(entries), exportSeconds,
                double(fs::file_size(exported, size)) / 1e6);
    fs::remove(exported, size);
    memory("exported");
    meter.stop();
    meter.printPhases();

    const double anon = anonymous.peakMB();
    const double rss = bench::peakRssMB();
    const double aboveResult = (sinceResult ? sinceResult->peakMB() : anon) - resultAnonMB;
    std::printf(
        "rows %lld, %lld changes, compared in %.2f s, first paint %.1f ms, longest stall %.1f ms, "
        "peak anonymous %.0f MB (%.0f MB when the result arrived, the screen %.0f MB above it), "
        "peak RSS %.0f MB\n",
        static_cast<long long>(kRows), static_cast<long long>(entries), compareSeconds,
        paint.ms.value_or(-1), meter.worstMs(), anon, resultAnonMB, aboveResult, rss);
    if (json)
        std::printf(
            "{\"bench\": \"ChangesScreenBench\", \"rows\": %lld, \"entries\": %lld, "
            "\"firstPaintMs\": %.1f, \"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, "
            "\"peakRssMB\": %.0f, \"screenAboveResultMB\": %.0f}\n",
            static_cast<long long>(kRows), static_cast<long long>(entries), paint.ms.value_or(-1),
            meter.worstMs(), anon, rss, aboveResult);
    delete content;
    app.reset();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
