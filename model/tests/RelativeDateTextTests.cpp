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

TEST(RelativeDateText, DayBoundaryOfTheTimeZone) {
    const Calendar tokyo = *Calendar::gregorian("Asia/Tokyo");
    // 23:30 UTC on the 15th is 08:30 on the 16th in Tokyo.
    const TimePoint now = *tokyo.date(2026, 12, 16, 12, 0);
    const TimePoint earlier = *Calendar::utc().date(2026, 12, 15, 23, 30);
    EXPECT_EQ(relativeDateTimeText(earlier, now, tokyo, "en_GB"), "Today at 08:30");
}

}  // namespace
}  // namespace kel
