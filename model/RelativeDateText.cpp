/*
 * Names a moment by its day relative to a fixed present, followed by its short time. The
 * constructor computes the spans of today, yesterday and this year once and builds three ICU
 * formats in the calendar's zone; text() then picks a day word or a format by testing those spans.
 * Where a span is missing, State asks the calendar about the date instead. A format that could not
 * be built yields empty text.
 */
#include "model/RelativeDateText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <optional>

namespace kel {

namespace {

// The format takes ownership of the new zone. Without it ICU would use its default zone, and the
// printed time could disagree with the calendar's day. A null format passes through.
std::unique_ptr<icu::DateFormat> inZone(std::unique_ptr<icu::DateFormat> format,
                                        const Calendar& calendar) {
    if (format)
        format->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    return format;
}

// The abbreviated month and day, with the year when asked ("Mar 5", "Mar 5,
// 2024" in English); nothing when ICU has no pattern for the locale.
std::unique_ptr<icu::DateFormat> dayFormat(icu::DateTimePatternGenerator* generator,
                                           const icu::Locale& locale, bool withYear) {
    if (!generator) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // The skeleton names only the fields wanted; the generator chooses their order and punctuation
    // for the locale.
    icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(withYear ? "yMMMd" : "MMMd"), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    return format;
}

std::string formatted(const icu::DateFormat* format, TimePoint date) {
    if (!format) return {};
    icu::UnicodeString text;
    format->format(static_cast<UDate>(date.millisecondsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// [start, end) of the calendar unit holding `time`; nothing when the
// calendar cannot tell.
struct Span {
    TimePoint start;
    TimePoint end;
    // Half-open, so the midnight between two days belongs to the later one only.
    bool holds(TimePoint t) const { return !(t < start) && t < end; }
};

std::optional<Span> spanOf(const Calendar& calendar, CalendarUnit unit, TimePoint time) {
    std::optional<TimePoint> start = calendar.startOf(unit, time);
    if (!start) return std::nullopt;
    // If a day starts at 01:00 because midnight was skipped, one day later is 01:00 too, and the
    // snap below brings the end back to 00:00.
    std::optional<TimePoint> next = calendar.adding(unit, 1, *start);
    if (!next) return std::nullopt;
    // A day's wall-clock start may not exist after a time change; the
    // start of the unit holding the moment a unit later does.
    std::optional<TimePoint> end = calendar.startOf(unit, *next);
    // An empty or reversed span would hold no moment, so it is reported as missing and the
    // fallbacks in State apply.
    if (!end || !(*start < *end)) return std::nullopt;
    return Span{*start, *end};
}

}  // namespace

struct RelativeDateTimeFormatter::State {
    Calendar calendar;
    TimePoint now;
    std::optional<TimePoint> yesterday;
    std::optional<Span> today, yesterdaySpan, thisYear;
    std::unique_ptr<icu::DateFormat> time, day, dayWithYear;

    bool isToday(TimePoint date) const {
        return today ? today->holds(date) : calendar.isSameDay(date, now);
    }
    bool isYesterday(TimePoint date) const {
        if (yesterdaySpan) return yesterdaySpan->holds(date);
        return yesterday && calendar.isSameDay(date, *yesterday);
    }
    bool isThisYear(TimePoint date) const {
        if (thisYear) return thisYear->holds(date);
        // When either date's components are unknown the answer is no, and the text then shows the
        // year.
        std::optional<DateComponents> a = calendar.components(date), b = calendar.components(now);
        return a && b && a->year == b->year;
    }
};

RelativeDateTimeFormatter::RelativeDateTimeFormatter(TimePoint now, const Calendar& calendar,
                                                     std::string_view locale)
    : state_(new State{calendar, now}) {
    const icu::Locale loc = locale.empty()
                                ? icu::Locale::getDefault()
                                : icu::Locale::createFromName(std::string(locale).c_str());
    State& s = *state_;
    s.yesterday = calendar.adding(CalendarUnit::day, -1, now);
    s.today = spanOf(calendar, CalendarUnit::day, now);
    if (s.yesterday) s.yesterdaySpan = spanOf(calendar, CalendarUnit::day, *s.yesterday);
    s.thisYear = spanOf(calendar, CalendarUnit::year, now);
    s.time = inZone(std::unique_ptr<icu::DateFormat>(
                        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc)),
                    calendar);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status)) generator.reset();
    s.day = inZone(dayFormat(generator.get(), loc, false), calendar);
    s.dayWithYear = inZone(dayFormat(generator.get(), loc, true), calendar);
}

// Defined here because State is complete only in this file, and unique_ptr needs the complete type
// to delete it.
RelativeDateTimeFormatter::~RelativeDateTimeFormatter() = default;

std::string RelativeDateTimeFormatter::text(TimePoint date) const {
    const State& s = *state_;
    std::string day;
    // Yesterday is tested before the year, so on January 1 the day before reads "Yesterday" and
    // not December 31 with its year.
    if (s.isToday(date))
        day = "Today";
    else if (s.isYesterday(date))
        day = "Yesterday";
    else
        day = formatted(s.isThisYear(date) ? s.day.get() : s.dayWithYear.get(), date);
    return day + " at " + formatted(s.time.get(), date);
}

std::string relativeDateTimeText(TimePoint date, TimePoint now, const Calendar& calendar,
                                 std::string_view locale) {
    return RelativeDateTimeFormatter(now, calendar, locale).text(date);
}

}  // namespace kel
