// Dates next to the present: today, yesterday, this year and earlier years,
// in the calendar's time zone.
#include <gtest/gtest.h>

#include "model/RelativeDateText.h"

namespace kel {
namespace {

TEST(RelativeDateText, DaysRelativeToNow) {
    const Calendar utc = Calendar::utc();
    const TimePoint now = *utc.date(2026, 12, 16, 15, 30);
    EXPECT_EQ(relativeDateTimeText(*utc.date(2026, 12, 16, 10, 42), now, utc, "en_GB"),
              "Today at 10:42");
    EXPECT_EQ(relativeDateTimeText(*utc.date(2026, 12, 16, 0, 0), now, utc, "en_GB"),
              "Today at 00:00");
    EXPECT_EQ(relativeDateTimeText(*utc.date(2026, 12, 15, 23, 59), now, utc, "en_GB"),
              "Yesterday at 23:59");
    EXPECT_EQ(relativeDateTimeText(*utc.date(2026, 3, 5, 9, 5), now, utc, "en_GB"),
              "5 Mar at 09:05");
    EXPECT_EQ(relativeDateTimeText(*utc.date(2024, 3, 5, 9, 5), now, utc, "en_GB"),
              "5 Mar 2024 at 09:05");
    const std::string us = relativeDateTimeText(*utc.date(2024, 3, 5, 9, 5), now, utc, "en_US");
    EXPECT_EQ(us.rfind("Mar 5, 2024 at 9:05", 0), 0u) << us;
}

TEST(RelativeDateText, EdgesOfTheDayAndTheYear) {
    const Calendar utc = Calendar::utc();
    struct Row {
        TimePoint date;
        TimePoint now;
        const char* expected;
    };
    const std::vector<Row> rows = {
        // Made shortly before midnight, read just after it.
        {*utc.date(2026, 12, 15, 23, 55), *utc.date(2026, 12, 16, 0, 5), "Yesterday at 23:55"},
        // A date ahead of the clock, later this year.
        {*utc.date(2026, 12, 20, 9, 5), *utc.date(2026, 12, 16, 15, 30), "20 Dec at 09:05"},
        // January of last year.
        {*utc.date(2025, 1, 5, 9, 5), *utc.date(2026, 1, 2, 8, 0), "5 Jan 2025 at 09:05"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(relativeDateTimeText(row.date, row.now, utc, "en_GB"), row.expected);
}

TEST(RelativeDateText, DayBoundaryOfTheTimeZone) {
    const Calendar tokyo = *Calendar::gregorian("Asia/Tokyo");
    // 23:30 UTC on the 15th is 08:30 on the 16th in Tokyo.
    const TimePoint now = *tokyo.date(2026, 12, 16, 12, 0);
    const TimePoint earlier = *Calendar::utc().date(2026, 12, 15, 23, 30);
    EXPECT_EQ(relativeDateTimeText(earlier, now, tokyo, "en_GB"), "Today at 08:30");
}

TEST(RelativeDateText, DaysAroundAChangeOfTheClock) {
    // Berlin moves its clocks from 02:00 to 03:00 on 29 March 2026: that day
    // has 23 hours.
    const Calendar berlin = *Calendar::gregorian("Europe/Berlin");
    const TimePoint sunday = *berlin.date(2026, 3, 29, 12, 0);
    const TimePoint monday = *berlin.date(2026, 3, 30, 10, 0);
    const RelativeDateTimeFormatter onSunday(sunday, berlin, "en_GB");
    const RelativeDateTimeFormatter onMonday(monday, berlin, "en_GB");
    EXPECT_EQ(onSunday.text(*berlin.date(2026, 3, 29, 0, 30)), "Today at 00:30");
    EXPECT_EQ(onSunday.text(*berlin.date(2026, 3, 29, 23, 59)), "Today at 23:59");
    EXPECT_EQ(onSunday.text(*berlin.date(2026, 3, 28, 23, 59)), "Yesterday at 23:59");
    EXPECT_EQ(onMonday.text(*berlin.date(2026, 3, 29, 0, 0)), "Yesterday at 00:00");
    EXPECT_EQ(onMonday.text(*berlin.date(2026, 3, 29, 3, 30)), "Yesterday at 03:30");
    EXPECT_EQ(onMonday.text(*berlin.date(2026, 3, 28, 23, 59)), "28 Mar at 23:59");
    EXPECT_EQ(onMonday.text(*berlin.date(2025, 12, 31, 23, 59)), "31 Dec 2025 at 23:59");
    EXPECT_EQ(onMonday.text(*berlin.date(2026, 1, 1, 0, 0)), "1 Jan at 00:00");
}

}  // namespace
}  // namespace kel
