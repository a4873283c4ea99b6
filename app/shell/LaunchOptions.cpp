#include "app/shell/LaunchOptions.h"

#include <cstdlib>

namespace kel {

std::optional<LaunchOptions> parseLaunchArguments(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    for (const std::string& argument : arguments) {
        if (argument == "--login") {
            options.atLogin = true;
        } else {
            return std::nullopt;
        }
    }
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
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace kel
