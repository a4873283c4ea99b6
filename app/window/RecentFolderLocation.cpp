/*
 * Works out the short location text for a folder from its parent: a volume label when the parent
 * is a mount point that qualifies, else the parent's path. The mount table and home folder come in
 * through VolumePlaces, while the label is looked up on disk by resolving links. Each lookup that
 * fails falls through to the next plainer text, so there is no error to handle.
 */
#include "app/window/RecentFolderLocation.h"

#include <dirent.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "model/Text.h"

namespace kel {
namespace {

std::optional<std::string> realPathOf(const std::string& path) {
    // With a null buffer realpath allocates the result, which has to be released with free; the
    // unique_ptr does so on each return.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// udev writes bytes outside its safe set as "\xHH" in the link's name.
std::string unescapeLabel(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Needs four characters from i on; a shorter or malformed escape is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int high = hexDigit(name[i + 2]), low = hexDigit(name[i + 3]);
            if (high >= 0 && low >= 0) {
                // "My\x20Disk" has the digits 2 and 0, so 2 * 16 + 0 = 32 gives the space in "My
                // Disk".
                out.push_back(char(high * 16 + low));
                // Together with the loop's own step this passes the four characters of the escape.
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

// The label whose link leads to the mount's source device.
std::optional<std::string> labelOf(const MountEntry& mount, const FilePath& byLabelFolder) {
    const std::optional<std::string> device = realPathOf(mount.source);
    if (!device) return std::nullopt;
    std::unique_ptr<DIR, decltype(&::closedir)> folder(::opendir(byLabelFolder.c_str()),
                                                       &::closedir);
    if (!folder) return std::nullopt;
    while (dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Both sides are fully resolved, so a source that is itself a link still matches. A
        // dangling link resolves to none and can't equal the device.
        if (realPathOf(byLabelFolder.appending(name).bytes()) == device) return unescapeLabel(name);
    }
    return std::nullopt;
}

}  // namespace

VolumePlaces VolumePlaces::system() {
    VolumePlaces places;
    places.mounts = MountTable::read();
    // Without a usable HOME the home stays empty, and abbreviatingHome then leaves paths
    // unchanged.
    if (const char* home = std::getenv("HOME"); home && *home)
        places.home = FilePath(home).standardized();
    return places;
}

FilePath abbreviatingHome(const FilePath& path, const FilePath& home) {
    // With "/" as home every absolute path would turn into "~/…".
    if (home.empty() || home.isRoot()) return path;
    if (path == home) return FilePath("~");
    if (path.isWithin(home)) return FilePath("~/" + std::string(path.relativeTo(home)));
    return path;
}

std::string recentFolderLocation(const FilePath& folder, const VolumePlaces& places) {
    const FilePath parent = folder.standardized().parent();
    const MountEntry* volume = nullptr;
    for (const MountEntry& mount : places.mounts.entries()) {
        if (mount.mountPoint != parent) continue;
        // No break here: when several mounts share the point, the last entry in the table wins.
        if (parent.isRoot() || isRemovableMountPoint(mount.mountPoint)) volume = &mount;
    }
    if (volume) {
        if (std::optional<std::string> label = labelOf(*volume, places.byLabelFolder))
            return lossyUtf8(*label);
        if (!parent.isRoot()) return lossyUtf8(parent.lastComponent());
        return parent.text();
    }
    if (parent.isRoot()) return parent.text();
    return abbreviatingHome(parent, places.home).text();
}

}  // namespace kel
