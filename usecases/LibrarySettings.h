// The library settings several screens share, read from the preferences at
// every call (a change in the settings window counts at the next call), and
// the rule that picks which unsaved plain lists survive into the next
// launch. Pure functions over their arguments; any thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/Preferences.h"
#include "store/types/StoreTypes.h"

namespace kel {

// "FolderScansToKeep": 10 when absent; below 3 gives 2. The retention a
// newly tracked folder gets.
int64_t folderScansToKeepSetting(const Preferences& preferences);
// "RecentScansToKeep": 3 when absent; below 1 gives 0.
int64_t recentScansToKeepSetting(const Preferences& preferences);
// "KeepFilters": true when absent.
bool keepFiltersSetting(const Preferences& preferences);

// The help of the "RecentScansToKeep" setting for `kept` scans kept.
std::string recentScansHelpText(int64_t kept);
// The caption under the sidebar's recent scans for `kept` (the stored
// "RecentScansToKeep", unbounded): "Unsaved. Removed when you quit." for 0,
// "Unsaved. Only the latest is kept when you quit." for 1, else "Unsaved.
// The latest N are kept when you quit.".
std::string unsavedScanCaption(int64_t kept);

// The unsaved lists without a tracked folder, whatever their state, newest
// first (stable), limited to recentScansToKeepSetting.
std::set<ListID> unsavedScansToKeep(const std::vector<KelvaneInfo>& lists,
                                    const Preferences& preferences);

}  // namespace kel
