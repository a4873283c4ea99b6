// The folder each kind of file panel opens in: the one its kind was last
// used in, kept in the preferences, so a checksum file is looked for where
// the last one was and a report saved where the last report went, whatever
// other panels were used in between.
//
// Keys: "LastChecksumFileFolder", "LastReportFolder", "LastExportFolder",
// "LastReportDestinationFolder" (text, the folder's path bytes).
//
// Main thread, like the preferences the window reads; touches no disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/FilePath.h"

namespace kel {

class Preferences;

enum class PanelFolderKind : uint8_t {
    checksumFiles,  // checksum files read or saved
    reports,        // Verify's report, the changes screen's exports
    exports,        // a list's exports
    reportFolders,  // where a schedule's reports go
};

std::string_view panelFolderKey(PanelFolderKind kind);

// The folder the kind was last used in; none before the first use.
std::optional<FilePath> rememberedPanelFolder(const Preferences& preferences, PanelFolderKind kind);

// Notes the folder of `chosen`: the folder itself when `chosenIsFolder`
// (a folder panel), else the folder holding it.
void rememberPanelFolder(Preferences& preferences, PanelFolderKind kind, const FilePath& chosen,
                         bool chosenIsFolder);

// Where to propose saving the checksum file of `root`: the folder the last
// checksum file went to, unless that lies inside `root` (a checksum file
// inside the folder it checks would be counted as a new file there), else
// the folder holding `root`.
FilePath checksumFileSaveFolder(const Preferences& preferences, const FilePath& root);

}  // namespace kel
