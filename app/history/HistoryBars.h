// What the two bars above an open scan say and do. The older-scan bar,
// while the open list is an older scan (read-only): "Older scan", when it
// was taken, and "Show Latest", which selects its folder. The change-notice
// bar, while the model holds a notice for the open list and the list isn't
// read-only: how many changes the rescan found (changesText), "View
// Changes", which opens the comparison on the notice's stored result, and
// a dismiss button.
//
// Threading: main thread.
#pragma once

#include <string>
#include <string_view>

#include "app/model/AppModel.h"
#include "model/Calendar.h"

namespace kel {

struct HistoryBarTexts {
    static constexpr const char* kOlderScan = "Older scan";
    static constexpr const char* kOlderScanToolTip =
        "An older scan shows the folder as it was. Remove from List, Move to Trash and Scan Again "
        "work on the latest scan.";
    static constexpr const char* kShowLatest = "Show Latest";
    static constexpr const char* kViewChanges = "View Changes";
    static constexpr const char* kDismiss = "Dismiss";
};

// "From " + the scan's finish time (else its creation time) as
// relativeDateTimeText + ", shown as it was."; empty without a record.
std::string olderScanSubtitle(const std::optional<KelvaneInfo>& info,
                              TimePoint now = TimePoint::now(),
                              const Calendar& calendar = Calendar::current(),
                              std::string_view locale = {});

// Selects the folder of the open scan (also when it is selected already),
// which opens its newest scan; nothing without a record or a folder.
void showLatestScan(AppModel& app, const std::optional<KelvaneInfo>& info);

// Opens the changes screen on the notice's stored comparison.
void viewNoticeChanges(AppModel& app, const ChangeNotice& notice);

}  // namespace kel
