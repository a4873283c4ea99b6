// kelprobe app-scan [--library FILE] [--config DIR] [--preset NAME]
// [--cancel-after N] PATH…: starts a scan of the paths on the headless
// application model (as the main window's open panel does), waits for its
// end and prints as JSON: the progress reports handled, the refresh
// requests, the final list (or null), the scan's issues with their summary,
// the examined count and the presented error. With --cancel-after the scan
// is cancelled once that many reports were handled.

#include <cstdio>
#include <string>

#include "app/model/AppModel.h"
#include "cli/CommandRegistry.h"
#include "model/Json.h"
#include "store/FileStore.h"
#include "tools/kelprobe/HeadlessModel.h"

namespace kel::cli {
namespace {

// Waits up to ten minutes, as long as a scan may take.
bool pump(const std::function<bool()>& done) {
    return pumpUntil(done, 600000);
}

int usage() {
    std::fprintf(stderr,
                 "usage: kelprobe app-scan [--library FILE] [--config DIR] [--preset NAME] "
                 "[--cancel-after N] PATH...\n");
    return 2;
}

int probeAppScan(const Arguments& args) {
    HeadlessModelOptions options;
    options.services.compactAfterLaunch = nullptr;
    std::optional<std::string> preset;
    int64_t cancelAfter = 0;
    std::vector<FilePath> roots;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options.take(args, i)) continue;
        if (a == "--preset" && i + 1 < args.size()) {
            preset = args[++i];
        } else if (a == "--cancel-after" && i + 1 < args.size()) {
            try {
                cancelAfter = std::stoll(args[++i]);
            } catch (const std::exception&) {
                return usage();
            }
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            roots.push_back(FilePath(a));
        }
    }
    if (roots.empty()) return usage();
    HeadlessApplication app;
    try {
        auto model = makeHeadlessModel(options);
        if (preset) {
            bool found = false;
            for (const ScanPreset& p : model->profiles().presets())
                if (p.name == *preset) {
                    model->profiles().setSelectedID(p.id);
                    found = true;
                }
            if (!found) {
                std::fprintf(stderr, "kelprobe: no preset named %s\n", preset->c_str());
                return 1;
            }
        }
        model->startScan(roots);
        if (!pump([&] { return model->activeScan() || model->presentedError(); })) return 1;
        int64_t reports = 0;
        int64_t refreshes = 0;
        std::optional<ListID> list;
        if (ScanController* scan = model->activeScan()) {
            // The list is made on the scan's thread, after the start.
            model->whenScanListMade([&list](ListID made) { list = made; });
            bool cancelled = false;
            QObject::connect(scan, &ScanController::changed, [&, scan] {
                reports = scan->reportsHandled();
                refreshes = scan->refreshRequests();
                // Reports may have been handled before this connection was
                // made: cancel at the first change at or past the count.
                if (cancelAfter > 0 && reports >= cancelAfter && !cancelled) {
                    cancelled = true;
                    model->cancelScan();
                }
            });
            if (!pump([&] { return !model->activeScan(); })) return 1;
        }
        Json out = Json::object();
        out["reports"] = reports;
        out["refreshRequests"] = refreshes;
        std::optional<KelvaneInfo> info;
        if (list) info = model->listInfo(*list);
        if (info) {
            Json j = Json::object();
            j["id"] = info->id.rawValue;
            j["name"] = info->name;
            j["state"] = std::string(rawValue(info->state));
            j["rows"] = info->rowCount;
            j["fileRows"] = info->fileRowCount();
            j["trackedFolder"] =
                info->trackedFolderID ? Json(info->trackedFolderID->rawValue) : Json();
            j["profile"] = info->profile ? Json(info->profile->name) : Json();
            out["list"] = std::move(j);
        } else {
            out["list"] = Json();
        }
        Json issues;
        if (list && model->scanIssues().count(*list)) {
            const ScanIssueCounts& c = model->scanIssues().at(*list);
            issues = Json::object();
            issues["unreadableFolders"] = c.unreadableFolders;
            issues["mediaTimeouts"] = c.mediaTimeouts;
            issues["metadataTimeouts"] = c.metadataTimeouts;
            issues["summary"] = c.summary();
        }
        out["scanIssues"] = issues;
        out["scanExamined"] = list && model->scanExamined().count(*list)
                                  ? Json(model->scanExamined().at(*list))
                                  : Json();
        out["presentedError"] = presentedErrorJson(*model);
        printProbeJson(out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration registration(
    {"app-scan", "[--library FILE] [--config DIR] [--preset NAME] [--cancel-after N] PATH...",
     "A scan on the headless application model, followed to its end.", probeAppScan});

}  // namespace
}  // namespace kel::cli
