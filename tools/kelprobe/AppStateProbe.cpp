// kelprobe app-state [--library FILE] [--config DIR]: runs the application
// model headless through its public initialiser, waits until it is ready
// and prints its state as JSON: readiness, whether the library is
// temporary, the presented error, the lists (in the form of `kelvane lists
// --json`) and the tracked folders with their display names.

#include <cstdio>
#include <ctime>
#include <string>

#include "app/model/AppModel.h"
#include "cli/CommandRegistry.h"
#include "cli/StoreJson.h"
#include "tools/kelprobe/HeadlessModel.h"

namespace kel::cli {
namespace {

int probeAppState(const Arguments& args) {
    HeadlessModelOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!options.take(args, i)) {
            std::fprintf(stderr, "usage: kelprobe app-state [--library FILE] [--config DIR]\n");
            return 2;
        }
    }
    HeadlessApplication app;
    try {
        auto model = makeHeadlessModel(options);
        if (!pumpUntil(
                [&] {
                    return model->isLibraryReady() &&
                           (model->isTemporaryLibrary() || !model->launchSteps().empty());
                },
                60000)) {
            std::fprintf(stderr, "kelprobe: the model did not become ready\n");
            return 1;
        }
        Json out = Json::object();
        out["isLibraryReady"] = model->isLibraryReady();
        out["isTemporaryLibrary"] = model->isTemporaryLibrary();
        out["presentedError"] = presentedErrorJson(*model);
        Json lists = Json::array();
        for (const KelvaneInfo& info : model->lists())
            lists.push_back(listSummaryJson(
                info, int64_t(model->store()->history().unreadableFolders(info.id).size())));
        out["lists"] = std::move(lists);
        Json folders = Json::array();
        for (const TrackedFolderSummary& s : model->folders()) {
            Json f = Json::object();
            f["id"] = s.id().rawValue;
            f["name"] = s.folder.name;
            f["path"] = s.folder.path.text();
            f["displayName"] = model->folderDisplayName(s.folder);
            folders.push_back(std::move(f));
        }
        out["folders"] = std::move(folders);
        out["launchSteps"] = model->launchSteps();
        printProbeJson(out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration registration({"app-state", "[--library FILE] [--config DIR]",
                                 "The application model's state after a headless start.",
                                 probeAppState});

}  // namespace
}  // namespace kel::cli
