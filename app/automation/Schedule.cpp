/*
 * Works out when a schedule should run, and turns schedules and their runs into text and JSON. A
 * frequency and a time of day become components, and latestMatch() and nextMatch() walk day by day
 * from an instant, computing a time only for days that fit. isDue() looks backwards and weighs the
 * last occurrence against what has happened since; nextRunDate() looks forwards. The Calendar
 * passed in does the date arithmetic, so its time zone decides where a day begins. The JSON
 * readers throw on a missing or unfit required value instead of using a default.
 */
#include "app/automation/Schedule.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>

#include "model/IcuText.h"

namespace kel {

namespace {

// Every matching pattern recurs within a month (weekday, day 1 … 28) or not
// at all (a weekday out of range): two years of days is a generous bound.
constexpr int kSearchDays = 800;

// The calendar day `offset` days from the day of `time`, as its fields (the
// calendar carries out-of-range days into the next month).
std::optional<DateComponents> dayFields(const Calendar& calendar, const DateComponents& start,
                                        int offset) {
    // Noon is never skipped nor repeated by a DST change.
    std::optional<TimePoint> noon =
        calendar.date(start.year, start.month, int64_t(start.day) + offset, 12, 0);
    if (!noon) return std::nullopt;
    // Reading the fields back normalizes the date and supplies the weekday: 31 January with offset
    // 1 is asked for as day 32 and comes back as 1 February.
    return calendar.components(*noon);
}

// An unset component matches any day, so a daily schedule, which sets neither, matches every day.
bool dayMatches(const ScheduleComponents& components, const DateComponents& day) {
    if (components.weekday && *components.weekday != day.weekday) return false;
    if (components.day && *components.day != day.day) return false;
    return true;
}

// The matching instant on the day `offset` days from `start`, when that day
// matches.
std::optional<TimePoint> matchOnDay(const ScheduleComponents& components, const Calendar& calendar,
                                    const DateComponents& start, int offset) {
    std::optional<DateComponents> day = dayFields(calendar, start, offset);
    if (!day || !dayMatches(components, *day)) return std::nullopt;
    return calendar.dateOrNextValid(day->year, day->month, day->day, components.hour,
                                    components.minute);
}

// JSON integers arrive as int64; a value outside int is refused here because the cast would
// silently change it.
int toInt(int64_t value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw DecodingError::dataCorrupted("Number " + std::to_string(value) +
                                           " does not fit in Int.");
    return static_cast<int>(value);
}

Uuid requireUuid(const Json& object, std::string_view key) {
    std::string text = json::requireString(object, key);
    std::optional<Uuid> id = Uuid::parse(text);
    if (!id)
        throw DecodingError::dataCorrupted("Attempted to decode UUID from invalid UUID string.");
    return *id;
}

TimePoint requireDate(const Json& object, std::string_view key) {
    return TimePoint::fromReferenceSeconds(json::asDouble(json::require(object, key)));
}

std::optional<TimePoint> optionalDate(const Json& object, std::string_view key) {
    const Json* value = json::optional(object, key);
    if (!value) return std::nullopt;
    return TimePoint::fromReferenceSeconds(json::asDouble(*value));
}

// The time of day in the locale's short style, in the calendar's zone.
std::string timeText(const Calendar& calendar, int hour, int minute) {
    // The date is arbitrary, as only the time is printed, but it is fixed so that the text doesn't
    // depend on today's clock changes.
    std::optional<TimePoint> date = calendar.date(2001, 1, 1, hour, minute);
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    if (!date || !format) return std::to_string(hour) + ":" + std::to_string(minute);
    // The formatter takes ownership of the zone. Without it the time would be printed in ICU's
    // default zone, which may differ from the one the instant was computed in.
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString text;
    format->format(static_cast<UDate>(date->millisecondsSinceEpoch()), text);
    if (text.isEmpty()) return std::to_string(hour) + ":" + std::to_string(minute);
    return utf8(text);
}

}  // namespace

// Takes 1 for Sunday to 7 for Saturday. Anything else, or a failure in ICU, gives "week", which
// still reads well in "Every week at …".
std::string weekdayName(int weekday) {
    if (weekday < 1 || weekday > 7) return "week";
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) return "week";
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count);
    // ICU's list starts with an empty entry, so Sunday is at index 1.
    if (!names || weekday >= count || names[weekday].isEmpty()) return "week";
    return utf8(names[weekday]);
}

