// Which scan of a tracked folder is open, and the way to another: the
// menu of the window's snapshot title. It lists the folder's scans newest
// first, the open one checked ("Mar 12, 2025, 2:05 PM, 1,204 items
// (latest)"); then, for the newest scan of a folder the model holds, "Scan
// Again With" and a separator; then "Compare With Previous Scan" (enabled
// as the Compare menu's "With Previous Scan") and "Compare Two Scans…".
// Choosing a scan opens it through the sidebar selection: the latest by
// selecting its folder, any other by expanding its folder and selecting
// its list (always assigned, so the model's after-selection step runs even
// when the selection holds it already). Choosing the checked scan does
// nothing.
//
// Threading: main thread. The model is built when the menu opens; its
// handlers hold the model weakly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/model/AppModel.h"
#include "app/window/MenuModel.h"
#include "model/Calendar.h"

namespace kel {

struct SnapshotMenuTitles {
    static constexpr const char* kToolTip = "Show another scan of this folder";
    static constexpr const char* kCompareWithPrevious = "Compare With Previous Scan";
    static constexpr const char* kCompareTwoScans = "Compare Two Scans\u2026";
};

// The scan's date (finished, else created) in the locale's abbreviated
// date and short time, ", ", "1 item" or the grouped count and " items",
// then " (latest)" for the latest and ", stopped" for a cancelled scan.
std::string snapshotItemLabel(const KelvaneInfo& scan, bool latest,
                              const Calendar& calendar = Calendar::current(),
                              std::string_view locale = {});

// The title's accessible name: "SUBTITLE, N scans" (always "scans").
std::string snapshotAccessibleName(const std::string& subtitle, size_t scans);

// Opens the scan in the main window.
void showSnapshot(AppModel& app, const KelvaneInfo& scan, bool latest);

// The menu for the open list `listID` (its record `info`, none until
// loaded) among `snapshots`, newest first.
MenuModel snapshotMenu(AppModel& app, ListID listID, const std::optional<KelvaneInfo>& info,
                       const std::vector<KelvaneInfo>& snapshots);

}  // namespace kel
