// The sidebar over a large library, offscreen: 5,000 plain lists while a
// scan reports every 50 ms and the lists are reloaded every second; then
// 300 tracked folders of 50 scans each, 20 of them expanded, while a scan
// of a tracked folder reports every 50 ms; then the snapshot menu of a
// folder's latest scan and the Compare menu are opened 20 times each. A
// timer that should fire every 5 ms measures the event loop's latency: the
// longest gap beyond 5 ms is the stall. The sidebar's model must never be
// reset, and a progress report of a folder's scan must change only its two
// rows.
//
// The sidebar's opening over the 5,000 lists and the selection of a folder
// (which opens its newest scan) are measured too; the report names the
// longest stall of each step.
//
// Usage: SidebarBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "maxStallMs", "menuStallMs", "resets",
// "rowsPerReport", "peakAnonMB", "peakRssMB"}.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/history/CompareMenu.h"
#include "app/history/widgets/SnapshotTitle.h"
#include "app/model/AppModel.h"
#include "app/window/SidebarModel.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/MenuBuilder.h"
#include "app/window/widgets/SidebarView.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "scanner/EventBuffer.h"
#include "scanner/ScanStream.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using bench::pumpFor;
using bench::pumpUntil;

// A scan that reports progress every 50 ms until it is cancelled.
ScanSession::EventSource endlessScan() {
    return [](const Scanner&, const std::vector<FilePath>& roots) {
        auto buffer = std::make_shared<EventBuffer>(16);
        std::thread task([buffer, roots] {
            ScanStructure structure;
            for (const FilePath& r : roots) structure.roots.push_back({r, true});
            buffer->offer(structure);
            ScanProgress progress;
            while (!buffer->isCancelled()) {
                ++progress.examined;
                buffer->offer(progress);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            buffer->finish(nullptr);
        });
        return ScanTreeStream(buffer, std::move(task));
    };
}

void writeLists(const std::shared_ptr<FileStore>& store, int count,
                std::optional<TrackedFolderID> folder, const std::string& root, double created) {
    for (int i = 0; i < count; ++i) {
        auto writer = store->lists().makeListWriter("List " + std::to_string(i), std::nullopt,
                                                    {FilePath(root)}, std::nullopt, "bench",
                                                    TimePoint::fromReferenceSeconds(created + i));
        ScanStructure structure;
        structure.roots.push_back({FilePath(root), true});
        writer->addStructure(structure);
        const ListID id = writer->listID();
        writer->finish();
        if (folder)
            store->performWrite([&](db::Connection& c) {
                c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", folder->rawValue,
                      id.rawValue);
            });
    }
}

