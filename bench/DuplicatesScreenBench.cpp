// The duplicates screen over the cached 1,000,000-row list, offscreen, in
// the main window's content at 1240 × 780, with 100,000 sets stored in the
// list's duplicate-group column (written once, with annotate, into a copy
// of the bench library): the seconds reading the sets back takes; the time
// from the sets' arrival to the first painted set list; the longest
// main-thread stall while reading back, scrolling the set list to its end,
// moving the focus by key, marking every set by a keep rule and clearing
// the marks, applying a move of 10,000 copies to the Bin (the mover faked:
// every copy counts as moved; the rows leave the list and the numbers are
// rewritten on the pool), and showing the sets in the list (grouped by
// set); and the peak memory over the whole run, in all and anonymous.
// The move changes the library's copy, so the run removes it as it ends
// and the next run makes it anew.
//
// Usage: DuplicatesScreenBench [--json]; with --json the last line is one
// JSON object {"bench", "rows", "sets", "readBackSeconds", "firstPaintMs",
// "maxStallMs", "peakAnonMB", "peakRssMB"}.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "analysis/views/DuplicatesOfView.h"
#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/widgets/DuplicatesScreen.h"
#include "app/layouts/widgets/GroupedLayoutView.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/BenchPaint.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kSets = 100000;
constexpr size_t kMovedCopies = 10000;

// Sets of 2 to 5 consecutive records.
DuplicateReport syntheticSets() {
    DuplicateReport report;
    report.groups.reserve(kSets);
    uint32_t record = 0;
    for (int64_t n = 1; n <= kSets; ++n) {
        DuplicateGroup group;
        group.number = n;
        group.fileSize = 1000 * (n % 97 + 1);
        const int copies = 2 + int(n % 4);
        for (int i = 0; i < copies; ++i, ++record)
            group.members.push_back({int64_t(record), FilePath(), std::nullopt, std::nullopt});
        report.groups.push_back(std::move(group));
    }
    return report;
}

std::filesystem::path duplicatesPlace() {
    return std::filesystem::temp_directory_path() / "kelvane-duplicatesbench";
}

