/*
 * Answers date questions for one time zone by giving each to an ICU calendar obtained for that
 * call. The usual path splits the instant into whole milliseconds and a rest, sets the ICU
 * calendar to it, reads or changes fields, and turns the resulting milliseconds back into a
 * TimePoint. ICU calls do nothing once their status holds a failure, so several can run in a row
 * before one check. Instants out of range and ICU failures give an empty optional, or a plain
 * fallback where the return type has none. Between calls each thread keeps a prototype calendar,
 * which is cloned and never handed out.
 */
#include "model/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>

namespace kel {

namespace {

// ICU's own limits of representable instants, slightly tightened; outside
// them ICU clamps silently, which would give wrong dates instead of none.
constexpr double kMaxMillis = 1.8e17;

bool fitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// An instant split into whole milliseconds (what ICU computes with) and the
// sub-millisecond rest (kept so that arithmetic does not lose it).
struct SplitTime {
    double millis;
    double rest;
};

// Rounds down rather than towards zero, so the rest is not negative before 1970 either: -1.2345 s
// becomes -1235 ms and a rest of 0.0005 s. The rest is in seconds, unlike millis.
std::optional<SplitTime> split(TimePoint time) {
    double seconds = time.unixSeconds();
    if (!std::isfinite(seconds)) return std::nullopt;
    double millis = std::floor(seconds * 1000.0);
    if (std::fabs(millis) > kMaxMillis) return std::nullopt;
    return SplitTime{millis, seconds - millis / 1000.0};
}

// The inverse of split. It checks the range again because arithmetic may have moved a valid
// instant past the limit.
std::optional<TimePoint> fromMillis(double millis, double rest = 0) {
    if (!std::isfinite(millis) || std::fabs(millis) > kMaxMillis) return std::nullopt;
    return TimePoint::fromUnixSeconds(millis / 1000.0 + rest);
}

}  // namespace

// Checks nothing itself: the factories make sure of the zone and of a weekday from 1 to 7 before
// they call it.
Calendar::Calendar(std::shared_ptr<const icu::TimeZone> zone, std::string id, int firstWeekday)
    : zone_(std::move(zone)), timeZoneID_(std::move(id)), firstWeekday_(firstWeekday) {}

std::optional<Calendar> Calendar::gregorian(std::string_view timeZoneID, int firstWeekday) {
    if (firstWeekday < 1 || firstWeekday > 7) return std::nullopt;
    icu::UnicodeString id = icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())));
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    // For a name it does not know, ICU returns its "unknown" zone, which behaves like GMT, and not
    // null. Without this comparison a misspelt zone would silently give GMT times.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    // Keeps the name as the caller spelled it. Equality compares these names, so two aliases of
    // one zone make unequal calendars.
    return Calendar(std::move(zone), std::string(timeZoneID), firstWeekday);
}

Calendar Calendar::utc() {
    // Built once, on first use; the copies handed out share its zone object.
    static const Calendar instance = *gregorian("UTC");
    return instance;
}

