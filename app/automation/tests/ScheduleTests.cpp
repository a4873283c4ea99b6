/*
 * Checks when a schedule is due, which date it runs next, how it is described, and how schedules
 * and runs are written to and read from JSON. The date tests share a Berlin calendar and mostly
 * use days in 2026, so daylight saving changes land on known dates. The ICU default locale is US
 * English during each test, which keeps the expected texts independent of the machine. Larger
 * groups of inputs are tables whose rows carry a label that a failure prints.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <optional>
#include <string>
#include <vector>

#include "app/automation/Schedule.h"

namespace kel {
namespace {

class ScheduleModel : public ::testing::Test {
  protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        // The default locale belongs to the whole process, so it is saved before being replaced
        // and put back in TearDown; otherwise later tests would run in US English.
        previous_ = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }
    // Berlin has both DST changes: 2026-03-29 02:00 → 03:00 and 2026-10-25
    // 03:00 → 02:00.
    const Calendar berlin = *Calendar::gregorian("Europe/Berlin", 2);
    // The year is fixed at 2026. The result is dereferenced, so the arguments must form a date the
    // calendar accepts.
    TimePoint at(int month, int day, int hour, int minute = 0, double second = 0) const {
        return *berlin.date(2026, month, day, hour, minute, second);
    }
    icu::Locale previous_;
};

// ICU writes a narrow no-break space before "AM" in English.
std::string plainSpaces(std::string text) {
    // The character takes three bytes in UTF-8, so its full length is replaced, not one char. Each
    // pass removes one occurrence, which ends the loop.
    const std::string narrow = "\u202F";
    for (size_t at; (at = text.find(narrow)) != std::string::npos;)
        text.replace(at, narrow.size(), " ");
    return text;
}

// Relies on makeNew giving a daily frequency and sets isEnabled itself, since a switched-off
// schedule is not due and has no next date.
Schedule dailyAt(int hour, int minute, TimePoint created) {
    Schedule s = Schedule::makeNew(7, created);
    s.isEnabled = true;
    s.hour = hour;
    s.minute = minute;
    return s;
}

TEST_F(ScheduleModel, DueTestFollowsTheSlotsAndTheReferences) {
    struct Case {
        const char* what;
        Schedule schedule;
        std::optional<TimePoint> lastRun;
        TimePoint now;
        bool due;
    };
    // The slot of 4 March at 10:00 lies after the last run at 9:00:05 that day, so without the
    // change stamp it would count as missed. The stamp of 5 March 9:30 rules it out, and the first
    // slot that counts is 10:00 on the 5th.
    Schedule retimed = dailyAt(10, 0, at(3, 1, 12));
    retimed.timingChanged = at(3, 5, 9, 30);
    Schedule off = dailyAt(9, 0, at(3, 1, 12));
    off.isEnabled = false;
    // A schedule is due when a slot lies after its creation, last run and timing change, and not
    // after now. Closed for three days, it misses the 9:00 slots of 3, 4 and 5 March, yet the
    // answer is a single true.
    const std::vector<Case> cases = {
        {"created 8:59, at 9:00", dailyAt(9, 0, at(3, 5, 8, 59)), {}, at(3, 5, 9, 0), true},
        {"created 8:59, at 8:59:58",
         dailyAt(9, 0, at(3, 5, 8, 59)),
         {},
         at(3, 5, 8, 59, 58),
         false},
        {"created 9:01, same day", dailyAt(9, 0, at(3, 5, 9, 1)), {}, at(3, 5, 23, 0), false},
        {"created 9:01, next day", dailyAt(9, 0, at(3, 5, 9, 1)), {}, at(3, 6, 9, 0, 1), true},
        {"ran 9:00:05, evening", dailyAt(9, 0, at(3, 1, 12)), at(3, 5, 9, 0, 5), at(3, 5, 23, 0),
         false},
        {"ran 9:00:05, next 9:00", dailyAt(9, 0, at(3, 1, 12)), at(3, 5, 9, 0, 5),
         at(3, 6, 9, 0, 1), true},
        {"closed three days", dailyAt(9, 0, at(3, 1, 12)), at(3, 2, 9, 0, 5), at(3, 5, 12, 0),
         true},
        {"retimed at 9:30 to 10:00, at 9:45", retimed, at(3, 4, 9, 0, 5), at(3, 5, 9, 45), false},
        {"retimed at 9:30 to 10:00, at 10:00", retimed, at(3, 4, 9, 0, 5), at(3, 5, 10, 0, 1),
         true},
        {"off", off, {}, at(3, 5, 10, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.schedule.isDue(c.lastRun, c.now, berlin), c.due) << c.what;
}

TEST_F(ScheduleModel, ReferencesLaterThanNowNeitherBlockNorRepeat) {
    Schedule s = dailyAt(9, 0, at(3, 1, 12));
    // A run recorded by a clock that was years ahead blocks no later slot:
    // the floor is when the runner first saw it in the future.
    TimePoint wrong = *berlin.date(2030, 1, 1, 9, 0, 1);
    // The fourth argument stands in for a reference later than now. Here the floor is 10:00, so
    // that day's 9:00 slot is already behind it, while the 9:00 slot of 6 March is after it and
    // due.
    EXPECT_FALSE(s.isDue(wrong, at(3, 5, 10, 0), berlin, at(3, 5, 10, 0)));
    EXPECT_TRUE(s.isDue(wrong, at(3, 6, 9, 0, 1), berlin, at(3, 5, 10, 0)));
    // The clock set back after the 9:00 run: the earlier slots are not
    // caught up again.
    EXPECT_FALSE(s.isDue(at(3, 5, 9, 0, 1), at(3, 5, 8, 30), berlin));
    // Nor does a creation date in the future hold it.
    Schedule early = dailyAt(9, 0, *berlin.date(2030, 1, 1, 0, 0));
    EXPECT_TRUE(early.isDue({}, at(3, 6, 9, 0, 1), berlin, at(3, 5, 10, 0)));
}

TEST_F(ScheduleModel, NextRunDatesMatchDaysWeekdaysAndSkippedOrRepeatedTimes) {
    struct Case {
        const char* what;
        Schedule::Frequency frequency;
        int hour, minute;
        TimePoint after;
        TimePoint expected;
    };
    // Monthly days are held between 1 and 28, so day 31 gives the 28th even in March. The search
    // is strictly after the given time: from 9:00 on 5 March the next 9:00 is on the 6th.
    const std::vector<Case> cases = {
        {"day 31 is the 28th", Schedule::Frequency::monthly(31), 9, 0, at(2, 1, 0), at(2, 28, 9)},
        {"day 31 in March", Schedule::Frequency::monthly(31), 9, 0, at(3, 1, 0), at(3, 28, 9)},
        {"day 0 is the 1st", Schedule::Frequency::monthly(0), 9, 0, at(3, 2, 0), at(4, 1, 9)},
        {"weekday 2 is Monday", Schedule::Frequency::weekly(2), 9, 0, at(3, 5, 10), at(3, 9, 9)},
        {"daily, later today", Schedule::Frequency::daily(), 9, 0, at(3, 5, 8), at(3, 5, 9)},
        {"daily, tomorrow", Schedule::Frequency::daily(), 9, 0, at(3, 5, 9), at(3, 6, 9)},
        // 2:30 does not exist on 29 March: the first valid time after the gap.
        {"skipped 2:30", Schedule::Frequency::daily(), 2, 30, at(3, 29, 0),
         TimePoint::fromUnixSeconds(at(3, 29, 0).unixSeconds() + 2 * 3600)},
        // 2:30 happens twice on 25 October: the first, still in summer time.
        {"repeated 2:30", Schedule::Frequency::daily(), 2, 30, at(10, 25, 0),
         TimePoint::fromUnixSeconds(at(10, 25, 0).unixSeconds() + 2.5 * 3600)},
    };
    for (const Case& c : cases) {
        Schedule s = dailyAt(c.hour, c.minute, at(1, 1, 0));
        s.frequency = c.frequency;
        std::optional<TimePoint> next = s.nextRunDate(c.after, berlin);
        ASSERT_TRUE(next) << c.what;
        EXPECT_EQ(next->unixSeconds(), c.expected.unixSeconds()) << c.what;
    }
    Schedule off = dailyAt(9, 0, at(1, 1, 0));
    off.isEnabled = false;
    EXPECT_FALSE(off.nextRunDate(at(3, 5, 0), berlin));
    // Weekday 9 matches no day, so the search has to end without a date instead of running on.
    Schedule never = dailyAt(9, 0, at(1, 1, 0));
    never.frequency = Schedule::Frequency::weekly(9);
    EXPECT_FALSE(never.nextRunDate(at(3, 5, 0), berlin));
    EXPECT_FALSE(never.isDue({}, at(3, 5, 0), berlin));
}

TEST_F(ScheduleModel, SkippedSlotIsDueOnceAfterTheGap) {
    Schedule s = dailyAt(2, 30, at(3, 20, 0));
    // Counted from midnight because 2:00 to 3:00 is missing that day: two elapsed hours reach the
    // instant when clocks show 3:00, which is where the 2:30 slot moves to.
    TimePoint three = TimePoint::fromUnixSeconds(at(3, 29, 0).unixSeconds() + 2 * 3600);
    EXPECT_FALSE(s.isDue(at(3, 28, 2, 30, 5), three.advanced(-2), berlin));
    EXPECT_TRUE(s.isDue(at(3, 28, 2, 30, 5), three.advanced(1), berlin));
    // The run one second after the gap has used up the moved slot, so an hour later it isn't found
    // again.
    EXPECT_FALSE(s.isDue(three.advanced(1), three.advanced(3600), berlin));
}

TEST_F(ScheduleModel, DescriptionsOrdinalsAndReportNames) {
    Schedule s = dailyAt(9, 0, at(1, 1, 0));
    EXPECT_EQ(plainSpaces(s.timingDescription(berlin)), "Daily at 9:00 AM");
    s.frequency = Schedule::Frequency::weekly(2);
    EXPECT_EQ(plainSpaces(timingText(berlin, s)), "Every Monday at 9:00 AM");
    // With no name for weekday 9 the text falls back to a plain week.
    s.frequency = Schedule::Frequency::weekly(9);
    EXPECT_EQ(plainSpaces(timingText(berlin, s)), "Every week at 9:00 AM");
    // The text shows the day as set, the 31st, although such a schedule runs on the 28th.
    s.frequency = Schedule::Frequency::monthly(31);
    s.hour = 14;
    s.minute = 5;
    EXPECT_EQ(plainSpaces(timingText(berlin, s)), "Monthly on the 31st at 2:05 PM");

    const std::vector<std::pair<int, std::string>> ordinals = {
        {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {22, "22nd"}, {28, "28th"}};
    for (const auto& [n, text] : ordinals) EXPECT_EQ(ordinalText(n), text);

    EXPECT_EQ(reportFileName("Photos", at(3, 5, 9, 30), "csv", berlin),
              "Photos 2026-03-05 0930.csv");
    // A colon, slash or backslash in the name becomes a hyphen, and the time is written without a
    // colon, so neither adds a path separator.
    EXPECT_EQ(reportFileName("Work: 2024/Q1", at(3, 5, 9, 30), "md", berlin),
              "Work- 2024-Q1 2026-03-05 0930.md");
    EXPECT_EQ(reportFileName("a\\b", at(12, 31, 23, 59), "pdf", berlin), "a-b 2026-12-31 2359.pdf");
}

TEST_F(ScheduleModel, JsonKeepsFieldsLeavesOutAbsentOnesAndReadsEitherCase) {
    Schedule s = dailyAt(9, 15, TimePoint::fromReferenceSeconds(700000000.25));
    s.frequency = Schedule::Frequency::weekly(2);
    // This is 2^53 + 1, which a double can't hold; passing through one would round it to an even
    // neighbour and break the comparison.
    s.folderID = 9007199254740993;
    Json plain = toJson(s);
    EXPECT_FALSE(plain.contains("exportFormat"));
    EXPECT_FALSE(plain.contains("destinationPath"));
    EXPECT_FALSE(plain.contains("timingChanged"));
    EXPECT_EQ(plain["id"], s.id.text());
    EXPECT_EQ(plain["frequency"], Json::parse(R"({"weekly":{"weekday":2}})"));
    EXPECT_EQ(plain["created"].get<double>(), 700000000.25);
    EXPECT_EQ(scheduleFromJson(plain), s);

    s.exportFormat = "csv";
    s.destinationPath = "/home/u/Reports";
    s.timingChanged = TimePoint::fromReferenceSeconds(700000100);
    Json full = toJson(s);
    // Comparing a list checks the order of the keys as well as their names.
    std::vector<std::string> keys;
    for (const auto& [key, value] : full.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "folderID", "isEnabled", "frequency", "hour",
                                        "minute", "exportFormat", "destinationPath", "keepReports",
                                        "notifies", "created", "timingChanged"}));
    Json lower = full;
    std::string id = s.id.text();
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower["id"] = id;
    EXPECT_EQ(scheduleFromJson(lower), s);

    ScheduleRun run{Uuid::random(),
                    s.id,
                    TimePoint::fromReferenceSeconds(1),
                    TimePoint::fromReferenceSeconds(2),
                    ScheduleRun::Outcome::failed,
                    "No.",
                    {}};
    Json runJson = toJson(run);
    EXPECT_EQ(runJson["outcome"], "failed");
    EXPECT_FALSE(runJson.contains("reportPath"));
    EXPECT_EQ(scheduleRunFromJson(runJson), run);
}

TEST_F(ScheduleModel, MalformedElementsAreRefused) {
    // Each case changes one key in a copy of this valid element, so a refusal comes from that key.
    Json good = toJson(dailyAt(9, 0, TimePoint::fromReferenceSeconds(0)));
    struct Case {
        const char* what;
        const char* key;
        Json value;  // null: the key removed
    };
    // Types aren't converted: the text 9 is no hour and the number 1 no boolean.
    const std::vector<Case> cases = {
        {"no keepReports", "keepReports", nullptr},
        {"two frequency keys", "frequency", Json::parse(R"({"daily":{},"weekly":{"weekday":2}})")},
        {"no frequency key", "frequency", Json::parse(R"({"hourly":{}})")},
        {"weekly without weekday", "frequency", Json::parse(R"({"weekly":{}})")},
        {"daily not an object", "frequency", Json::parse(R"({"daily":1})")},
        {"id not a UUID", "id", "nope"},
        {"hour as text", "hour", "9"},
        {"isEnabled as number", "isEnabled", 1},
    };
    for (const Case& c : cases) {
        Json bad = good;
        if (c.value.is_null())
            bad.erase(c.key);
        else
            bad[c.key] = c.value;
        EXPECT_THROW(scheduleFromJson(bad), DecodingError) << c.what;
    }
    try {
        Json bad = good;
        bad["frequency"] = Json::parse(R"({"daily":{},"monthly":{"day":3}})");
        scheduleFromJson(bad);
    } catch (const DecodingError& e) {
        EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
    }
    // Unknown keys are skipped, so other next to weekly doesn't count as a second frequency.
    Json extra = good;
    extra["frequency"] = Json::parse(R"({"weekly":{"weekday":2},"other":1})");
    extra["unknown"] = true;
    EXPECT_EQ(scheduleFromJson(extra).frequency, Schedule::Frequency::weekly(2));

    ScheduleRun run{
        Uuid::random(), Uuid::random(), TimePoint(), TimePoint(), ScheduleRun::Outcome::done, "x",
        "/r.csv"};
    Json cancelled = toJson(run);
    // The run is otherwise valid, so the unknown outcome is what gets it refused.
    cancelled["outcome"] = "cancelled";
    EXPECT_THROW(scheduleRunFromJson(cancelled), DecodingError);
}

}  // namespace
}  // namespace kel
