// The day of a scan's date as the sidebar, the scan menus and the pickers
// name it: its short time when the date is today, "Yesterday", else the
// day with the abbreviated month (and the year when it is another year), in
// the locale's order. The day-and-time form is relativeDateTimeText
// (model/RelativeDateText.h), which this text is the day part of.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"

namespace kel {

// `locale` is an ICU locale name; empty means ICU's default.
std::string relativeDayText(TimePoint date, TimePoint now, const Calendar& calendar,
                            std::string_view locale = {});
// The same for the present moment in the user's calendar and locale.
std::string relativeDayText(TimePoint date);

}  // namespace kel
