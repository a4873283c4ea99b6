// The menu "Compare": the three ways of opening the changes screen for a
// list, each shown enabled under its own title or disabled under a title
// that names what is missing.
//
//   "With Previous Scan"     enabled when the list is finished and an older
//                            finished scan of its folder exists; opens the
//                            comparison of that scan with the list
//   "Two Scans…"             enabled from two finished scans of the folder;
//                            shows the compare picker for the folder
//   "With Another Folder…"   enabled when another folder's list can be
//                            compared (AppModel::listsOfOtherFolders);
//                            shows the compare-with-folder sheet
//
// Without a list the menu is disabled and every item shows its second
// title. The menu is evaluated when it is built; its handlers act on the
// values of that moment ("With Previous Scan" asks for the previous scan
// again) and hold the model weakly.
//
// Threading: main thread.
#pragma once

#include <optional>

#include "app/model/AppModel.h"
#include "app/window/MenuModel.h"

namespace kel {

struct CompareMenuTitles {
    static constexpr const char* kMenu = "Compare";
    static constexpr const char* kPrevious = "With Previous Scan";
    static constexpr const char* kPreviousMissing = "With Previous Scan (needs an earlier scan)";
    static constexpr const char* kTwoScans = "Two Scans\u2026";
    static constexpr const char* kTwoScansMissing = "Two Scans\u2026 (needs two scans)";
    static constexpr const char* kOtherFolder = "With Another Folder\u2026";
    static constexpr const char* kOtherFolderMissing =
        "With Another Folder\u2026 (scan the other folder first)";
};

MenuEntry compareMenu(AppModel& app, std::optional<ListID> list);

// Whether the list is finished and has an older finished scan to be
// compared with (the snapshot menu's "Compare With Previous Scan" too).
bool hasPreviousScan(const AppModel& app, ListID list);

// Opens the comparison of the list's previous finished scan with the list,
// asked again now; nothing when there is none any more.
void compareWithPreviousScan(AppModel& app, ListID list);

}  // namespace kel
