// The user's calendar: the Gregorian calendar in one time zone with one first
// day of the week, backed by ICU. Relative dates, local date text and the
// rule builder's day arithmetic go through it; the zone and the first weekday
// are values, so callers (and tests) can pin them. Nothing here reads the
// clock.
//
// A Calendar is an immutable value and may be shared between threads: every
// operation works on its own short-lived ICU calendar.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/TimePoint.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
class TimeZone;
U_NAMESPACE_END

namespace kel {

// Calendar units for arithmetic and for "start of" questions.
enum class CalendarUnit : uint8_t { hour, day, week, month, year };

// Wall-clock fields of an instant in a calendar. Months and days count from
// 1; weekday is 1 (Sunday) to 7 (Saturday).
struct DateComponents {
    int64_t year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 1;
    bool operator==(const DateComponents&) const = default;
};

class Calendar {
  public:
    // The Gregorian calendar in the IANA zone `timeZoneID` ("UTC",
    // "Europe/Berlin"); nothing for a zone ICU does not know. `firstWeekday`
    // is 1 (Sunday) to 7 (Saturday).
    static std::optional<Calendar> gregorian(std::string_view timeZoneID, int firstWeekday = 1);
    static Calendar utc();
    // The user's calendar: ICU's default time zone (TZ, /etc/localtime) and
    // the first weekday of ICU's default locale (LANG).
    static Calendar current();

    const std::string& timeZoneID() const { return timeZoneID_; }
    int firstWeekday() const { return firstWeekday_; }

    // `time` moved by `amount` units with the calendar's date arithmetic (hour
    // = 3600 seconds; a day keeps the wall-clock time across a DST change; a
    // month keeps the day of the month, clamped to the month's end). Nothing
    // when the calendar cannot produce the date.
    std::optional<TimePoint> adding(CalendarUnit unit, int64_t amount, TimePoint time) const;
    // The first instant of the hour, day, week, month or year that contains
    // `time`; nothing when the calendar cannot tell.
    std::optional<TimePoint> startOf(CalendarUnit unit, TimePoint time) const;
    // startOf(day), or `time` itself when the calendar cannot tell.
    TimePoint startOfDay(TimePoint time) const;
    bool isSameDay(TimePoint a, TimePoint b) const;
    std::optional<DateComponents> components(TimePoint time) const;
    // The instant of the given wall-clock fields. Out-of-range fields carry
    // into the next larger unit (month 13 is January of the next year). A
    // wall time skipped by a DST change reads as the instant after the gap;
    // one that occurs twice reads as its first occurrence.
    std::optional<TimePoint> date(int64_t year, int64_t month, int64_t day, int64_t hour = 0,
                                  int64_t minute = 0, double second = 0) const;
    // The same, but a wall time skipped by a DST change reads as the first
    // valid instant after the gap (2:30 in a jump from 2:00 to 3:00 is
    // 3:00), as schedules want it.
    std::optional<TimePoint> dateOrNextValid(int64_t year, int64_t month, int64_t day, int64_t hour,
                                             int64_t minute) const;

    bool operator==(const Calendar& o) const {
        return timeZoneID_ == o.timeZoneID_ && firstWeekday_ == o.firstWeekday_;
    }

  private:
    Calendar(std::shared_ptr<const icu::TimeZone> zone, std::string id, int firstWeekday);
    std::unique_ptr<icu::Calendar> makeCalendar() const;
    std::optional<TimePoint> makeDate(int64_t year, int64_t month, int64_t day, int64_t hour,
                                      int64_t minute, double second, bool nextValid) const;

    std::shared_ptr<const icu::TimeZone> zone_;
    std::string timeZoneID_;
    int firstWeekday_ = 1;
};

}  // namespace kel
