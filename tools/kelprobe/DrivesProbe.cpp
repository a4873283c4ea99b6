// kelprobe drives [--library FILE] [--config DIR]: for each tracked folder
// of the library, as JSON: its id, name, stored path, whether it is
// external (on a removable volume's mount point) and where the application
// model finds it now ("here", "missing" or "moved" with the path).

#include <cstdio>

#include "app/model/AppModel.h"
#include "cli/CommandRegistry.h"
#include "model/Json.h"
#include "store/FileStore.h"
#include "tools/kelprobe/HeadlessModel.h"

namespace kel::cli {
namespace {

int probeDrives(const Arguments& args) {
    HeadlessModelOptions options;
    options.services.compactAfterLaunch = nullptr;
    options.services.watchMounts = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!options.take(args, i)) {
            std::fprintf(stderr, "usage: kelprobe drives [--library FILE] [--config DIR]\n");
            return 2;
        }
    }
    HeadlessApplication app;
    try {
        auto model = makeHeadlessModel(options);
        Json out = Json::array();
        for (const TrackedFolderSummary& s : model->folders()) {
            const DriveLocation location = model->driveLocation(s.folder);
            Json f = Json::object();
            f["id"] = s.id().rawValue;
            f["name"] = s.folder.name;
            f["path"] = s.folder.path.text();
            f["external"] = DriveLocator::isExternal(s.folder);
            switch (location.kind) {
                case DriveLocation::Kind::here:
                    f["location"] = "here";
                    break;
                case DriveLocation::Kind::missing:
                    f["location"] = "missing";
                    break;
                case DriveLocation::Kind::moved:
                    f["location"] = "moved";
                    f["movedTo"] = location.path.text();
                    break;
            }
            out.push_back(std::move(f));
        }
        std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration registration({"drives", "[--library FILE] [--config DIR]",
                                 "Where each tracked folder's drive is now.", probeDrives});

}  // namespace
}  // namespace kel::cli
