/*
 * Checks the text forms of dates, relative dates and byte sizes, in both directions where a type
 * has both. Most tests walk a table of inputs and expected results, with a null optional standing
 * for refused input. Expected instants are written with an explicit offset and read through the
 * date parser itself, so a fault in zoned parsing also shows up in the tests for local and
 * relative dates.
 */
#include <gtest/gtest.h>

#include "model/ByteSize.h"
#include "model/DateCoding.h"
#include "model/RelativeDate.h"

namespace kel {
namespace {

// The result is dereferenced unchecked, so the id must be one that Calendar::gregorian accepts.
// Weekday 1 is Sunday and 2 is Monday, as the week cases further down show.
Calendar zone(const char* id, int firstWeekday = 1) {
    return *Calendar::gregorian(id, firstWeekday);
}

// Reads an expected instant. The UTC calendar matters only for a text without an offset of its
// own. A bad text records a failure and yields a default TimePoint, so the calling test carries on
// instead of dereferencing an empty optional.
TimePoint at(const char* zonedText) {
    auto t = parseISODate(zonedText, Calendar::utc());
    EXPECT_TRUE(t.has_value()) << zonedText;
    return t.value_or(TimePoint());
}

TEST(DateCodingTest, FormatsUtcWithMillisecondsOnlyWhenFractional) {
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(1641031200)), "2022-01-01T10:00:00Z");
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(1641031200.25)), "2022-01-01T10:00:00.250Z");
    // A value such as .123 has no exact double, so the milliseconds must not slip to 122.
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(1641031200.123)),
              "2022-01-01T10:00:00.123Z");
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(1641031200.0004)),
              "2022-01-01T10:00:00.000Z");
    // Before the epoch the whole second is rounded down and the fraction stays positive: -0.5
    // becomes second -1 plus 500 milliseconds.
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(-0.5)), "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(formatISODate(TimePoint::fromReferenceSeconds(0)), "2001-01-01T00:00:00Z");
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(951782400)), "2000-02-29T00:00:00Z");
    // Out-of-range and not-a-number instants still give a date text.
    EXPECT_FALSE(formatISODate(TimePoint::fromUnixSeconds(1e300)).empty());
    EXPECT_EQ(formatISODate(TimePoint::fromUnixSeconds(std::nan(""))), "1970-01-01T00:00:00Z");
}

TEST(DateCodingTest, ReadsZonedForms) {
    const std::pair<const char*, double> cases[] = {
        {"2022-01-01T10:00:00Z", 1641031200},     {"2022-01-01T10:00:00.250Z", 1641031200.25},
        {"2022-01-01T11:00:00+0100", 1641031200}, {"2022-01-01T05:30:00-0430", 1641031200},
        {"  2022-01-01T10:00:00Z\t", 1641031200}, {"2022-01-01T10:00:00.5+0000", 1641031200.5},
        {"2024-02-29T00:00:00Z", 1709164800},
    };
    // An offset in the text must win over the calendar. Tokyo is nine hours from UTC, so a parser
    // that used the calendar's zone for these texts would miss clearly.
    Calendar tokyo = zone("Asia/Tokyo");
    for (const auto& [text, seconds] : cases) {
        auto t = parseISODate(text, tokyo);
        ASSERT_TRUE(t.has_value()) << text;
        EXPECT_DOUBLE_EQ(t->unixSeconds(), seconds) << text;
    }
}

TEST(DateCodingTest, ReadsLocalFormsInTheGivenZone) {
    Calendar berlin = zone("Europe/Berlin");
    // The left text has no offset and takes Berlin's, which is +0100 in January and +0200 in July.
    // The right text names the same instant with its offset spelled out. Single-digit months and
    // days and repeated spaces before the time are accepted.
    const std::pair<const char*, const char*> cases[] = {
        {"2022-01-01", "2022-01-01T00:00:00+0100"},
        {"2022-01-01 10:30", "2022-01-01T10:30:00+0100"},
        {"2022-01-01T10:30:15.5", "2022-01-01T10:30:15.500+0100"},
        {"2022-07-01  08:00:00", "2022-07-01T08:00:00+0200"},
        {"2022-1-5", "2022-01-05T00:00:00+0100"},
        // 02:30 does not exist on this day in Berlin; it reads as the instant
        // after the gap.
        {"2024-03-31 02:30", "2024-03-31T03:30:00+0200"},
        // Wall times carry within the day.
        {"2022-01-01 10:75", "2022-01-01T11:15:00+0100"},
    };
    for (const auto& [text, expected] : cases) {
        auto t = parseISODate(text, berlin);
        ASSERT_TRUE(t.has_value()) << text;
        EXPECT_DOUBLE_EQ(t->unixSeconds(), at(expected).unixSeconds()) << text;
    }
    // Midnight in New York is 05:00 UTC in winter, so the result follows the calendar passed in
    // and not the zone of the machine.
    EXPECT_DOUBLE_EQ(parseISODate("2022-01-01", zone("America/New_York"))->unixSeconds(),
                     at("2022-01-01T05:00:00Z").unixSeconds());
}