int run(bool json) {
    testing::TempTree tree;
    tree.dir("scan");
    tree.file("scan/a.txt", "a");
    tree.dir("folder");
    tree.file("folder/b.txt", "b");
    AppServices services = bench::benchServices(tree.path("Library.sqlite"));
    services.scans.eventSource = endlessScan();
    bench::AnonymousRssPeak anonymous;
    std::unique_ptr<AppModel> app = bench::openBenchApp(services);
    writeLists(app->store(), 5000, std::nullopt, "/data/lists", 700000000);
    bench::StallMeter meter;
    meter.start();
    pumpFor(20);
    meter.setPhase("reload");
    app->reloadLists();
    pumpFor(100);

    meter.setPhase("open");
    QWidget main;
    main.resize(260, 780);
    DialogPrompts prompts(&main);
    auto* sidebar = new SidebarView(*app, prompts, {}, &main);
    sidebar->resize(main.size());
    main.show();
    int resets = 0;
    QObject::connect(&sidebar->sidebarModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    pumpFor(100);

    meter.setPhase("lists");
    // 5,000 lists: a scan of two folders (a plain list) with a reload every
    // second.
    QTimer reload;
    QObject::connect(&reload, &QTimer::timeout, [&] { app->reloadListsInBackground(); });
    reload.start(1000);
    app->startScan({tree.path("scan"), tree.path("folder")});
    pumpFor(5000);
    app->cancelScan();
    pumpUntil([&] { return app->activeScan() == nullptr; });
    reload.stop();

    // 300 folders of 50 scans, 20 expanded, and a scan of a tracked folder.
    meter.stop();
    meter.setPhase("writing");
    for (int f = 0; f < 300; ++f) {
        const std::string path = "/data/folders/f" + std::to_string(f);
        const TrackedFolderID folder = app->store()->performWrite([&](db::Connection& c) {
            c.run(
                "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, "
                "retention, created) VALUES (?, ?, NULL, NULL, '{}', 50, 0)",
                "f" + std::to_string(f), FilePath(path));
            return TrackedFolderID(c.lastInsertRowID());
        });
        writeLists(app->store(), 50, folder, path, 710000000 + f * 100);
        if (f < 20) app->setFolderExpanded(folder, true);
    }
    meter.start();
    pumpFor(20);
    meter.setPhase("reload 20k");
    app->reloadListsInBackground();
    pumpUntil([&] { return app->lists().size() == 20000; });
    pumpUntil([&] { return !sidebar->sidebarModel().isApplying(); });
    pumpFor(100);
    meter.setPhase("folders");
    app->startScan({tree.path("folder")});
    pumpUntil([&] { return app->activeScan() != nullptr; });
    int64_t reports = 0, changedRows = 0;
    QObject::connect(
        &sidebar->sidebarModel(), &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& a, const QModelIndex& b) { changedRows += b.row() - a.row() + 1; });
    if (ScanController* running = app->activeScan())
        QObject::connect(running, &ScanController::changed, [&] { ++reports; });
    pumpFor(5000);
    const double rowsPerReport = reports > 0 ? double(changedRows) / double(reports) : 0;
    app->cancelScan();
    pumpUntil([&] { return app->activeScan() == nullptr; });
    meter.stop();

    // The menus of a scan of a folder of 50 scans, opened as a click opens
    // them: each from a turn of the event loop.
    const TrackedFolderID shown = app->folders().front().id();
    meter.start();
    pumpFor(20);
    meter.setPhase("select");
    app->setSidebarSelection(SidebarItem::folder(shown));
    pumpUntil([&] { return app->openList() && app->openList()->info().has_value(); });
    pumpFor(100);
    meter.stop();
    ListViewModel& list = *app->openList();
    SnapshotTitle title(*app, "f0", "Scanned", list, app->folderScans(shown), &main);
    QMenu compare(&main);
    bench::StallMeter menus;
    menus.start();
    int opened = 0;
    QTimer open;
    QObject::connect(&open, &QTimer::timeout, [&] {
        if (opened % 2 == 0) {
            compare.close();
            title.refillMenu();
            title.menu()->popup(QPoint(0, 0));
        } else {
            title.menu()->close();
            refillMenu(&compare, {compareMenu(*app, list.listID())});
            compare.popup(QPoint(0, 0));
        }
        ++opened;
    });
    open.start(60);
    pumpUntil([&] { return opened >= 40; });
    open.stop();
    pumpFor(100);
    menus.stop();
    title.menu()->close();
    compare.close();
    const double menuStall = menus.worstMs();
    const double stall = std::max({meter.worstMs(), menuStall});
    const long long rows = 5000 + 300 * 50;

    const double anonMB = anonymous.peakMB();
    const double rssMB = bench::peakRssMB();

    std::printf(
        "lists %lld, longest main-thread stall %.1f ms (menus %.1f ms), resets %d, rows "
        "changed per report %.2f, peak anonymous memory %.0f MB, peak RSS %.0f MB\n",
        rows, stall, menuStall, resets, rowsPerReport, anonMB, rssMB);
    meter.printPhases();
    if (json)
        std::printf(
            "{\"bench\": \"SidebarBench\", \"rows\": %lld, \"maxStallMs\": %.1f, "
            "\"menuStallMs\": %.1f, \"resets\": %d, \"rowsPerReport\": %.2f, "
            "\"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            rows, stall, menuStall, resets, rowsPerReport, anonMB, rssMB);
    delete sidebar;
    app.reset();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
