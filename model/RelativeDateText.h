// A moment as lists of scans show it next to the present: "Today at 10:42",
// "Yesterday at 09:05", "Mar 5 at 14:00" (within the current year), "Mar 5,
// 2024 at 14:00". The day and the short time follow the locale; the words
// are the calendar's wall clock in its time zone. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"

namespace kel {

// `locale` is an ICU locale name ("en_GB"); empty means ICU's default.
std::string relativeDateTimeText(TimePoint date, TimePoint now, const Calendar& calendar,
                                 std::string_view locale = {});

}  // namespace kel
