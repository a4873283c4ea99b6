// kelprobe presets, list-profiles: the scan presets and the selected one as
// the profile store loads them, and the profile each stored list was
// scanned with.
#include <cstdio>
#include <string>

#include "cli/CommandRegistry.h"
#include "store/FileStore.h"
#include "usecases/ProfileStore.h"

namespace kel::cli {
namespace {

// Prints scan settings as JSON from two separate sources. probePresets builds a ProfileStore over
// a preferences file, the default one or the one in the --config folder, and shows its presets,
// the selected id and the scan profile selected. probeListProfiles opens a library instead and
// shows the profile kept with each stored list.
int probePresets(const Arguments& args) {
    FilePath file = Preferences::defaultPath();
    for (size_t i = 0; i < args.size(); ++i) {
        // A --config with no folder after it gets the usage message, like an unknown word. When it
        // is repeated, the last folder counts.
        if (args[i] == "--config" && i + 1 < args.size()) {
            file = Preferences::pathInFolder(FilePath(args[++i]));
        } else {
            std::fprintf(stderr, "usage: kelprobe presets [--config DIR]\n");
            return 2;
        }
    }
    ProfileStore store(Preferences::open(file));
    Json presets = Json::array();
    for (const ScanPreset& p : store.presets()) presets.push_back(p.toJson());
    Json out = Json::object();
    out["presets"] = std::move(presets);
    out["selectedID"] = store.selectedID().text();
    out["scanProfile"] = store.selectedScanProfile().toJson();
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

// The output is printed only once all lists have been gathered, so a failure on the way leaves
// stdout empty, with the message on stderr and exit code 1.
int probeListProfiles(const Arguments& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kelprobe list-profiles DB\n");
        return 2;
    }
    try {
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        Json out = Json::array();
        for (const KelvaneInfo& info : store->lists().all()) {
            Json entry = Json::object();
            entry["id"] = info.id.rawValue;
            // A list without a profile gets null, so its entry still has both keys.
            entry["profile"] = info.profile ? info.profile->toJson() : Json();
            out.push_back(std::move(entry));
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration presets({"presets", "[--config DIR]",
                            "The scan presets and the selected one as the profile store loads "
                            "them.",
                            probePresets});
const Registration listProfiles({"list-profiles", "DB",
                                 "The scan profile of every list of a library.",
                                 probeListProfiles});

}  // namespace
}  // namespace kel::cli