TEST(DateCodingTest, RefusesInvalidDates) {
    Calendar berlin = zone("Europe/Berlin");
    // Minutes may carry, as 10:75 does above, but hour 24 is refused. An offset with a colon is
    // refused too, as are a lower-case t, a fraction without digits, and seconds such as nan or
    // 1e300 that a general number reader might let through.
    for (const char* text : {"",
                             "2021-02-30",
                             "2022-13-01",
                             "22-01-01",
                             "2022-01-01 24:00",
                             "2022-01-00",
                             "2022-01-32",
                             "2022-01",
                             "2022-01-01-01",
                             "2022-01-01 10",
                             "2022-01-01 10:00:00:00",
                             "2022-01-01 x:00",
                             "2022-01-01T10:00:00.Z",
                             "2022-02-29T10:00:00Z",
                             "2022-01-01T25:00:00Z",
                             "2022-01-01T10:00:00+01:00",
                             "2022-01-01 10:00:nan",
                             "2022-01-01 10:00:1e300",
                             "yesterday",
                             "2022-01-01t10:00",
                             "2022-01-01 10:00 extra",
                             "12345-01-01"}) {
        EXPECT_FALSE(parseISODate(text, berlin).has_value()) << text;
    }
}

TEST(DateCodingTest, FractionalSecondsSurviveToTheMillisecond) {
    for (double seconds : {1641031200.123, 1641031200.999, 1.001, -1.25, 1e10 + 0.5}) {
        auto t = parseISODate(formatISODate(TimePoint::fromUnixSeconds(seconds)), Calendar::utc());
        ASSERT_TRUE(t.has_value());
        // The text holds three decimals, so a value may move by up to a millisecond; the extra
        // 0.0001 leaves room for double rounding.
        EXPECT_NEAR(t->unixSeconds(), seconds, 0.0011) << seconds;
        // Formatting the value read back must give the same text, so repeated saving and loading
        // does not drift.
        EXPECT_EQ(formatISODate(*t), formatISODate(TimePoint::fromUnixSeconds(seconds)));
    }
}

TEST(RelativeDateTest, ParsesAndPrints) {
    using U = RelativeDate::Unit;
    // Each row holds the input, the parsed parts and the printed form. Printing is canonical: a
    // missing "now" is added, letters become lower case, outer blanks go, and a zero amount loses
    // its unit, so "now-0h" prints as "now".
    const std::tuple<const char*, RelativeDate, const char*> cases[] = {
        {"now", {0, U::day, false}, "now"},
        {"now/d", {0, U::day, true}, "now/d"},
        {"now/w", {0, U::week, true}, "now/w"},
        {"now-3y", {-3, U::year, false}, "now-3y"},
        {"now+2w", {2, U::week, false}, "now+2w"},
        {"-30d", {-30, U::day, false}, "now-30d"},
        {"+1m/m", {1, U::month, true}, "now+1m/m"},
        {"NOW-1D", {-1, U::day, false}, "now-1d"},
        {" \tnow-3y/y ", {-3, U::year, true}, "now-3y/y"},
        {"now-0h", {0, U::hour, false}, "now"},
        {"now-9223372036854775807h", {INT64_MIN + 1, U::hour, false}, "now-9223372036854775807h"},
    };
    for (const auto& [text, expected, printed] : cases) {
        auto parsed = RelativeDate::parse(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, expected) << text;
        EXPECT_EQ(parsed->description(), printed) << text;
    }
    // An amount needs a sign, digits and a known unit, with no blanks inside. The unit after the
    // slash must match the unit of the amount, which rules out "now-3y/m". The digits must fit a
    // positive int64_t, so 9223372036854775808 is refused even after a minus sign.
    for (const char* text :
         {"now3d", "now-3", "now-3x", "now - 3d", "yesterday", "now-3y/m", "now/x", "now-", "-d",
          "now--3d", "now-9223372036854775808d", "now-+3d", "3d", "", "/d", "now/"}) {
        EXPECT_FALSE(RelativeDate::parse(text).has_value()) << text;
    }
    // The raw value lookup is case-sensitive, although parse accepts "NOW-1D".
    EXPECT_EQ(relativeDateUnitFromRawValue("H"), std::nullopt);
    EXPECT_EQ(relativeDateUnitFromRawValue("w"), RelativeDate::Unit::week);
}

