// kelprobe app-state [--library FILE] [--config DIR]: runs the application
// model headless through its public initialiser, waits until it is ready
// and prints its state as JSON: readiness, whether the library is
// temporary, the presented error, the lists (in the form of `kelvane lists
// --json`) and the tracked folders with their display names.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>
#include <string>

#include "app/model/AppModel.h"
#include "cli/CommandRegistry.h"
#include "cli/StoreJson.h"

namespace kel::cli {
namespace {

int probeAppState(const Arguments& args) {
    AppServices services = AppModel::systemServices();
    FilePath config = Preferences::defaultPath();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--library" && i + 1 < args.size()) {
            services.libraryPath = FilePath(args[++i]);
        } else if (args[i] == "--config" && i + 1 < args.size()) {
            config = Preferences::pathInFolder(FilePath(args[++i]));
        } else {
            std::fprintf(stderr, "usage: kelprobe app-state [--library FILE] [--config DIR]\n");
            return 2;
        }
    }
    services.preferences = Preferences::open(config);
    int argc = 1;
    char name[] = "kelprobe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    FileStore::designateMainThread();
    try {
        auto model = AppModel::create(services);
        QElapsedTimer clock;
        clock.start();
        while (!(model->isLibraryReady() &&
                 (model->isTemporaryLibrary() || !model->launchSteps().empty()))) {
            if (clock.elapsed() > 60000) {
                std::fprintf(stderr, "kelprobe: the model did not become ready\n");
                return 1;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        Json out = Json::object();
        out["isLibraryReady"] = model->isLibraryReady();
        out["isTemporaryLibrary"] = model->isTemporaryLibrary();
        if (const auto& error = model->presentedError()) {
            Json e = Json::object();
            e["message"] = error->message;
            e["detail"] = error->detail;
            out["presentedError"] = std::move(e);
        } else {
            out["presentedError"] = Json();
        }
        Json lists = Json::array();
        for (const KelvaneInfo& info : model->lists())
            lists.push_back(listSummaryJson(
                info, int64_t(model->store()->unreadableFolders(info.id).size())));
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
        std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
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
