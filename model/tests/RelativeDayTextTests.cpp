/*
 * Checks the short label of a date seen from a fixed present: the time for today, "Yesterday",
 * then day and month, with the year added when it differs.
 */
#include <gtest/gtest.h>

#include "model/RelativeDayText.h"

namespace kel {
namespace {

TEST(RelativeDayText, DaysRelativeToNow) {
    const Calendar utc = Calendar::utc();
    const TimePoint now = *utc.date(2026, 12, 16, 15, 30);
    struct Row {
        TimePoint date;
        const char* locale;
        const char* expected;
    };
    // 20 Dec lies ahead of now but in the same year, so it goes without one.
    const std::vector<Row> rows = {
        {*utc.date(2026, 12, 16, 10, 42), "en_GB", "10:42"},
        {*utc.date(2026, 12, 16, 0, 0), "en_GB", "00:00"},
        {*utc.date(2026, 12, 15, 23, 59), "en_GB", "Yesterday"},
        {*utc.date(2026, 1, 5, 9, 5), "en_GB", "5 Jan"},
        {*utc.date(2025, 1, 5, 9, 5), "en_GB", "5 Jan 2025"},
        {*utc.date(2026, 12, 20, 9, 5), "en_GB", "20 Dec"},
        {*utc.date(2024, 3, 5, 9, 5), "en_US", "Mar 5, 2024"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(relativeDayText(row.date, now, utc, row.locale), row.expected) << row.expected;
}

}  // namespace
}  // namespace kel
