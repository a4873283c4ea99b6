// The settings window's Storage tab over a copy of the cached
// 1,000,000-row bench library with 2,000 lists in all (1,999 small ones
// added, 40 tracked folders holding 1,000 of them as their scans),
// offscreen at its own size: the time from making the tab to its first
// painted outline, and the longest main-thread stall while it opens,
// measures the file, deletes 200 lists and one folder and compacts the
// library (which gives the big list's pages back only when it is deleted:
// the bench deletes small ones, as a user tidying up would).
//
// Usage: SettingsStorageBench [--json]; with --json the last line is one
// JSON object {"bench", "rows", "lists", "firstPaintMs", "maxStallMs",
// "deleteAndCompactSeconds", "peakAnonMB", "peakRssMB"}.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/settings/StorageModel.h"
#include "app/settings/widgets/StorageItemModel.h"
#include "app/settings/widgets/StorageSettingsView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int kLists = 2000;
constexpr int kFolders = 40;

ScanProfile defaultProfile() {
    ScanProfile profile;
    profile.name = "Default";
    return profile;
}

FileRecord smallRecord(int64_t id, const std::string& root) {
    FileRecord r;
    r.id = id;
    r.url = FilePath(root + "/f" + std::to_string(id));
    r.scanRoot = FilePath(root);
    r.setValue(ColumnID::name, CellValue::text(r.url.name()));
    r.setValue(ColumnID::path, CellValue::text(r.url.text()));
    r.setValue(ColumnID::size, CellValue::integer(100));
    return r;
}

// The bench library copied once, with its small lists and folders added,
// and copied again for each run (the run deletes from its copy).
FilePath storageLibrary() {
    namespace fs = std::filesystem;
    const fs::path place = fs::temp_directory_path() / "kelvane-settingsstoragebench";
    const fs::path copy = place / "Prepared.sqlite";
    const fs::path run = place / "Run" / "Library.sqlite";
    auto runCopy = [&] {
        fs::remove_all(place / "Run");
        fs::create_directories(place / "Run");
        fs::copy_file(copy, run);
        return FilePath(run.string());
    };
    if (fs::exists(copy)) return runCopy();
    fs::create_directories(place);
    const fs::path partial = place / "Library.sqlite.partial";
    fs::remove(partial);
    bench::viewBenchList();
    sqlite3* shared = nullptr;
    sqlite3_open_v2(bench::viewBenchLibrary().c_str(), &shared, SQLITE_OPEN_READONLY, nullptr);
    const std::string vacuum = "VACUUM INTO '" + partial.string() + "'";
    if (sqlite3_exec(shared, vacuum.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "The bench library couldn't be copied: %s\n", sqlite3_errmsg(shared));
    sqlite3_close(shared);
    auto store = FileStore::open(FilePath(partial.string()), FileStore::applicationOptions());
    std::vector<TrackedFolderID> folders;
    for (int i = 0; i < kFolders; ++i) {
        folders.push_back(store->performWrite([&](db::Connection& c) {
            const std::string path = "/bench/folder" + std::to_string(i);
            c.run(
                "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, retention, "
                "created) VALUES (?, ?, NULL, NULL, ?, 50, 0)",
                "Folder " + std::to_string(i), FilePath(path),
                sortedJsonText(defaultProfile().toJson()));
            return TrackedFolderID(c.lastInsertRowID());
        }));
    }
    for (int i = 1; i < kLists; ++i) {
        const std::string root = "/bench/list" + std::to_string(i);
        auto writer = store->lists().makeListWriter("List " + std::to_string(i), defaultProfile(),
                                                    {FilePath(root)}, std::nullopt, "bench",
                                                    TimePoint::fromReferenceSeconds(i));
        ScanStructure structure;
        structure.roots.push_back({FilePath(root), true});
        writer->addStructure(structure);
        std::vector<FileRecord> batch;
        for (int64_t f = 0; f < 20; ++f) batch.push_back(smallRecord(f, root));
        writer->appendBatch(batch);
        const ListID list = writer->listID();
        writer->finish();
        // Saved, so the launch's clean-up of recent scans keeps them.
        store->performWrite([&](db::Connection& c) {
            c.run("UPDATE list SET saved = 1 WHERE id = ?", list.rawValue);
        });
        if (i % 2 == 0) {
            const TrackedFolderID folder = folders[static_cast<size_t>(i / 2) % folders.size()];
            store->performWrite([&](db::Connection& c) {
                c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", folder.rawValue,
                      list.rawValue);
            });
        }
    }
    store->checkpoint(db::CheckpointMode::truncate);
    store.reset();
    fs::rename(partial, copy);
    return runCopy();
}

// Notes the end of the outline's first paint with rows after `armed`.
class OutlinePaint : public QObject {
  public:
    QElapsedTimer armed;
    std::optional<double> ms;
    QAbstractItemView* view = nullptr;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || ms || !view || view->model()->rowCount() == 0)
            return false;
        QTimer::singleShot(0, this, [this] {
            if (!ms) ms = double(armed.nsecsElapsed()) / 1e6;
        });
        return false;
    }
};

int run(bool json) {
    const FilePath library = storageLibrary();
    bench::AnonymousRssPeak anonymous;
    std::unique_ptr<AppModel> app = bench::openBenchApp(library);
    const int64_t lists = static_cast<int64_t>(app->lists().size());

    bench::StallMeter meter;
    meter.start();
    meter.setPhase("open tab");
    testing::FakePrompts prompts;
    OutlinePaint paint;
    paint.armed.start();
    StorageSettingsView view(*app, &prompts);
    paint.view = &view.tree();
    view.tree().viewport()->installEventFilter(&paint);
    view.resize(640, 520);
    view.show();
    bench::pumpUntil([&] { return paint.ms.has_value() && view.model().info().has_value(); });
    bench::pumpFor(200);

    // Deleting 200 plain lists and the first folder, then the compaction.
    meter.setPhase("delete and compact");
    std::set<std::string> selection;
    for (const StorageRow& row : view.model().rows()) {
        if (row.kind == StorageRow::Kind::folder && selection.empty()) selection.insert(row.id);
        if (row.kind == StorageRow::Kind::list && row.rows < 1000 && selection.size() < 201)
            selection.insert(row.id);
    }
    view.model().setSelection(selection);
    prompts.confirmAnswers.push_back(true);
    QElapsedTimer clock;
    clock.start();
    view.askToDelete();
    bench::pumpUntil([&] { return view.model().message().has_value(); });
    const double deleteSeconds = double(clock.nsecsElapsed()) / 1e9;
    bench::pumpFor(200);
    meter.stop();
    meter.printPhases();

    const double anon = anonymous.peakMB();
    const double rss = bench::peakRssMB();
    std::printf(
        "rows %lld, %lld lists, first paint %.1f ms, longest stall %.1f ms, delete and compact "
        "%.2f s (%s), peak anonymous %.0f MB, peak RSS %.0f MB\n",
        static_cast<long long>(bench::kViewBenchRows), static_cast<long long>(lists),
        paint.ms.value_or(-1), meter.worstMs(), deleteSeconds,
        view.model().message().value_or("").c_str(), anon, rss);
    if (json)
        std::printf(
            "{\"bench\": \"SettingsStorageBench\", \"rows\": %lld, \"lists\": %lld, "
            "\"firstPaintMs\": %.1f, \"maxStallMs\": %.1f, \"deleteAndCompactSeconds\": %.2f, "
            "\"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(bench::kViewBenchRows), static_cast<long long>(lists),
            paint.ms.value_or(-1), meter.worstMs(), deleteSeconds, anon, rss);
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}
