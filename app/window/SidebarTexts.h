// The texts of the sidebar's rows: list rows (status line, tool tip,
// accessible text), the running scan's line, and the Folders section's
// folder and scan rows. Counts carry the locale's digit grouping (ICU's
// default locale) except a folder's scan count, which is plain digits; a
// list's and an oldest scan's size is the file-style byte text
// (ByteSize::format); a folder's size and a scan's change go through the
// shared value formatter's unit, which the caller hands in.
//
// Pure over their arguments; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kit/ScanSession.h"
#include "model/Calendar.h"
#include "model/TimePoint.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"

namespace kel {

// What the day texts and the formatter's byte texts are made with.
struct SidebarTextContext {
    TimePoint now;
    Calendar calendar = Calendar::utc();
    // An ICU locale name; empty: ICU's default.
    std::string locale;
    // The shared value formatter's byte text (its "SizeFormat" unit).
    std::function<std::string(int64_t)> formatterBytes;

    // The present moment in the user's calendar, locale and formatter.
    static SidebarTextContext current();
};

// "Scanning…" before the first report, then "Scanning… N listed".
std::string scanningText(const std::optional<ScanSession::Progress>& progress);
// "1 item", "0 items", "1,204 items".
std::string itemCountText(int64_t count);

// Items, size, day of the finished (else created) date, "stopped".
std::string listDetailText(const KelvaneInfo& list, const SidebarTextContext& context);
// The roots' paths, one a line.
std::string listToolTip(const KelvaneInfo& list);
// "NAME, STATUS" and ", unsaved" for an unsaved list.
std::string listAccessibleText(const KelvaneInfo& list, const std::string& status);

// The scan date of a folder's scan: finished, else created.
TimePoint scanDate(const KelvaneInfo& scan);
// "[Not connected, ]N scans[, SIZE][, DAY]".
std::string folderDetailText(const TrackedFolderSummary& summary, bool disconnected,
                             const SidebarTextContext& context);
// Items, the size (total for the oldest, "same size", or the change),
// "stopped". `change` is AppModel::sizeChange of the scan.
std::string scanDetailText(const KelvaneInfo& scan, std::optional<int64_t> change,
                           const SidebarTextContext& context);
// "About SIZE in your library".
std::string storageText(const TrackedFolderSummary& summary);
// The path (with the not-connected note), then on a second line the
// storage text and the retention.
std::string folderToolTip(const TrackedFolderSummary& summary, bool disconnected);
// "Today at 10:42", "Yesterday at 9:05", "Mar 5 at 14:00".
std::string scanTitleText(const KelvaneInfo& scan, const SidebarTextContext& context);
// "Scan from DATE, DETAIL" and ", saved" for a saved scan.
std::string scanAccessibleText(const std::string& dateText, const std::string& detail, bool saved);

}  // namespace kel
