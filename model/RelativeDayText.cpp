#include "model/RelativeDayText.h"

#include "model/RelativeDateText.h"

namespace kel {

std::string relativeDayText(TimePoint date, TimePoint now, const Calendar& calendar,
                            std::string_view locale) {
    // "DAY at TIME": the day texts never hold " at ", so the first one
    // separates the two parts.
    const std::string both = relativeDateTimeText(date, now, calendar, locale);
    static constexpr std::string_view kAt = " at ";
    const size_t at = both.find(kAt);
    if (at == std::string::npos) return both;
    if (calendar.isSameDay(date, now)) return both.substr(at + kAt.size());
    return both.substr(0, at);
}

std::string relativeDayText(TimePoint date) {
    return relativeDayText(date, TimePoint::now(), Calendar::current());
}

}  // namespace kel
