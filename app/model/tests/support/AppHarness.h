// The headless harness of the application model: event-loop pumping
// (testing/qt/EventLoop.h), fake services that record their calls, a model
// made through the application's own initialiser over a temporary library,
// and helpers that write lists and tracked folders into a library.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/ScanController.h"
#include "store/write/ListWriter.h"
#include "testing/HistoryTestSupport.h"
#include "testing/qt/EventLoop.h"

namespace kel::testing {

// Services whose hooks record their names in `calls`. Tests above the model
// that need its export controller set `makeExports`
// (ExportController::forModel).
struct FakeServices {
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    decltype(AppServices::makeExports) makeExports;

    AppServices make(const FilePath& library) const {
        AppServices s;
        s.preferences = preferences;
        s.libraryPath = library;
        auto record = calls;
        s.migrate = [record](Preferences&) { record->push_back("migrate"); };
        s.setUpScheduleNotifications = [record] { record->push_back("notifications"); };
        s.startScheduleRunner = [record](AppModel&) { record->push_back("schedule runner"); };
        s.restoreSession = [record](AppModel&) { record->push_back("restore"); };
        s.compactAfterLaunch = [record](AppModel&) { record->push_back("compaction"); };
        s.compactionDelay = std::chrono::milliseconds(50);
        s.watchMounts = [record](std::function<void()>) { record->push_back("mount watch"); };
        s.makeExports = makeExports;
        return s;
    }
};

// A model made by the public initialiser, waited on until ready.
inline std::unique_ptr<AppModel> readyModel(AppServices services) {
    auto model = AppModel::create(std::move(services));
    AppModel* m = model.get();
    pumpUntil([m] {
        return m->isLibraryReady() && (m->isTemporaryLibrary() || !m->launchSteps().empty());
    });
    return model;
}

// The running scan's list, pumping until the scan's thread has made it
// (even when the scan ends in the same pass); 0 when no scan runs or it
// ended without one.
inline ListID scanningList(AppModel& model) {
    const ScanController* scan = model.activeScan();
    if (!scan) return ListID(0);
    if (scan->listID() != ListID(0)) return scan->listID();
    auto made = std::make_shared<ListID>(0);
    model.whenScanListMade([made](ListID list) { *made = list; });
    pumpUntil([&] { return *made != ListID(0) || !model.activeScan(); });
    return *made;
}

// A list written as a scan leaves it (see HistoryTestSupport.h).
inline ListID writeList(const std::shared_ptr<FileStore>& store, const ListSpec& wanted) {
    std::vector<FilePath> roots;
    ScanStructure structure;
    for (const ListRoot& r : wanted.roots) {
        roots.push_back(FilePath(r.path));
        structure.roots.push_back({FilePath(r.path), r.isFolder});
    }
    auto writer = store->lists().makeListWriter("List", wanted.profile, roots, wanted.query, "test",
                                                TimePoint::fromReferenceSeconds(wanted.created));
    writer->addStructure(structure);
    std::vector<FileRecord> batch;
    int64_t id = 0;
    for (const ListRoot& r : wanted.roots)
        for (int64_t i = 0; i < wanted.files; ++i)
            batch.push_back(fileRecord(id++, r.path + "/f" + std::to_string(i), r.path, 10));
    writer->appendBatch(batch);
    ListID list = writer->listID();
    if (wanted.state == KelvaneInfo::State::finished) writer->finish();
    if (wanted.state == KelvaneInfo::State::cancelled) writer->cancel(true);
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET created = ?, saved = ? WHERE id = ?", wanted.created,
              int64_t(wanted.saved), list.rawValue);
        if (wanted.folder)
            c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", wanted.folder->rawValue,
                  list.rawValue);
    });
    return list;
}

inline TrackedFolderID insertFolder(const std::shared_ptr<FileStore>& store,
                                    const std::string& path, const std::string& name = "F",
                                    std::optional<std::string> volumeUUID = std::nullopt,
                                    const ScanProfile& profile = profileNamed("Default"),
                                    double created = 0) {
    return store->performWrite([&](db::Connection& c) {
        c.run(
            "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, retention, "
            "created) VALUES (?, ?, ?, NULL, ?, 10, ?)",
            name, FilePath(path), volumeUUID, sortedJsonText(profile.toJson()), created);
        return TrackedFolderID(c.lastInsertRowID());
    });
}

}  // namespace kel::testing
