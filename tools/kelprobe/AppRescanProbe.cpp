// kelprobe app-rescan [--library FILE] [--config DIR] FOLDER-ID: scans the
// tracked folder again on the headless application model (its drive first,
// then its bookmark; the headless model answers no access prompt), waits
// for the scan and its change notice, and prints as JSON: the presented
// error, the notice text (or null), the folder's stored path and its scans
// after retention, newest first.

#include <cstdio>

#include "app/model/AppModel.h"
#include "cli/CommandRegistry.h"
#include "model/Json.h"
#include "store/FileStore.h"
#include "tools/kelprobe/HeadlessModel.h"

namespace kel::cli {
namespace {

int probeAppRescan(const Arguments& args) {
    HeadlessModelOptions options;
    options.services.compactAfterLaunch = nullptr;
    options.services.watchMounts = nullptr;
    std::optional<int64_t> id;
    for (size_t i = 0; i < args.size(); ++i) {
        if (options.take(args, i)) continue;
        if (!id) {
            try {
                id = std::stoll(args[i]);
            } catch (const std::exception&) {
                id.reset();
                break;
            }
        } else {
            id.reset();
            break;
        }
    }
    if (!id) {
        std::fprintf(stderr,
                     "usage: kelprobe app-rescan [--library FILE] [--config DIR] FOLDER-ID\n");
        return 2;
    }
    HeadlessApplication app;
    try {
        auto model = makeHeadlessModel(options);
        if (!pumpUntil([&] { return model->isLibraryReady() && !model->launchSteps().empty(); },
                       60000))
            return 1;
        const TrackedFolderID folder(*id);
        bool decided = !DriveLocator::isExternal(model->store()->history().trackedFolder(folder));
        QObject::connect(model.get(), &AppModel::folderScanDecided, [&] { decided = true; });
        int work = 0;
        QObject::connect(model.get(), &AppModel::listWorkFinished, [&] { ++work; });
        model->scanFolderAgain(folder);
        pumpUntil([&] { return decided; }, 60000);
        // What the scan compares with is read on its thread, with its list.
        bool compares = false;
        model->whenScanListMade([&](ListID) {
            if (ScanController* scan = model->activeScan())
                compares = scan->compareBase().has_value();
        });
        pumpUntil([&] { return !model->activeScan(); }, 600000);
        if (compares) pumpUntil([&] { return work > 0; }, 600000);

        Json out = Json::object();
        out["presentedError"] = presentedErrorJson(*model);
        out["notice"] = Json();
        for (const auto& [target, notice] : model->changeNotices()) {
            std::optional<KelvaneInfo> info = model->listInfo(target);
            if (info && info->trackedFolderID == folder) out["notice"] = changesText(notice);
        }
        std::optional<TrackedFolderSummary> summary = model->folderSummary(folder);
        out["path"] = summary ? Json(summary->folder.path.text()) : Json();
        out["disconnected"] = model->disconnectedFolders().count(folder) > 0;
        Json scans = Json::array();
        for (const KelvaneInfo& s : model->folderScans(folder)) {
            Json j = Json::object();
            j["id"] = s.id.rawValue;
            j["state"] = std::string(rawValue(s.state));
            j["rows"] = s.rowCount;
            scans.push_back(std::move(j));
        }
        out["scans"] = std::move(scans);
        printProbeJson(out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration registration({"app-rescan", "[--library FILE] [--config DIR] FOLDER-ID",
                                 "Scans a tracked folder again on the headless model.",
                                 probeAppRescan});

}  // namespace
}  // namespace kel::cli