Schedule Schedule::makeNew(int64_t folder, TimePoint now) {
    Schedule schedule;
    schedule.id = Uuid::random();
    schedule.folderID = folder;
    schedule.created = now;
    return schedule;
}

ScheduleComponents Schedule::matchingComponents() const {
    ScheduleComponents components{hour, minute, std::nullopt, std::nullopt};
    if (frequency.isWeekly()) components.weekday = frequency.value;
    // Days past 28 don't occur in every month, so 31 becomes 28 and the schedule runs each month;
    // 0 becomes 1.
    if (frequency.isMonthly()) components.day = std::clamp(frequency.value, 1, 28);
    return components;
}

// Finds the last occurrence strictly before `limit`. For Mondays at 9:30 and a limit of Thursday 5
// March 2026 at noon, the offsets 1 to -2 fall on other weekdays and -3 gives Monday 2 March at
// 9:30. Walking from late to early makes the first hit the latest one.
std::optional<TimePoint> latestMatch(const ScheduleComponents& components, TimePoint limit,
                                     const Calendar& calendar) {
    std::optional<DateComponents> start = calendar.components(limit);
    if (!start) return std::nullopt;
    // The day after the limit's too: a DST gap can move a match back across
    // no day boundary, but start one day late to be safe with zone offsets.
    for (int offset = 1; offset > -kSearchDays; --offset) {
        std::optional<TimePoint> match = matchOnDay(components, calendar, *start, offset);
        // A fitting day isn't enough: today's occurrence may still lie ahead of the limit, and
        // then an earlier day has to be found.
        if (match && *match < limit) return match;
    }
    return std::nullopt;
}

// The mirror of latestMatch(), strictly after `after`: a daily 9:30 schedule asked at exactly 9:30
// on 5 March gives 6 March. For day 1 of the month, asked at noon on 5 March, the walk reaches
// offset 27, which is 1 April.
std::optional<TimePoint> nextMatch(const ScheduleComponents& components, TimePoint after,
                                   const Calendar& calendar) {
    std::optional<DateComponents> start = calendar.components(after);
    if (!start) return std::nullopt;
    for (int offset = -1; offset < kSearchDays; ++offset) {
        std::optional<TimePoint> match = matchOnDay(components, calendar, *start, offset);
        if (match && *match > after) return match;
    }
    return std::nullopt;
}

// Due when the latest occurrence up to now is later than everything that already accounts for it:
// the creation, the last run's start and the last change of timing. A daily 9:30 schedule last run
// on Monday at 9:30 is due on Tuesday from 9:30 on, still at 15:00 if it was missed; once that run
// has started, it isn't due again until Wednesday. Several missed occurrences make the schedule
// due once, as only the latest is looked at.
bool Schedule::isDue(std::optional<TimePoint> lastRunStart, TimePoint now, const Calendar& calendar,
                     std::optional<TimePoint> futureFloor) const {
    if (!isEnabled) return false;
    // latestMatch() leaves out its limit, so the limit is set just past now to let an occurrence
    // at this very moment count.
    std::optional<TimePoint> occurrence =
        latestMatch(matchingComponents(), now.advanced(1), calendar);
    if (!occurrence) return false;
    // Stands in for stored times that lie in the future, as after the clock was set back. Taken as
    // they are, they would block the schedule until the clock caught up with them.
    TimePoint floor = futureFloor.value_or(now);
    TimePoint reference = created > now ? floor : created;
    auto consider = [&](std::optional<TimePoint> candidate) {
        if (!candidate) return;
        TimePoint value = *candidate > now ? floor : *candidate;
        // Keeps the latest of the times, so the order in which the candidates are considered
        // doesn't matter.
        if (value > reference) reference = value;
    };
    consider(lastRunStart);
    consider(timingChanged);
    // Strictly later, so a run that started exactly at the occurrence has already served it.
    return *occurrence > reference;
}

