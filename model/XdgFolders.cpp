#include "model/XdgFolders.h"

#include <cstdlib>

namespace kel {

std::optional<std::string> xdgValue(XdgVariable variable) {
    const char* value = nullptr;
    switch (variable) {
        case XdgVariable::dataHome:
            value = std::getenv("XDG_DATA_HOME");
            break;
        case XdgVariable::configHome:
            value = std::getenv("XDG_CONFIG_HOME");
            break;
        case XdgVariable::cacheHome:
            value = std::getenv("XDG_CACHE_HOME");
            break;
        case XdgVariable::runtimeDir:
            value = std::getenv("XDG_RUNTIME_DIR");
            break;
        case XdgVariable::dataDirs:
            value = std::getenv("XDG_DATA_DIRS");
            break;
    }
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

FilePath xdgUserFolder(XdgVariable variable) {
    const char* below = nullptr;
    switch (variable) {
        case XdgVariable::dataHome:
            below = ".local/share";
            break;
        case XdgVariable::configHome:
            below = ".config";
            break;
        case XdgVariable::cacheHome:
            below = ".cache";
            break;
        case XdgVariable::runtimeDir:
        case XdgVariable::dataDirs:
            return {};
    }
    if (std::optional<std::string> value = xdgValue(variable); value && value->front() == '/')
        return FilePath(std::move(*value));
    const char* home = std::getenv("HOME");
    return FilePath(home && *home ? home : "/").appending(below);
}

}  // namespace kel
