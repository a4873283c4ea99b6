#include "model/RelativeDateText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>

namespace kel {

namespace {

std::string formatted(icu::DateFormat& format, TimePoint date, const Calendar& calendar) {
    format.adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString text;
    format.format(static_cast<UDate>(date.millisecondsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The abbreviated month and day, with the year when asked ("Mar 5", "Mar 5,
// 2024" in English).
std::string dayText(TimePoint date, const Calendar& calendar, const icu::Locale& locale,
                    bool withYear) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(withYear ? "yMMMd" : "MMMd"), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    return formatted(format, date, calendar);
}

}  // namespace

std::string relativeDateTimeText(TimePoint date, TimePoint now, const Calendar& calendar,
                                 std::string_view locale) {
    const icu::Locale loc = locale.empty()
                                ? icu::Locale::getDefault()
                                : icu::Locale::createFromName(std::string(locale).c_str());
    std::string day;
    std::optional<TimePoint> yesterday = calendar.adding(CalendarUnit::day, -1, now);
    if (calendar.isSameDay(date, now)) {
        day = "Today";
    } else if (yesterday && calendar.isSameDay(date, *yesterday)) {
        day = "Yesterday";
    } else {
        std::optional<DateComponents> a = calendar.components(date), b = calendar.components(now);
        day = dayText(date, calendar, loc, !(a && b && a->year == b->year));
    }
    std::unique_ptr<icu::DateFormat> time(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
    return day + " at " + (time ? formatted(*time, date, calendar) : std::string());
}

}  // namespace kel
