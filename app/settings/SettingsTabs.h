// The settings window's tabs in their fixed order: the identifier the
// preference "SettingsTab" holds while the tab shows, its title, the
// symbol of its tab's icon and the height of its content. The General
// tab's four preferences as the tab reads them: raw, without the clamping
// the readers elsewhere apply (a pop-up shows no entry for a value outside
// its entries, and the value stays stored until the user picks one).
//
// Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Preferences.h"

namespace kel {

struct SettingsTabInfo {
    std::string id;
    std::string title;
    std::string symbol;  // the symbol of its icon (symbolIcon)
    int height = 0;      // of the tab's content, in device-independent pixels
};

inline constexpr int kSettingsWidth = 640;

// "general", "profiles", "insights", "storage".
const std::vector<SettingsTabInfo>& settingsTabs();
// The tab of that identifier, else nothing.
std::optional<SettingsTabInfo> settingsTab(const std::string& id);

// One entry of a pop-up: the value stored and its title.
struct SettingsChoice {
    int64_t value = 0;
    std::string title;
};

// "Show sizes in": 0 "Automatic", 1 "Bytes", 2 "KB", 3 "MB", 4 "GB".
const std::vector<SettingsChoice>& sizeUnitChoices();
// "Recent scans to keep": "None", 1, 3, 5, 10.
const std::vector<SettingsChoice>& recentScanChoices();
// "Scans to keep per folder": 2, 3, 5, 10, 20, 50.
const std::vector<SettingsChoice>& folderRetentionChoices();
// The position of `value` among `choices`, or -1 (no entry shown).
int choiceIndex(const std::vector<SettingsChoice>& choices, int64_t value);

// The stored values, their defaults when absent.
struct GeneralSettings {
    static constexpr const char* kSizeUnitKey = "SizeFormat";
    static constexpr const char* kRecentScansKey = "RecentScansToKeep";
    static constexpr const char* kKeepFiltersKey = "KeepFilters";
    static constexpr const char* kFolderRetentionKey = "FolderScansToKeep";

    int64_t sizeUnit = 0;
    int64_t recentScans = 3;
    bool keepFilters = true;
    int64_t folderRetention = 10;

    static GeneralSettings read(const Preferences& preferences);
};

// The Library section's footer: recentScansHelpText, a space, then the
// sentence on a folder's kept scans.
std::string libraryFooterText(int64_t recentScans, int64_t folderRetention);

inline constexpr const char* kLibraryUsesTip =
    "The space your lists and scans take on this computer (their names, paths and details, not "
    "the files). Delete lists or keep fewer scans to make it smaller.";
inline constexpr const char* kManageTip =
    "See what takes the space, and delete folders, scans or lists";

}  // namespace kel
