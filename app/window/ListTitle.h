// The open list's title and subtitle. The title is the tracked folder's
// display name for a folder's scan, else the list's name, else "List"
// while its record isn't loaded. The subtitle is "Scanning…" while the list
// is scanned, empty without a record, else "Scanned " and the scan's date
// (finished, else created) with the locale's abbreviated date and short
// time. The scan-history title replaces the plain title for a tracked
// folder with at least two scans while it isn't being scanned.
//
// Threading: main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/model/AppModel.h"
#include "model/Calendar.h"

namespace kel {

struct ListTitleTexts {
    std::string title;
    std::string subtitle;
    bool operator==(const ListTitleTexts&) const = default;
};

// "Mar 5, 2026, 2:05 PM" in en_US: the locale's abbreviated date and short
// time in the calendar's time zone; `locale` an ICU name (empty: the
// default locale).
std::string scanDateText(TimePoint date, const Calendar& calendar, std::string_view locale = {});

// "Scanned " and scanDateText.
std::string scannedSubtitle(TimePoint date, const Calendar& calendar, std::string_view locale = {});

ListTitleTexts listTitleTexts(const AppModel& app, const ListViewModel& list,
                              const Calendar& calendar = Calendar::current(),
                              std::string_view locale = {});

// The scans of the list's tracked folder, newest first; empty for a plain
// list or an unloaded record.
std::vector<KelvaneInfo> listSnapshots(const AppModel& app, const ListViewModel& list);

// Whether the scan-history title item replaces the plain title.
bool historyTitleShown(const AppModel& app, const ListViewModel& list);

}  // namespace kel