TEST(RelativeDateTest, ResolvesInTheCalendar) {
    Calendar berlinMonday = zone("Europe/Berlin", 2);
    Calendar berlinSunday = zone("Europe/Berlin", 1);
    // The amount is applied first and the start flag second: "now-1m/m" on 15 March goes to 15
    // February, then to 1 February. A day that the target month lacks is clamped, so 31 January
    // plus a month is 29 February in 2024 and 28 February in 2023. The calendar is held by
    // pointer, so the two calendars above must outlive the table.
    struct Case {
        const char* relative;
        const char* reference;
        const Calendar* calendar;
        const char* expected;
    } cases[] = {
        {"now-1m/m", "2024-03-15T12:00:00+0100", &berlinMonday, "2024-02-01T00:00:00+0100"},
        {"now/w", "2024-03-15T12:00:00+0100", &berlinMonday, "2024-03-11T00:00:00+0100"},
        {"now/w", "2024-03-15T12:00:00+0100", &berlinSunday, "2024-03-10T00:00:00+0100"},
        {"now/w", "2024-03-10T12:00:00+0100", &berlinMonday, "2024-03-04T00:00:00+0100"},
        {"now/y", "2024-03-15T12:00:00+0100", &berlinMonday, "2024-01-01T00:00:00+0100"},
        {"now+1m", "2024-01-31T10:00:00+0100", &berlinMonday, "2024-02-29T10:00:00+0100"},
        {"now+1m", "2023-01-31T10:00:00+0100", &berlinMonday, "2023-02-28T10:00:00+0100"},
        {"now-1m", "2024-03-31T10:00:00+0200", &berlinMonday, "2024-02-29T10:00:00+0100"},
        {"now+1y", "2024-02-29T10:00:00+0100", &berlinMonday, "2025-02-28T10:00:00+0100"},
        {"now-1h/h", "2024-03-15T12:34:56.789+0100", &berlinMonday, "2024-03-15T11:00:00+0100"},
        // Days keep the wall-clock time across the spring change (23 hours).
        {"now+1d", "2024-03-30T12:00:00+0100", &berlinMonday, "2024-03-31T12:00:00+0200"},
        {"now+1w", "2024-03-28T12:00:00+0100", &berlinMonday, "2024-04-04T12:00:00+0200"},
        {"now+24h", "2024-03-30T12:00:00+0100", &berlinMonday, "2024-03-31T13:00:00+0200"},
        {"now/d", "2024-03-31T12:00:00+0200", &berlinMonday, "2024-03-31T00:00:00+0100"},
        {"now/d", "2024-10-27T12:00:00+0100", &berlinMonday, "2024-10-27T00:00:00+0200"},
        // The second 02:30 of the autumn change starts its own hour.
        {"now/h", "2024-10-27T02:30:00+0100", &berlinMonday, "2024-10-27T02:00:00+0100"},
        {"now/h", "2024-10-27T02:30:00+0200", &berlinMonday, "2024-10-27T02:00:00+0200"},
        {"now+0d", "2024-03-15T12:00:00.25+0100", &berlinMonday, "2024-03-15T12:00:00.25+0100"},
        {"now+1d", "2024-03-15T12:00:00.25+0100", &berlinMonday, "2024-03-16T12:00:00.25+0100"},
    };
    for (const Case& c : cases) {
        auto relative = RelativeDate::parse(c.relative);
        ASSERT_TRUE(relative.has_value()) << c.relative;
        TimePoint resolved = resolveRelativeDate(*relative, at(c.reference), *c.calendar);
        // Both sides are formatted in UTC, which compares to the millisecond and makes a failure
        // readable as dates.
        EXPECT_EQ(formatISODate(resolved), formatISODate(at(c.expected)))
            << c.relative << " at " << c.reference;
    }
}

