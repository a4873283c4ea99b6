// A schedule says when one tracked folder is scanned again by itself,
// whether a report of the new scan is written and where, how many of those
// reports stay, and whether a notification tells the result; a schedule run
// is the record of one such scan. Both are plain values with the JSON form
// the schedule store keeps under "Schedules" and "ScheduleRuns": dates as
// seconds since 1 January 2001 UTC (with fraction), UUIDs written upper-case
// and read in either case, optional keys left out when absent.
//
// The calendar rules every part of the schedules shares live here too: the
// wall-clock pattern a schedule's runs match, whether it is due, its next
// run date, its one-line description and the file name of a report. The
// calendar (time zone) is always passed in, so callers and tests fix it; a
// wall time that a daylight-saving jump skips resolves to the first valid
// time after the gap, and one that occurs twice to its first occurrence.
//
// Pure values and functions; any thread. Texts use ICU's default locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/Json.h"
#include "model/TimePoint.h"
#include "model/Uuid.h"

namespace kel {

// The wall-clock pattern of a schedule's runs: hour, minute, second 0, and
// a weekday (1 = Sunday … 7 = Saturday) or a day of the month when set.
struct ScheduleComponents {
    int hour = 0;
    int minute = 0;
    std::optional<int> weekday;
    std::optional<int> day;
    bool operator==(const ScheduleComponents&) const = default;
};

struct Schedule {
    // Daily; weekly on a weekday (1 = Sunday … 7 = Saturday); monthly on a
    // day of the month (matching clamps it into 1 … 28).
    struct Frequency {
        enum class Kind : uint8_t { daily, weekly, monthly };
        Kind kind = Kind::daily;
        // The weekday (weekly) or the day (monthly); 0 for daily.
        int value = 0;

        static Frequency daily() { return {Kind::daily, 0}; }
        static Frequency weekly(int weekday) { return {Kind::weekly, weekday}; }
        static Frequency monthly(int day) { return {Kind::monthly, day}; }
        bool isDaily() const { return kind == Kind::daily; }
        bool isWeekly() const { return kind == Kind::weekly; }
        bool isMonthly() const { return kind == Kind::monthly; }
        bool operator==(const Frequency&) const = default;
    };

    // The four values whose change is a timing change: frequency, hour,
    // minute, on/off.
    struct TimingKey {
        Frequency frequency;
        int hour = 0;
        int minute = 0;
        bool isEnabled = false;
        bool operator==(const TimingKey&) const = default;
    };

    Uuid id;
    // The raw value of the TrackedFolderID scanned again.
    int64_t folderID = 0;
    bool isEnabled = false;
    Frequency frequency;
    int hour = 9;
    int minute = 0;
    // The raw value of the report's ExportFormat; none: no report.
    std::optional<std::string> exportFormat;
    // The folder the reports go to, also the key of its bookmark in folder
    // access; none: not chosen.
    std::optional<std::string> destinationPath;
    // How many of the newest reports stay; 0 or less keeps every report.
    int keepReports = 10;
    bool notifies = true;
    TimePoint created;
    // When the timing key last changed through the store.
    std::optional<TimePoint> timingChanged;

    bool operator==(const Schedule&) const = default;

    // A new schedule of `folder` with the store's defaults: a new id, off,
    // daily at 9:00, no report, 10 reports kept, notifying, made `now`.
    static Schedule makeNew(int64_t folder, TimePoint now);

    TimingKey timingKey() const { return {frequency, hour, minute, isEnabled}; }
    // Hour, minute and, weekly, the weekday unchanged; monthly the day
    // clamped into 1 … 28.
    ScheduleComponents matchingComponents() const;

    // Whether a run is due at `now`: on, and the latest matching time at or
    // before now + 1 s is later than the latest of `lastRunStart`,
    // `timingChanged` and `created`. A reference later than now (left by a
    // clock that was set wrong, or set back since) is left out; in its place
    // counts `futureFloor` (by default `now`), so that a clock set back
    // catches up no slot the record already passed, and a clock that was
    // ahead blocks no later slot. Slots missed while the program was closed
    // give one run, however many passed.
    bool isDue(std::optional<TimePoint> lastRunStart, TimePoint now, const Calendar& calendar,
               std::optional<TimePoint> futureFloor = std::nullopt) const;
    // The first matching time after `now` while the schedule is on.
    std::optional<TimePoint> nextRunDate(TimePoint now, const Calendar& calendar) const;

    // "Daily at 9:00 AM", "Every Monday at 9:00 AM", "Monthly on the 31st at
    // 9:00 AM" (the stored day, unclamped); "Every week at …" for a weekday
    // out of 1 … 7. The time in the locale's short style.
    std::string timingDescription(const Calendar& calendar) const;
};

// One finished run of a schedule.
struct ScheduleRun {
    enum class Outcome : uint8_t { done, failed };

    Uuid id;
    Uuid scheduleID;
    TimePoint started;
    TimePoint finished;
    Outcome outcome = Outcome::done;
    // One line for people: what the scan found, or why it failed.
    std::string summary;
    // The report this run wrote; none when it wrote none or the report was
    // moved to the Trash since.
    std::optional<std::string> reportPath;

    bool operator==(const ScheduleRun&) const = default;
};

// "done", "failed".
std::string_view rawValue(ScheduleRun::Outcome outcome);

// The latest time at or before `limit` (searching back) or the first after
// `after` (searching forward) that matches `components` in `calendar`;
// nothing when none lies within about two years.
std::optional<TimePoint> latestMatch(const ScheduleComponents& components, TimePoint limit,
                                     const Calendar& calendar);
std::optional<TimePoint> nextMatch(const ScheduleComponents& components, TimePoint after,
                                   const Calendar& calendar);

// Schedule::timingDescription, for the window.
std::string timingText(const Calendar& calendar, const Schedule& schedule);
// 1st, 2nd, 3rd … by ICU's ordinal rules in the default locale; the plain
// number when ICU gives nothing.
std::string ordinalText(int64_t number);
// "Photos 2026-03-05 0930.csv": the folder name with "/", ":" and "\"
// replaced by "-", a blank, the date's year, month, day, hour and minute in
// `calendar` ("%04d-%02d-%02d %02d%02d"), ".", the extension.
std::string reportFileName(std::string_view folderName, TimePoint date, std::string_view extension,
                           const Calendar& calendar);

// The JSON forms. Reading throws DecodingError: a missing required key, a
// value of the wrong type, a malformed UUID or frequency ("Invalid number
// of keys found, expected one."), an outcome other than the two.
Json toJson(const Schedule::Frequency& frequency);
Json toJson(const Schedule& schedule);
Json toJson(const ScheduleRun& run);
Schedule::Frequency frequencyFromJson(const Json& value);
Schedule scheduleFromJson(const Json& value);
ScheduleRun scheduleRunFromJson(const Json& value);

}  // namespace kel
