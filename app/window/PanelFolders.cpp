/*
 * Stores one folder per panel kind under its own preference key and reads it back when a panel
 * needs a starting place. Only absolute paths are written, and the same test on reading turns a
 * damaged or empty value into "none".
 */
#include "app/window/PanelFolders.h"

#include <string>

#include "platform/Preferences.h"

namespace kel {

std::string_view panelFolderKey(PanelFolderKind kind) {
    switch (kind) {
        case PanelFolderKind::checksumFiles:
            return "LastChecksumFileFolder";
        case PanelFolderKind::reports:
            return "LastReportFolder";
        case PanelFolderKind::exports:
            return "LastExportFolder";
        case PanelFolderKind::reportFolders:
            return "LastReportDestinationFolder";
    }
    return "";
}

std::optional<FilePath> rememberedPanelFolder(const Preferences& preferences,
                                              PanelFolderKind kind) {
    const std::optional<std::string> text = preferences.string(std::string(panelFolderKey(kind)));
    if (!text || text->empty() || text->front() != '/') return std::nullopt;
    return FilePath(*text);
}

void rememberPanelFolder(Preferences& preferences, PanelFolderKind kind, const FilePath& chosen,
                         bool chosenIsFolder) {
    const FilePath folder = (chosenIsFolder ? chosen : chosen.parent()).standardized();
    if (folder.bytes().empty() || folder.bytes().front() != '/') return;
    const std::string key(panelFolderKey(kind));
    // An unchanged folder isn't written again; a missing preference compares unequal, so the first
    // use is stored.
    if (preferences.string(key) == folder.bytes()) return;
    preferences.set(key, PreferenceValue(folder.bytes()));
}

FilePath checksumFileSaveFolder(const Preferences& preferences, const FilePath& root) {
    const FilePath checked = root.standardized();
    // With root /data/photos and the last folder /data/photos/sums, the remembered folder is
    // passed over and /data is proposed.
    if (std::optional<FilePath> last =
            rememberedPanelFolder(preferences, PanelFolderKind::checksumFiles))
        if (!last->standardized().isWithin(checked)) return *last;
    // The root folder has no folder above it, so it is proposed itself.
    return checked.isRoot() ? checked : checked.parent();
}

}  // namespace kel