// Tells only of the future: an occurrence at `now` itself is not returned, even when isDue()
// reports it.
std::optional<TimePoint> Schedule::nextRunDate(TimePoint now, const Calendar& calendar) const {
    if (!isEnabled) return std::nullopt;
    return nextMatch(matchingComponents(), now, calendar);
}

std::string Schedule::timingDescription(const Calendar& calendar) const {
    std::string time = timeText(calendar, hour, minute);
    switch (frequency.kind) {
        case Frequency::Kind::daily:
            return "Daily at " + time;
        case Frequency::Kind::weekly:
            return "Every " + weekdayName(frequency.value) + " at " + time;
        case Frequency::Kind::monthly:
            return "Monthly on the " + ordinalText(frequency.value) + " at " + time;
    }
    return time;
}

std::string timingText(const Calendar& calendar, const Schedule& schedule) {
    return schedule.timingDescription(calendar);
}

// Spells the number as the locale's ordinal, such as "1st" in English, and falls back to plain
// digits when ICU has no rules to offer or gives no text.
std::string ordinalText(int64_t number) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat format(icu::URBNF_ORDINAL, icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) return std::to_string(number);
    icu::UnicodeString text;
    format.format(static_cast<int64_t>(number), text);
    if (text.isEmpty()) return std::to_string(number);
    return utf8(text);
}

// Makes a name such as "Photos 2026-03-05 0930.csv". The parts run from year to minute with
// leading zeros, so one folder's reports sort by time. If the calendar can't split the date, the
// stamp is made of zeros instead of failing.
std::string reportFileName(std::string_view folderName, TimePoint date, std::string_view extension,
                           const Calendar& calendar) {
    DateComponents parts = calendar.components(date).value_or(DateComponents{0, 0, 0, 0, 0, 0, 1});
    std::array<char, 64> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "%04lld-%02d-%02d %02d%02d",
                  static_cast<long long>(parts.year), parts.month, parts.day, parts.hour,
                  parts.minute);
    std::string name(folderName);
    // A slash would make the name a path into another folder; "Trips/2025" becomes "Trips-2025".
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == ':' || c == '\\'; }, '-');
    return name + " " + stamp.data() + "." + std::string(extension);
}

std::string_view rawValue(ScheduleRun::Outcome outcome) {
    return outcome == ScheduleRun::Outcome::done ? "done" : "failed";
}

// ---- JSON ----

Json toJson(const Schedule::Frequency& frequency) {
    Json out = Json::object();
    switch (frequency.kind) {
        case Schedule::Frequency::Kind::daily:
            out["daily"] = Json::object();
            break;
        case Schedule::Frequency::Kind::weekly:
            out["weekly"] = Json{{"weekday", frequency.value}};
            break;
        case Schedule::Frequency::Kind::monthly:
            out["monthly"] = Json{{"day", frequency.value}};
            break;
    }
    return out;
}

Schedule::Frequency frequencyFromJson(const Json& value) {
    const Json& object = json::expectObject(value);
    // Exactly one of the three kinds must be present; none or two would leave the frequency
    // undecided. Other keys are not counted.
    int found = 0;
    for (const char* name : {"daily", "weekly", "monthly"})
        if (object.contains(name)) ++found;
    if (found != 1)
        throw DecodingError::dataCorrupted("Invalid number of keys found, expected one.");
    if (object.contains("daily")) {
        // The payload has to be an object, though nothing is read from it.
        json::expectObject(object["daily"]);
        return Schedule::Frequency::daily();
    }
    if (object.contains("weekly")) {
        const Json& payload = json::expectObject(object["weekly"]);
        return Schedule::Frequency::weekly(toInt(json::requireInt64(payload, "weekday")));
    }
    const Json& payload = json::expectObject(object["monthly"]);
    return Schedule::Frequency::monthly(toInt(json::requireInt64(payload, "day")));
}

