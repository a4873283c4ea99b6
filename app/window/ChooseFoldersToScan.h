// Choosing folders and files to scan: the open panel (folders and files
// together, several, confirm button "Scan") whose chosen items start a
// scan, with or without a scan preset; the items of the scan profile menu
// that lists the presets; and the help text of each list layout.
//
// Threading: main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"

namespace kel {

// The panel for a scan with `preset` (none: the usual settings).
OpenPanel scanPanel(const std::optional<ScanPreset>& preset);

// Starts a scan of chosen or dropped items unless one of them no longer
// exists: then "The scan couldn't start." is presented with the missing
// item, and no list is made (the scanner would otherwise finish an empty
// list as if the folder had been read).
void startScanOfChosen(AppModel& app, std::vector<FilePath> roots,
                       const std::optional<ScanPreset>& preset = std::nullopt);

// Opens the panel; a confirmed choice calls AppModel::startScan with the
// items in the panel's order (with a preset: its profile and column set).
// Cancelling does nothing; whether a scan starts is the model's decision.
// The model must outlive the panel (it does: it outlives every window).
void chooseFoldersToScan(AppModel& app, Prompts& prompts,
                         std::optional<ScanPreset> preset = std::nullopt);

// One item of the scan profile menu.
struct ScanProfileMenuItem {
    enum class Kind { header, preset, separator, editProfiles };
    Kind kind = Kind::preset;
    std::string title;
    // The preset's symbol (preset items).
    std::string symbol;
    std::optional<Uuid> presetID;
    bool enabled = true;

    bool operator==(const ScanProfileMenuItem&) const = default;
};

// The header (disabled), one item per preset (" (usual)" on the selected
// one), a separator and "Edit Profiles…". `plainAction` names what a plain
// click does: "A click" in the toolbar.
std::vector<ScanProfileMenuItem> scanProfileMenuItems(const ProfileStore& profiles,
                                                      const std::string& plainAction);

// Opens the settings window on its scan profiles: writes "SettingsTab" =
// "profiles", then calls `openSettings` (when set).
void openProfileSettings(Preferences& preferences, const std::function<void()>& openSettings);

// Runs a menu item: a preset opens the panel with it; "Edit Profiles…"
// opens the settings window on its scan profiles.
void runScanProfileMenuItem(const ScanProfileMenuItem& item, AppModel& app, Prompts& prompts,
                            const std::function<void()>& openSettings);

// The short description of each layout, the help of the layout picker.
std::string layoutHelpText(ListViewModel::Layout layout);
// "List", "Tree", "Grouped", "Gallery", "Insights".
std::string layoutTitle(ListViewModel::Layout layout);

}  // namespace kel
