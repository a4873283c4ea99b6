// kelprobe layouts [--prefs FILE] [--resolve NAME]: the built-in column
// sets, or the column layout store as loaded from a preferences file; with
// --resolve, also the layout a set name resolves to.
#include <cstdio>
#include <string>

#include "app/list/ColumnLayoutStore.h"
#include "app/model/PresetColumnSets.h"
#include "cli/CommandRegistry.h"
#include "usecases/ScanPreset.h"

namespace kel::cli {
namespace {

// Loads a column layout store over either a preferences file or empty in-memory preferences and
// prints what it holds as JSON. Without --prefs only the built-in sets are listed; with it, the
// layouts and saved sets read from the file take their place. --resolve works in both cases and
// asks the same store.
int probeLayouts(const Arguments& args) {
    std::optional<std::string> prefsFile;
    std::optional<std::string> resolve;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--prefs" && i + 1 < args.size()) {
            prefsFile = args[++i];
        } else if (args[i] == "--resolve" && i + 1 < args.size()) {
            resolve = args[++i];
        } else {
            std::fprintf(stderr, "usage: kelprobe layouts [--prefs FILE] [--resolve NAME]\n");
            return 2;
        }
    }
    // In-memory preferences keep the run independent of any preferences file, while the store can
    // still answer --resolve.
    auto prefs = prefsFile ? Preferences::open(FilePath(*prefsFile)) : Preferences::inMemory();
    ColumnLayoutStore store(prefs, presetExtraColumnSets());
    Json out = Json::object();
    if (!prefsFile) {
        Json sets = Json::array();
        for (const auto& [name, layout] : ColumnLayout::presets()) {
            Json entry = Json::object();
            entry["name"] = name;
            entry["layout"] = layout.toJson();
            sets.push_back(std::move(entry));
        }
        out["builtInSets"] = std::move(sets);
    } else {
        out["appLayout"] = store.appLayout().toJson();
        Json owners = Json::object();
        // Each layout is filed under its owner's key, so two owners with equal keys would share
        // one entry.
        for (const auto& [owner, layout] : store.ownLayouts())
            owners[owner.key()] = layout.toJson();
        out["ownLayouts"] = std::move(owners);
        Json sets = Json::object();
        for (const auto& [name, layout] : store.savedSets()) sets[name] = layout.toJson();
        out["savedSets"] = std::move(sets);
        out["activeSetName"] = store.activeSetName() ? Json(*store.activeSetName()) : Json();
    }
    // The resolved key appears only when a name was asked for; null then means that the name led
    // to no layout.
    if (resolve) {
        auto layout = store.layoutForColumnSet(*resolve);
        out["resolved"] = layout ? layout->toJson() : Json();
    }
    // Names from a preferences file may hold invalid UTF-8; the replace handler substitutes it
    // where the default would throw.
    std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return 0;
}

const Registration registration({"layouts", "[--prefs FILE] [--resolve NAME]",
                                 "The built-in column sets, or the column layouts of a "
                                 "preferences file.",
                                 probeLayouts});

}  // namespace
}  // namespace kel::cli
