/*
 * Maps each XdgVariable to its environment name and default folder through one table, which both
 * the raw lookup and the folder lookup use. The environment is read afresh on each call.
 */
#include "model/XdgFolders.h"

#include <cstdlib>

namespace kel {

namespace {

struct XdgVariableEntry {
    XdgVariable variable;
    const char* name;
    const char* belowHome;  // nullptr: no user folder
};

constexpr XdgVariableEntry kXdgVariableEntries[] = {
    {XdgVariable::dataHome, "XDG_DATA_HOME", ".local/share"},
    {XdgVariable::configHome, "XDG_CONFIG_HOME", ".config"},
    {XdgVariable::cacheHome, "XDG_CACHE_HOME", ".cache"},
    {XdgVariable::runtimeDir, "XDG_RUNTIME_DIR", nullptr},
    {XdgVariable::dataDirs, "XDG_DATA_DIRS", nullptr},
};

const XdgVariableEntry& xdgVariableEntry(XdgVariable variable) {
    for (const XdgVariableEntry& entry : kXdgVariableEntries)
        if (entry.variable == variable) return entry;
    // Reached only for a value without a table entry, which is then treated as dataHome.
    return kXdgVariableEntries[0];
}

}  // namespace

std::optional<std::string> xdgValue(XdgVariable variable) {
    const char* value = std::getenv(xdgVariableEntry(variable).name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

FilePath xdgUserFolder(XdgVariable variable) {
    const char* below = xdgVariableEntry(variable).belowHome;
    // Returns empty even when the variable is set; xdgValue gives its value.
    if (!below) return {};
    // front() is valid because xdgValue does not return an empty string. A relative value such as
    // "tmp" is ignored in favour of the default.
    if (std::optional<std::string> value = xdgValue(variable); value && value->front() == '/')
        return FilePath(std::move(*value));
    const char* home = std::getenv("HOME");
    return FilePath(home && *home ? home : "/").appending(below);
}

}  // namespace kel
