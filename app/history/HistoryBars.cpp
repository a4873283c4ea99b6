/*
 * Holds no state: the subtitle is built from the arguments alone, and the two actions pass what
 * the record or notice carries on to the application model.
 */
#include "app/history/HistoryBars.h"

#include "model/RelativeDateText.h"

namespace kel {

std::string olderScanSubtitle(const std::optional<KelvaneInfo>& info, TimePoint now,
                              const Calendar& calendar, std::string_view locale) {
    if (!info) return {};
    return "From " +
           relativeDateTimeText(info->finished.value_or(info->created), now, calendar, locale) +
           ", shown as it was.";
}

void showLatestScan(AppModel& app, const std::optional<KelvaneInfo>& info) {
    // A record without a tracked folder leaves the sidebar selection as it is.
    if (info && info->trackedFolderID)
        app.setSidebarSelection(SidebarItem::folder(*info->trackedFolderID));
}

void viewNoticeChanges(AppModel& app, const ChangeNotice& notice) {
    app.openComparison(notice.base.id, notice.target, notice.result);
}

}  // namespace kel
