/*
 * Parses the arguments in a single pass that gives up at the first one it can't accept, and looks
 * for a display through a lookup function that the overload without parameters binds to the
 * process environment.
 */
#include "app/shell/LaunchOptions.h"

#include <cstdlib>

namespace kel {

std::optional<LaunchOptions> parseLaunchArguments(const std::vector<std::string>& arguments,
                                                  const FilePath& currentFolder) {
    LaunchOptions options;
    bool onlyPaths = false;
    for (const std::string& argument : arguments) {
        if (!onlyPaths && argument == "--") {
            onlyPaths = true;
        } else if (!onlyPaths && argument == "--login") {
            options.atLogin = true;
        } else if ((!onlyPaths && argument.starts_with('-')) || argument.empty()) {
            // An empty argument is refused even after "--"; joined below, it would add nothing but
            // a slash to the current folder.
            return std::nullopt;
        } else {
            const FilePath path(argument);
            options.paths.push_back(
                path.isAbsolute()
                    ? path.standardized()
                    : FilePath(currentFolder.bytes() + "/" + argument).standardized());
        }
    }
    // Checked after the loop, so the order of --login and the paths doesn't matter.
    if (options.atLogin && !options.paths.empty()) return std::nullopt;
    return options;
}

bool hasGraphicalDisplay(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const std::optional<std::string> value = environment(name);
        if (value && !value->empty()) return true;
    }
    return false;
}

bool hasGraphicalDisplay() {
    return hasGraphicalDisplay([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // Constructing a std::string from a null pointer is undefined, so an unset variable has to
        // leave here.
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace kel