Calendar Calendar::current() {
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string idText;
    id.toUTF8String(idText);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> local(
        icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    // Sunday stands in when ICU cannot supply the locale's first weekday. ICU numbers weekdays
    // from Sunday = 1, as this class does, so the value needs no conversion.
    int firstWeekday = 1;
    if (U_SUCCESS(status) && local) {
        UErrorCode s = U_ZERO_ERROR;
        int day = local->getFirstDayOfWeek(s);
        if (U_SUCCESS(s) && day >= 1 && day <= 7) firstWeekday = day;
    }
    return Calendar(std::move(zone), std::move(idText), firstWeekday);
}

std::unique_ptr<icu::Calendar> Calendar::makeCalendar() const {
    // Making an ICU calendar looks up its locale's data, which costs far more
    // than the arithmetic asked of it (a start over many schedules spent most
    // of its time there): each thread keeps the last one made and clones it.
    struct Prototype {
        std::string zone;
        int firstWeekday = 0;
        std::unique_ptr<icu::Calendar> calendar;
    };
    // One slot per thread needs no lock. Threads or loops that alternate between different
    // calendars replace it each time and gain nothing from it.
    thread_local Prototype prototype;
    // The zone itself is compared as well as its name, so a prototype is reused only if its rules
    // also match those of this calendar.
    if (prototype.calendar && prototype.zone == timeZoneID_ &&
        prototype.firstWeekday == firstWeekday_ && prototype.calendar->getTimeZone() == *zone_)
        return std::unique_ptr<icu::Calendar>(prototype.calendar->clone());
    UErrorCode status = U_ZERO_ERROR;
    // The ICU calendar takes ownership of the zone it is given, so it gets a clone and zone_ stays
    // shared. The root locale keeps the user's locale out of the arithmetic; the first weekday is
    // set explicitly below.
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(zone_->clone(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday_));
    // Lenient mode lets out-of-range fields carry over. makeDate relies on this for month 13, and
    // startOf for week starts that fall in the previous month.
    calendar->setLenient(true);
    // A wall time that occurs twice means its first occurrence; one skipped
    // by a DST gap means the instant after the gap.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    {
        prototype.zone = timeZoneID_;
        prototype.firstWeekday = firstWeekday_;
        // Stores a clone because the caller goes on to change the calendar returned here; the
        // prototype must keep the settings above.
        prototype.calendar.reset(calendar->clone());
    }
    return calendar;
}

