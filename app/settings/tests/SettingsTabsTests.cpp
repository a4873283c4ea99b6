/*
 * Checks the tables and pure functions behind the Settings window. A stored number goes from its
 * preference key through GeneralSettings::read() to choiceIndex(), which finds its menu entry, and
 * the same numbers word the library footer. Nothing here needs a widget or an event loop.
 */
#include <gtest/gtest.h>

#include "app/settings/SettingsTabs.h"

namespace kel {
namespace {

TEST(SettingsTabs, FourTabsInOrderWithTheirHeights) {
    std::vector<std::string> ids;
    for (const SettingsTabInfo& tab : settingsTabs()) ids.push_back(tab.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"general", "profiles", "insights", "storage"}));
    EXPECT_EQ(settingsTab("general")->height, 370);
    EXPECT_EQ(settingsTab("profiles")->height, 440);
    EXPECT_EQ(settingsTab("storage")->height, 520);
    // An unknown id gives an empty result, so callers must check it before they use the tab.
    EXPECT_FALSE(settingsTab("advanced"));
}

TEST(SettingsTabs, DefaultsWithNothingStored) {
    auto preferences = Preferences::inMemory();
    const GeneralSettings s = GeneralSettings::read(*preferences);
    EXPECT_EQ(s.sizeUnit, 0);
    EXPECT_EQ(s.recentScans, 3);
    EXPECT_TRUE(s.keepFilters);
    EXPECT_EQ(s.folderRetention, 10);
}

TEST(SettingsTabs, StoredValuesAreReadUnclamped) {
    auto preferences = Preferences::inMemory();
    // None of the three numbers stored here is corrected on reading. A value with no menu entry
    // gets index -1, which a QComboBox shows as no selection, so the menu never displays a choice
    // that is not the stored one.
    preferences->set("SizeFormat", PreferenceValue(int64_t(9)));
    preferences->set("RecentScansToKeep", PreferenceValue(int64_t(-4)));
    preferences->set("KeepFilters", PreferenceValue(false));
    preferences->set("FolderScansToKeep", PreferenceValue(int64_t(7)));
    const GeneralSettings s = GeneralSettings::read(*preferences);
    EXPECT_EQ(s.sizeUnit, 9);
    EXPECT_EQ(s.recentScans, -4);
    EXPECT_FALSE(s.keepFilters);
    EXPECT_EQ(s.folderRetention, 7);
    // A value among no entries shows none.
    EXPECT_EQ(choiceIndex(sizeUnitChoices(), 9), -1);
    EXPECT_EQ(choiceIndex(folderRetentionChoices(), 7), -1);
    EXPECT_EQ(choiceIndex(sizeUnitChoices(), 3), 3);
    EXPECT_EQ(sizeUnitChoices()[3].title, "MB");
    EXPECT_EQ(recentScanChoices()[0].title, "None");
}

TEST(SettingsTabs, LibraryFooter) {
    // Begins with a space because it is appended directly to the first sentence.
    const std::string folder10 =
        " A folder you scan keeps its last 10 scans, so you can compare them. Change it per "
        "folder in the sidebar.";
    struct Case {
        int64_t recent, folder;
        std::string footer;
    };
    // Zero recent scans leave out the exception, one is worded as "the most recent one", and 3
    // appears as a number. The last case writes the folder sentence out with 50, which shows that
    // its count follows the argument and is not fixed at 10.
    const std::vector<Case> cases = {
        {0, 10,
         "Scans of several folders or of single files are removed when you quit, unless you "
         "save them." +
             folder10},
        {1, 10,
         "Scans of several folders or of single files are removed when you quit, unless you "
         "save them, except the most recent one." +
             folder10},
        {3, 10,
         "Scans of several folders or of single files are removed when you quit, unless you "
         "save them, except the 3 most recent." +
             folder10},
        {3, 50,
         "Scans of several folders or of single files are removed when you quit, unless you "
         "save them, except the 3 most recent. A folder you scan keeps its last 50 scans, so "
         "you can compare them. Change it per folder in the sidebar."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(libraryFooterText(c.recent, c.folder), c.footer) << c.recent << " " << c.folder;
}

}  // namespace
}  // namespace kel
