/*
 * Supplies the fixed tables behind the settings window's tabs and pop-ups, and reads the General
 * tab's stored values. A value from GeneralSettings::read() goes through choiceIndex() to find the
 * pop-up entry that stands for it. The tables are built on first use and never change.
 */
#include "app/settings/SettingsTabs.h"

#include "usecases/LibrarySettings.h"

namespace kel {

const std::vector<SettingsTabInfo>& settingsTabs() {
    // The Insights tab has no height of its own: it takes the tallest.
    static const std::vector<SettingsTabInfo> tabs = {
        {"general", "General", "gearshape", 370},
        {"profiles", "Profiles", "slider.horizontal.3", 440},
        {"insights", "Insights", "chart.bar.xaxis", 520},
        {"storage", "Storage", "internaldrive", 520},
    };
    return tabs;
}

// Matches the identifier exactly and returns a copy of the entry; an unknown identifier yields
// nothing, so the caller must choose a fallback tab.
std::optional<SettingsTabInfo> settingsTab(const std::string& id) {
    for (const SettingsTabInfo& tab : settingsTabs())
        if (tab.id == id) return tab;
    return std::nullopt;
}

const std::vector<SettingsChoice>& sizeUnitChoices() {
    static const std::vector<SettingsChoice> choices = {
        {0, "Automatic"}, {1, "Bytes"}, {2, "KB"}, {3, "MB"}, {4, "GB"}};
    return choices;
}

const std::vector<SettingsChoice>& recentScanChoices() {
    static const std::vector<SettingsChoice> choices = {
        {0, "None"}, {1, "1"}, {3, "3"}, {5, "5"}, {10, "10"}};
    return choices;
}

const std::vector<SettingsChoice>& folderRetentionChoices() {
    static const std::vector<SettingsChoice> choices = {{2, "2"},   {3, "3"},   {5, "5"},
                                                        {10, "10"}, {20, "20"}, {50, "50"}};
    return choices;
}

// Needed because the stored value is not the entry's position: among the recent scan choices 0, 1,
// 3, 5, 10, the value 5 is at index 3, and 4 gives -1.
int choiceIndex(const std::vector<SettingsChoice>& choices, int64_t value) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value) return static_cast<int>(i);
    return -1;
}

// Each key is tested before it is read, so an absent one leaves the member's initial value in
// place. This keeps a stored 0 for recent scans ("None") apart from no stored value, which means
// 3.
GeneralSettings GeneralSettings::read(const Preferences& preferences) {
    GeneralSettings s;
    if (preferences.contains(kSizeUnitKey)) s.sizeUnit = preferences.integer(kSizeUnitKey);
    if (preferences.contains(kRecentScansKey)) s.recentScans = preferences.integer(kRecentScansKey);
    if (preferences.contains(kKeepFiltersKey)) s.keepFilters = preferences.boolean(kKeepFiltersKey);
    if (preferences.contains(kFolderRetentionKey))
        s.folderRetention = preferences.integer(kFolderRetentionKey);
    return s;
}

// Both numbers are used as given, without a check against the pop-ups' entries; a retention of 10
// reads "keeps its last 10 scans".
std::string libraryFooterText(int64_t recentScans, int64_t folderRetention) {
    return recentScansHelpText(recentScans) + " A folder you scan keeps its last " +
           std::to_string(folderRetention) +
           " scans, so you can compare them. Change it per folder in the sidebar.";
}

}  // namespace kel