std::optional<TimePoint> Calendar::adding(CalendarUnit unit, int64_t amount, TimePoint time) const {
    if (unit == CalendarUnit::hour) {
        // An hour is plain elapsed time, so it needs no ICU calendar and is unaffected by DST
        // changes.
        double moved = time.unixSeconds() + static_cast<double>(amount) * 3600.0;
        if (!std::isfinite(moved) || std::fabs(moved) * 1000.0 > kMaxMillis) return std::nullopt;
        return TimePoint::fromUnixSeconds(moved);
    }
    UCalendarDateFields field = UCAL_DATE;
    int64_t count = amount;
    switch (unit) {
        case CalendarUnit::day:
            field = UCAL_DATE;
            break;
        case CalendarUnit::week:
            field = UCAL_DATE;
            if (__builtin_mul_overflow(amount, int64_t{7}, &count)) return std::nullopt;
            break;
        case CalendarUnit::month:
            field = UCAL_MONTH;
            break;
        case CalendarUnit::year:
            field = UCAL_EXTENDED_YEAR;
            break;
        case CalendarUnit::hour:
            break;
    }
    // ICU takes a 32-bit amount. Checking after the multiplication by 7 also catches weeks that
    // fit only before it.
    if (!fitsInt32(count)) return std::nullopt;
    auto parts = split(time);
    auto calendar = makeCalendar();
    if (!parts || !calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(parts->millis, status);
    if (field == UCAL_EXTENDED_YEAR) field = UCAL_YEAR;
    // ICU adjusts the day when the target month is shorter: 31 January plus one month is the last
    // day of February.
    calendar->add(field, static_cast<int32_t>(count), status);
    double millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Puts back the part below a millisecond, which ICU never saw.
    return fromMillis(millis, parts->rest);
}

std::optional<DateComponents> Calendar::components(TimePoint time) const {
    auto parts = split(time);
    auto calendar = makeCalendar();
    if (!parts || !calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(parts->millis, status);
    DateComponents c;
    // The extended year runs on through 0 and below (1 BC is 0), so the result needs no separate
    // era.
    c.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, DateComponents from 1.
    c.month = calendar->get(UCAL_MONTH, status) + 1;
    c.day = calendar->get(UCAL_DATE, status);
    c.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar->get(UCAL_MINUTE, status);
    c.second = calendar->get(UCAL_SECOND, status);
    c.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    return c;
}

std::optional<TimePoint> Calendar::startOf(CalendarUnit unit, TimePoint time) const {
    auto parts = split(time);
    auto calendar = makeCalendar();
    if (!parts || !calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(parts->millis, status);
    if (unit == CalendarUnit::hour) {
        // Counted back from the instant itself, so that an hour repeated by
        // a DST change starts within its own occurrence.
        int32_t minute = calendar->get(UCAL_MINUTE, status);
        int32_t second = calendar->get(UCAL_SECOND, status);
        int32_t millisecond = calendar->get(UCAL_MILLISECOND, status);
        if (U_FAILURE(status)) return std::nullopt;
        // At 14:37:05.250 this takes off 2,220,000 + 5,000 + 250 ms. The rest from split is left
        // out, so the result falls on the hour exactly.
        return fromMillis(parts->millis - (minute * 60000.0 + second * 1000.0 + millisecond));
    }
    int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
    int32_t month = calendar->get(UCAL_MONTH, status);
    int32_t day = calendar->get(UCAL_DATE, status);
    int32_t weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    switch (unit) {
        case CalendarUnit::week:
            // Days since the week began, with 7 added to keep the remainder from going negative.
            // If weeks start on Monday (2), Wednesday (4) goes back 2 days and Sunday (1) goes
            // back 6. The day may drop to 0 or below, which lenient mode carries into the previous
            // month.
            day -= (weekday - firstWeekday_ + 7) % 7;
            break;
        case CalendarUnit::month:
            day = 1;
            break;
        case CalendarUnit::year:
            month = 0;
            day = 1;
            break;
        default:
            break;
    }
    // Drops the fields left from the original instant; otherwise its minutes, seconds and weekday
    // could take part in the new date. The zone and the wall-time options stay.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, day);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    // Where a DST change skips midnight, from 0:00 to 1:00, the day starts at 1:00. Where midnight
    // occurs twice, the first one counts.
    double millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(millis);
}

TimePoint Calendar::startOfDay(TimePoint time) const {
    return startOf(CalendarUnit::day, time).value_or(time);
}

bool Calendar::isSameDay(TimePoint a, TimePoint b) const {
    auto ca = components(a), cb = components(b);
    // An instant without components matches no day, not even its own.
    if (!ca || !cb) return false;
    return ca->year == cb->year && ca->month == cb->month && ca->day == cb->day;
}

std::optional<TimePoint> Calendar::date(int64_t year, int64_t month, int64_t day, int64_t hour,
                                        int64_t minute, double second) const {
    return makeDate(year, month, day, hour, minute, second, false);
}

std::optional<TimePoint> Calendar::dateOrNextValid(int64_t year, int64_t month, int64_t day,
                                                   int64_t hour, int64_t minute) const {
    return makeDate(year, month, day, hour, minute, 0, true);
}

std::optional<TimePoint> Calendar::makeDate(int64_t year, int64_t month, int64_t day, int64_t hour,
                                            int64_t minute, double second, bool nextValid) const {
    if (!std::isfinite(second)) return std::nullopt;
    // ICU fields are whole numbers, so the fraction is set aside and added at the end. Rounding
    // down keeps it non-negative: -0.25 becomes second -1 and a fraction of 0.75.
    double wholeSecond = std::floor(second);
    // Keeps the value inside the 32-bit range for the cast below.
    if (std::fabs(wholeSecond) > 2e9) return std::nullopt;
    // The smallest 32-bit month is refused too, because taking 1 from it would leave the range.
    if (!fitsInt32(month) || month == std::numeric_limits<int32_t>::min()) return std::nullopt;
    int64_t month0 = month - 1;
    if (!fitsInt32(year) || !fitsInt32(day) || !fitsInt32(hour) || !fitsInt32(minute))
        return std::nullopt;
    auto calendar = makeCalendar();
    if (!calendar) return std::nullopt;
    // Has to be set before getTime resolves the fields, and affects only this call's calendar. For
    // 2:30 in a jump from 2:00 to 3:00, the usual option gives 3:30 and this one 3:00.
    if (nextValid) calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(year));
    calendar->set(UCAL_MONTH, static_cast<int32_t>(month0));
    calendar->set(UCAL_DATE, static_cast<int32_t>(day));
    calendar->set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(hour));
    calendar->set(UCAL_MINUTE, static_cast<int32_t>(minute));
    calendar->set(UCAL_SECOND, static_cast<int32_t>(wholeSecond));
    UErrorCode status = U_ZERO_ERROR;
    double millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(millis, second - wholeSecond);
}

}  // namespace kel