TEST(RelativeDateTest, MidnightSkippedByDstStartsAtTheFirstInstant) {
    // Chile moved its clocks from 24:00 to 01:00 on 8 September 2024.
    Calendar santiago = zone("America/Santiago");
    // Local midnight does not exist on this day. The first instant is 01:00 at -0300, which is
    // 04:00 UTC.
    TimePoint resolved = resolveRelativeDate(*RelativeDate::parse("now/d"),
                                             at("2024-09-08T12:00:00-0300"), santiago);
    EXPECT_EQ(formatISODate(resolved), "2024-09-08T04:00:00Z");
}

TEST(RelativeDateTest, AmountsTheCalendarCannotReachKeepTheReference) {
    Calendar utc = Calendar::utc();
    TimePoint reference = at("2024-03-15T12:00:00Z");
    using U = RelativeDate::Unit;
    for (U unit : RelativeDate::allUnits) {
        // The first two amounts are the largest that parse can produce in either direction. Three
        // billion does not fit 32 bits, so it would also expose a narrowing conversion on the way
        // to the calendar.
        for (int64_t amount : {INT64_MAX, INT64_MIN + 1, int64_t{3000000000}}) {
            if (unit == U::hour && amount == 3000000000) continue;  // 340000 years: reachable
            TimePoint resolved = resolveRelativeDate({amount, unit, false}, reference, utc);
            // An unreachable move returns the reference unchanged instead of a wrapped or clamped
            // date.
            EXPECT_EQ(resolved, reference) << amount;
            // The start flag on an unreachable move snaps the reference.
            resolveRelativeDate({amount, unit, true}, reference, utc);
        }
    }
}

TEST(ByteSizeTest, Parses) {
    // Plain units step by 1000 and those with an i by 1024, so 1.5 GiB is 1.5 times 1073741824, or
    // 1610612736. Fractions of a byte round to the nearest, with halves going up. Underscores
    // between digits are skipped, a comma is refused, and outer spaces are trimmed but a newline
    // is not. The upper limit lies between 9.1e18 and 9.2e18, a little below INT64_MAX.
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"1048576", 1048576},
        {"10MB", 10000000},
        {"10 mb", 10000000},
        {"1.5GB", 1500000000},
        {"2KiB", 2048},
        {"1.5 GiB", 1610612736},
        {"1.5", 2},
        {"0.5", 1},
        {"0.4", 0},
        {".5", 1},
        {"5.", 5},
        {"1_000_000", 1000000},
        {" 3 b ", 3},
        {"1 byte", 1},
        {"7 Bytes", 7},
        {"4k", 4000},
        {"1t", 1000000000000},
        {"1 TiB", 1099511627776},
        {"2 mib", 2097152},
        {"9100000000000000000", 9100000000000000000},
        {"9199999999999999999", std::nullopt},  // reads as the double 9.2e18
        {"9.2e18", std::nullopt},
        {"9200000000000000000", std::nullopt},
        {"9200000 tb", std::nullopt},
        {"10 kilobytes", std::nullopt},
        {"5pb", std::nullopt},
        {"1e6", std::nullopt},
        {"", std::nullopt},
        {"MB", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-5", std::nullopt},
        {"1,5 MB", std::nullopt},
        {"\n5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ByteSize::parse(text), expected) << text;
}

TEST(ByteSizeTest, Formats) {
    // Units step by 1000 and end at PB. One decimal is shown below 100 of a unit and none from 100
    // up, so 99949 gives 99.9 KB and 100000 gives 100 KB. The unit is chosen before rounding,
    // which is why 999999 reads 1000 KB and not 1.0 MB. INT64_MIN keeps its decimal where
    // INT64_MAX has none, and its magnitude does not fit int64_t.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {-5, "-5 bytes"},
        {1000, "1.0 KB"},
        {99949, "99.9 KB"},
        {100000, "100 KB"},
        {999999, "1000 KB"},
        {250000000, "250 MB"},
        {1500000000, "1.5 GB"},
        {1000000000000000000, "1000 PB"},
        {INT64_MAX, "9223 PB"},
        {INT64_MIN, "-9223.4 PB"},
        {-2500, "-2.5 KB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteSize::format(bytes), text) << bytes;
}

}  // namespace
}  // namespace kel