// The bench library copied once into a folder of its own, with its sets.
FilePath duplicatesLibrary(ListID list) {
    namespace fs = std::filesystem;
    const fs::path place = duplicatesPlace();
    const fs::path copy = place / "Library.sqlite";
    if (!fs::exists(copy)) {
        fs::create_directories(place);
        fs::remove(place / "Library.sqlite.partial");
        // One consistent snapshot, also while another bench has the shared
        // library open.
        bench::viewBenchList();
        sqlite3* shared = nullptr;
        sqlite3_open_v2(bench::viewBenchLibrary().c_str(), &shared, SQLITE_OPEN_READONLY, nullptr);
        const std::string vacuum =
            "VACUUM INTO '" + (place / "Library.sqlite.partial").string() + "'";
        if (sqlite3_exec(shared, vacuum.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "The bench library couldn't be copied: %s\n",
                         sqlite3_errmsg(shared));
        sqlite3_close(shared);
        auto store = FileStore::open(FilePath((place / "Library.sqlite.partial").string()),
                                     FileStore::applicationOptions());
        ViewSpec whole;
        whole.list = list;
        annotate(syntheticSets(), *store, whole);
        store->checkpoint(db::CheckpointMode::truncate);
        store.reset();
        fs::rename(place / "Library.sqlite.partial", copy);
    }
    return FilePath(copy.string());
}

int run(bool json) {
    const ListID benchList = bench::viewBenchList().list;
    const FilePath library = duplicatesLibrary(benchList);
    bench::AnonymousRssPeak anonymous;

    WindowViews views;
    views.duplicates = &DuplicatesScreen::make;
    views.grouped = &GroupedLayoutView::make;
    std::unique_ptr<AppModel> app = bench::openBenchApp(library);
    // Every copy of a plan counts as moved; no file is touched.
    DuplicatesWork work = DuplicatesWork::standard();
    work.move = [](FileStore&, ListID, const KeepPlan& plan, const std::vector<FilePath>&,
                   BinMover::FolderTrasher, const CancellationToken&) {
        BinResult result;
        for (const KeepPlan::Group& group : plan.groups)
            for (const DuplicateGroup::Member& m : group.remove) {
                result.moved.push_back({m.path, std::nullopt});
                result.bytesFreed += group.fileSize;
            }
        return result;
    };
    DuplicatesCache::of(*app).setWork(work);
    QWidget window;
    window.resize(1240, 780);
    DialogPrompts prompts(&window);
    SystemDesktop desktop;
    auto* content = new ContentView(*app, prompts, desktop, views, &window);
    content->resize(window.size());
    window.show();
    ListViewModel* list = bench::openBenchList(*app, benchList);

    bench::StallMeter meter;
    meter.start();

    // Reading back: from opening the screen to its sets.
    meter.setPhase("open screen");
    bench::FirstRowsPaint paint;
    QElapsedTimer clock;
    clock.start();
    app->setSidebarSelection(SidebarItem::duplicates(benchList));
    bench::pumpFor(30);
    meter.setPhase("read back");
    auto* screen = content->findChild<DuplicatesScreen*>();
    DuplicatesModel& model = *screen->model();
    DuplicateSetList* sets = screen->content()->setList();
    paint.view = sets;
    sets->viewport()->installEventFilter(&paint);
    double readBack = 0;
    QObject::connect(&model, &DuplicatesModel::reportChanged, [&] {
        readBack = double(clock.nsecsElapsed()) / 1e9;
        paint.armed.emplace();
        paint.armed->start();
    });
    bench::pumpUntil([&] { return paint.ms.has_value(); });
    bench::pumpFor(200);
    const int64_t shown = model.report() ? model.report()->groupCount() : 0;
    std::printf("  read back %lld sets in %.2f s, first painted %.1f ms later\n",
                static_cast<long long>(shown), readBack, paint.ms.value_or(-1));

    // Scrolling the set list to its end.
    meter.setPhase("scroll");
    QScrollBar* bar = sets->verticalScrollBar();
    for (int step = 1; step <= 40; ++step) {
        bar->setValue(bar->maximum() * step / 40);
        bench::pumpFor(15);
    }
    bench::pumpFor(200);

    // Moving the focus by key, then to the top.
    meter.setPhase("keys");
    sets->setFocus();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(sets, Qt::Key_Up);
        bench::pumpFor(10);
    }
    QTest::keyClick(sets, Qt::Key_Home);
    bench::pumpFor(200);

    // Marking every set by a rule, then clearing the marks.
    meter.setPhase("auto select");
    model.autoSelect(AutoSelectRule::keep(KeepRule::nearestTopFolder));
    bench::pumpFor(200);
    std::printf("  auto select marked %zu copies\n", model.marked().size());
    meter.setPhase("clear marks");
    model.setMarked(DuplicatesModel::RecordSet{});
    bench::pumpFor(200);

    // Moving 10,000 copies: one but the first of each set, from the first
    // set on.
    DuplicatesModel::RecordSet toMove;
    for (const DuplicateGroup& group : model.report()->groups) {
        for (size_t i = 1; i < group.members.size() && toMove.size() < kMovedCopies; ++i)
            toMove.insert(group.members[i].recordID);
        if (toMove.size() >= kMovedCopies) break;
    }
    model.setMarked(std::move(toMove));
    bench::pumpFor(100);
    meter.setPhase("apply move");
    QElapsedTimer moveClock;
    moveClock.start();
    model.moveMarkedToBin();
    bench::pumpUntil([&] { return model.phase().kind != DuplicatesPhase::Kind::moving; });
    const double moveSeconds = double(moveClock.nsecsElapsed()) / 1e9;
    bench::pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); });
    bench::pumpFor(200);
    std::printf("  moved %zu copies in %.2f s: %s\n", kMovedCopies, moveSeconds,
                model.notice().value_or("").c_str());

    // Showing the sets in the list, grouped by set.
    meter.setPhase("show in list");
    QTest::mouseClick(screen->content()->toolbarRow()->showInListButton(), Qt::LeftButton);
    bench::pumpUntil([&] {
        auto* grouped = content->findChild<GroupedLayoutView*>();
        return grouped && !list->isRefreshing() && !list->refreshPending() &&
               !grouped->model().isBuilding() && !grouped->model().buildPending();
    });
    bench::pumpFor(300);
    meter.stop();
    meter.printPhases();

    const double anon = anonymous.peakMB();
    const double rss = bench::peakRssMB();
    std::printf(
        "rows %lld, %lld sets read back in %.2f s, first paint %.1f ms, longest stall %.1f ms, "
        "peak anonymous %.0f MB, peak RSS %.0f MB\n",
        static_cast<long long>(bench::kViewBenchRows), static_cast<long long>(shown), readBack,
        paint.ms.value_or(-1), meter.worstMs(), anon, rss);
    if (json)
        std::printf(
            "{\"bench\": \"DuplicatesScreenBench\", \"rows\": %lld, \"sets\": %lld, "
            "\"readBackSeconds\": %.2f, \"firstPaintMs\": %.1f, \"maxStallMs\": %.1f, "
            "\"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(bench::kViewBenchRows), static_cast<long long>(shown), readBack,
            paint.ms.value_or(-1), meter.worstMs(), anon, rss);
    delete content;
    app.reset();
    // The move took rows out of the copy: the next run makes it anew.
    std::error_code ignored;
    std::filesystem::remove_all(duplicatesPlace(), ignored);
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
