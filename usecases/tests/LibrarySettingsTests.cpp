/*
 * Checks how the settings for kept scans are read, which unsaved scans they spare and how the
 * choice is worded. The preferences live in memory, so each test starts from exactly the values it
 * gives. Raw values go through the readers first; the selection test then changes one stored
 * number step by step over a fixed set of lists. The texts depend on the number alone.
 */
#include <gtest/gtest.h>

#include "usecases/LibrarySettings.h"

namespace kel {
namespace {

TEST(LibrarySettings, Readers) {
    struct Row {
        std::optional<PreferenceValue> value;
        int64_t folders;
        int64_t recent;
    };
    // Folders never go below 2 and recent scans never below 0, so -4 reads as 2 and 0. Text that
    // is no number acts like 0 and doesn't bring back the defaults 10 and 3. Fractions are cut, so
    // 4.9 gives 4.
    const Row rows[] = {
        {std::nullopt, 10, 3},
        {PreferenceValue(5), 5, 5},
        {PreferenceValue(3), 3, 3},
        {PreferenceValue(2), 2, 2},
        {PreferenceValue(1), 2, 1},
        {PreferenceValue(0), 2, 0},
        {PreferenceValue(-4), 2, 0},
        {PreferenceValue("7"), 7, 7},  // numeric text reads as its number
        {PreferenceValue("many"), 2, 0},
        {PreferenceValue(4.9), 4, 4},
        {PreferenceValue(true), 2, 1},
    };
    for (const Row& row : rows) {
        PreferenceValue::Dictionary values;
        // Leaving the keys out differs from storing 0: a missing value gives 10 and 3, a stored 0
        // gives 2 and 0.
        if (row.value) {
            values["FolderScansToKeep"] = *row.value;
            values["RecentScansToKeep"] = *row.value;
        }
        auto prefs = Preferences::inMemory(values);
        EXPECT_EQ(folderScansToKeepSetting(*prefs), row.folders);
        EXPECT_EQ(recentScansToKeepSetting(*prefs), row.recent);
    }
    // Filters are kept unless the preference says otherwise.
    EXPECT_TRUE(keepFiltersSetting(*Preferences::inMemory()));
    EXPECT_FALSE(keepFiltersSetting(*Preferences::inMemory({{"KeepFilters", false}})));
}

TEST(LibrarySettings, UnsavedScansToKeep) {
    auto list = [](int64_t id, double created, bool saved = false,
                   std::optional<TrackedFolderID> folder = std::nullopt,
                   KelvaneInfo::State state = KelvaneInfo::State::finished) {
        KelvaneInfo info;
        info.id = ListID(id);
        info.created = TimePoint::fromReferenceSeconds(created);
        info.isSaved = saved;
        info.trackedFolderID = folder;
        info.state = state;
        return info;
    };
    // Five of these compete for a place: 1, 2, 3, 6 and 7. List 4 is saved and list 5 belongs to a
    // tracked folder, so neither counts although they are the newest. List 3 counts while still
    // scanning.
    std::vector<KelvaneInfo> lists = {
        list(1, 100),
        list(2, 300),
        list(3, 300, false, std::nullopt, KelvaneInfo::State::scanning),
        list(4, 500, true),
        list(5, 600, false, TrackedFolderID(1)),
        list(6, 200),
        list(7, 50),
    };
    auto prefs = Preferences::inMemory();
    // With the default of 3 the newest win: 300, 300 and 200. The lists made at 100 and 50 fall
    // out.
    EXPECT_EQ(unsavedScansToKeep(lists, *prefs),
              (std::set<ListID>{ListID(2), ListID(3), ListID(6)}));
    prefs->set("RecentScansToKeep", PreferenceValue(2));
    // Lists 2 and 3 share one time and both fit, so nothing here depends on how a tie is broken.
    EXPECT_EQ(unsavedScansToKeep(lists, *prefs), (std::set<ListID>{ListID(2), ListID(3)}));
    prefs->set("RecentScansToKeep", PreferenceValue(0));
    EXPECT_TRUE(unsavedScansToKeep(lists, *prefs).empty());
    prefs->set("RecentScansToKeep", PreferenceValue(50));
    // A limit above the number of candidates keeps all five and doesn't fill up with saved or
    // folder lists.
    EXPECT_EQ(unsavedScansToKeep(lists, *prefs).size(), 5u);
}

TEST(LibrarySettings, RecentScanTexts) {
    struct Row {
        int64_t kept;
        const char* help;
        const char* caption;
    };
    // None, one and several each have their own wording. 1200 appears without a thousands
    // separator.
    const Row rows[] = {
        {0,
         "Scans of several folders or of single files are removed when you quit, unless you save "
         "them.",
         "Unsaved. Removed when you quit."},
        {1,
         "Scans of several folders or of single files are removed when you quit, unless you save "
         "them, except the most recent one.",
         "Unsaved. Only the latest is kept when you quit."},
        {5,
         "Scans of several folders or of single files are removed when you quit, unless you save "
         "them, except the 5 most recent.",
         "Unsaved. The latest 5 are kept when you quit."},
        {1200,
         "Scans of several folders or of single files are removed when you quit, unless you save "
         "them, except the 1200 most recent.",
         "Unsaved. The latest 1200 are kept when you quit."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(recentScansHelpText(row.kept), row.help);
        EXPECT_EQ(unsavedScanCaption(row.kept), row.caption);
    }
}

}  // namespace
}  // namespace kel
