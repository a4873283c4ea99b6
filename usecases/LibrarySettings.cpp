/*
 * Reads preferences with defaults and lower bounds, words the number of scans kept for the
 * screens, and picks the unsaved lists to keep. Each reader asks `contains` first, which tells an
 * absent key from a stored 0 or false.
 */
#include "usecases/LibrarySettings.h"

#include <algorithm>

namespace kel {

int64_t folderScansToKeepSetting(const Preferences& preferences) {
    if (!preferences.contains("FolderScansToKeep")) return 10;
    int64_t value = preferences.integer("FolderScansToKeep");
    // A stored 2, 0 or -5 comes out as 2; 3 is the lowest value passed on as stored.
    return value >= 3 ? value : 2;
}

int64_t recentScansToKeepSetting(const Preferences& preferences) {
    if (!preferences.contains("RecentScansToKeep")) return 3;
    int64_t value = preferences.integer("RecentScansToKeep");
    return value >= 1 ? value : 0;
}

bool keepFiltersSetting(const Preferences& preferences) {
    if (!preferences.contains("KeepFilters")) return true;
    return preferences.boolean("KeepFilters");
}

// The counts are plain digits: these texts name a setting's value as typed.
std::string recentScansHelpText(int64_t kept) {
    const std::string start =
        "Scans of several folders or of single files are removed when you quit, unless you "
        "save them";
    if (kept == 0) return start + ".";
    if (kept == 1) return start + ", except the most recent one.";
    return start + ", except the " + std::to_string(kept) + " most recent.";
}

std::string unsavedScanCaption(int64_t kept) {
    if (kept == 0) return "Unsaved. Removed when you quit.";
    if (kept == 1) return "Unsaved. Only the latest is kept when you quit.";
    return "Unsaved. The latest " + std::to_string(kept) + " are kept when you quit.";
}

std::set<ListID> unsavedScansToKeep(const std::vector<KelvaneInfo>& lists,
                                    const Preferences& preferences) {
    std::vector<const KelvaneInfo*> unsaved;
    for (const KelvaneInfo& info : lists)
        if (!info.isSaved && !info.trackedFolderID) unsaved.push_back(&info);
    // Lists of equal dates keep the order they were given in, so the same input picks the same
    // ones at the limit.
    std::stable_sort(
        unsaved.begin(), unsaved.end(),
        [](const KelvaneInfo* a, const KelvaneInfo* b) { return a->created > b->created; });
    // The setting is never negative, so the cast can't turn it into a huge limit. With 3 and five
    // candidates the newest three are kept; with 0 the result is empty.
    const size_t limit = static_cast<size_t>(recentScansToKeepSetting(preferences));
    std::set<ListID> keep;
    for (size_t i = 0; i < unsaved.size() && i < limit; ++i) keep.insert(unsaved[i]->id);
    return keep;
}

}  // namespace kel