// Unset optional fields are left out instead of written as null, and the dates are written as
// reference seconds, the unit requireDate() and optionalDate() expect.
Json toJson(const Schedule& schedule) {
    Json out = Json::object();
    out["id"] = schedule.id.text();
    out["folderID"] = schedule.folderID;
    out["isEnabled"] = schedule.isEnabled;
    out["frequency"] = toJson(schedule.frequency);
    out["hour"] = schedule.hour;
    out["minute"] = schedule.minute;
    if (schedule.exportFormat) out["exportFormat"] = *schedule.exportFormat;
    if (schedule.destinationPath) out["destinationPath"] = *schedule.destinationPath;
    out["keepReports"] = schedule.keepReports;
    out["notifies"] = schedule.notifies;
    out["created"] = schedule.created.referenceSeconds();
    if (schedule.timingChanged) out["timingChanged"] = schedule.timingChanged->referenceSeconds();
    return out;
}

// Only the four fields read through the optional helpers may be absent; any other missing one
// throws, so no partly read schedule is returned. The numbers are checked to fit int, not to be a
// real hour, minute or weekday.
Schedule scheduleFromJson(const Json& value) {
    const Json& object = json::expectObject(value);
    Schedule schedule;
    schedule.id = requireUuid(object, "id");
    schedule.folderID = json::requireInt64(object, "folderID");
    schedule.isEnabled = json::requireBool(object, "isEnabled");
    schedule.frequency = frequencyFromJson(json::require(object, "frequency"));
    schedule.hour = toInt(json::requireInt64(object, "hour"));
    schedule.minute = toInt(json::requireInt64(object, "minute"));
    schedule.exportFormat = json::optionalString(object, "exportFormat");
    schedule.destinationPath = json::optionalString(object, "destinationPath");
    schedule.keepReports = toInt(json::requireInt64(object, "keepReports"));
    schedule.notifies = json::requireBool(object, "notifies");
    schedule.created = requireDate(object, "created");
    schedule.timingChanged = optionalDate(object, "timingChanged");
    return schedule;
}

Json toJson(const ScheduleRun& run) {
    Json out = Json::object();
    out["id"] = run.id.text();
    out["scheduleID"] = run.scheduleID.text();
    out["started"] = run.started.referenceSeconds();
    out["finished"] = run.finished.referenceSeconds();
    out["outcome"] = std::string(rawValue(run.outcome));
    out["summary"] = run.summary;
    if (run.reportPath) out["reportPath"] = *run.reportPath;
    return out;
}

ScheduleRun scheduleRunFromJson(const Json& value) {
    const Json& object = json::expectObject(value);
    ScheduleRun run;
    run.id = requireUuid(object, "id");
    run.scheduleID = requireUuid(object, "scheduleID");
    run.started = requireDate(object, "started");
    run.finished = requireDate(object, "finished");
    // Only the two words rawValue() writes are accepted; an unknown outcome throws, so it can't
    // pass for either a success or a failure.
    std::string outcome = json::requireString(object, "outcome");
    if (outcome == "done")
        run.outcome = ScheduleRun::Outcome::done;
    else if (outcome == "failed")
        run.outcome = ScheduleRun::Outcome::failed;
    else
        throw DecodingError::dataCorrupted("Cannot initialize Outcome from invalid String value " +
                                           outcome);
    run.summary = json::requireString(object, "summary");
    run.reportPath = json::optionalString(object, "reportPath");
    return run;
}

}  // namespace kel
