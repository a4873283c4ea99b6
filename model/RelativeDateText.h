// A moment as lists of scans show it next to the present: "Today at 10:42",
// "Yesterday at 09:05", "Mar 5 at 14:00" (within the current year), "Mar 5,
// 2024 at 14:00". The day and the short time follow the locale; the words
// are the calendar's wall clock in its time zone.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"

namespace kel {

// Formats many moments against one present. Making one builds the locale's
// formats and the day and year boundaries around `now` (about a millisecond);
// each text after that is a comparison and one format. One thread at a time.
class RelativeDateTimeFormatter {
  public:
    // `locale` is an ICU locale name ("en_GB"); empty means ICU's default.
    RelativeDateTimeFormatter(TimePoint now, const Calendar& calendar,
                              std::string_view locale = {});
    ~RelativeDateTimeFormatter();
    RelativeDateTimeFormatter(const RelativeDateTimeFormatter&) = delete;
    RelativeDateTimeFormatter& operator=(const RelativeDateTimeFormatter&) = delete;

    std::string text(TimePoint date) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// One moment; pure, any thread. Prefer the formatter for many.
std::string relativeDateTimeText(TimePoint date, TimePoint now, const Calendar& calendar,
                                 std::string_view locale = {});

}  // namespace kel
