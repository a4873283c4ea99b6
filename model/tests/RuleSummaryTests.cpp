/*
 * Pins the exact English wording that ruleSummary gives a QueryFilter tree, the wording of its
 * smaller helpers, and how many conditions conditionCount finds in a tree. The tests build filters
 * in memory, mostly with testFilter and relativeValue, and pass them to summary, which supplies
 * the column titles, the kind titles, a Berlin calendar and the en_US locale. The tables compare
 * whole strings, so a changed space, quote or parenthesis fails a row. Absolute dates are both
 * built and printed with that one calendar, so the expected days hold whatever time zone the
 * machine is set to.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/Calendar.h"
#include "model/rules/RuleSummary.h"

namespace kel {
namespace {

using QOp = QueryOperator;
using Unit = RelativeDate::Unit;

// Built on the first call and shared by later ones. The result of gregorian is dereferenced
// unchecked, so the tests need Europe/Berlin to be a zone the calendar can open.
const Calendar& berlinCalendar() {
    static const Calendar calendar = *Calendar::gregorian("Europe/Berlin", 2);
    return calendar;
}

// Reads the fields as Berlin wall-clock time, with midnight as the default. The result is
// dereferenced unchecked, so the arguments must name a time the calendar accepts. Seconds are
// fractional so that a row can use the last moments of a day, such as 23:59:59.999.
TimePoint localTime(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
    return *berlinCalendar().date(year, month, day, hour, minute, second);
}

std::string columnTitle(ColumnID id) {
    return std::string(ColumnRegistry::columnTitle(id));
}

// The raw value of the kind is the index, so the titles must stay in the order of FileKind's raw
// values: image is 1 and finds "Image". A kind added to the enum needs a title here too, or the
// index runs past the array.
std::string kindTitle(FileKind kind) {
    static const char* const names[] = {"Other", "Image",       "Video", "Audio",
                                        "Text",  "Application", "PDF",   "Folder"};
    return names[rawValue(kind)];
}

// Column titles come from the real ColumnRegistry, while kind titles come from the table above.
// Renaming a column in the registry therefore changes the texts expected here; renaming a kind
// elsewhere does not.
std::string summary(const QueryFilter& filter) {
    return ruleSummary(filter, columnTitle, kindTitle, SummaryContext{berlinCalendar(), "en_US"});
}

// Operands left out stay nullopt, which lets rows describe incomplete predicates, such as contains
// without a text or between with only its lower bound.
QueryFilter testFilter(ColumnID column, QOp op, std::optional<QueryValue> value = std::nullopt,
                       std::optional<QueryValue> upper = std::nullopt) {
    return QueryFilter::predicate(column, op, std::move(value), std::move(upper), false);
}

// Negative amounts lie in the past and positive ones in the future. With start set, the date moves
// to the beginning of its unit: -3 months then reads "the start of the month 3 months ago" instead
// of "3 months ago".
QueryValue relativeValue(int64_t amount, Unit unit, bool start = false) {
    return QueryValue::relativeDate(RelativeDate{amount, unit, start});
}

// An and-group without members reads "Everything" because no condition limits it, and an or-group
// without members reads "Nothing" because no branch can hold. A list with only the no-extension
// entry has a phrase of its own, "No extension" or, negated, "Has an extension"; beside other
// entries it keeps its place in the list.
TEST(RuleSummary, TextsOfEveryKindOfNode) {
    // Both filters appear as rows of their own and as leaves of the groups, so the text of a group
    // can be checked against the text of its parts.
    QueryFilter name = testFilter(ColumnID::name, QOp::contains, QueryValue::text("tmp"));
    // Sizes use decimal units: 250000000 / 1000000 gives "250 MB".
    QueryFilter big = testFilter(ColumnID::size, QOp::gt, QueryValue::integer(250000000));
    struct Row {
        QueryFilter filter;
        std::string text;
    };
    // Negation is worded inside the phrase where a wording exists, as in "does not contain" or "is
    // not Video"; otherwise the phrase is wrapped, as in "Not (File Name begins with ...)". A
    // double negation words the inner one and wraps it with the outer. A nested group gets
    // parentheses when it joins several members: orOf({name, big}) has them inside the and-group,
    // orOf({name}) does not.
    const Row rows[] = {
        {QueryFilter::andOf({}), "Everything"},
        {QueryFilter::orOf({}), "Nothing"},
        {QueryFilter::notOf(QueryFilter::andOf({})), "Not (Everything)"},
        {QueryFilter::kind({FileKind::pdf, FileKind::image}), "File type is PDF or Image"},
        {QueryFilter::kind({}), "File type is "},
        {QueryFilter::notOf(QueryFilter::kind({FileKind::video})), "File type is not Video"},
        {QueryFilter::extensions({""}), "No extension"},
        {QueryFilter::notOf(QueryFilter::extensions({""})), "Has an extension"},
        {QueryFilter::extensions({"", "jpg"}), "Extension is no extension, jpg"},
        {QueryFilter::extensions({"jpg", "", "png"}), "Extension is jpg, no extension, png"},
        {QueryFilter::notOf(QueryFilter::extensions({"jpg", "png"})), "Extension is not jpg, png"},
        {QueryFilter::extensions({}), "Extension is "},
        {QueryFilter::duplicatesOnly(), "Duplicates only"},
        {QueryFilter::notOf(QueryFilter::duplicatesOnly()), "Duplicates excluded"},
        {name, "File Name contains \u201Ctmp\u201D"},
        {QueryFilter::notOf(name), "File Name does not contain \u201Ctmp\u201D"},
        {QueryFilter::notOf(testFilter(ColumnID::name, QOp::beginsWith, QueryValue::text("tmp"))),
         "Not (File Name begins with \u201Ctmp\u201D)"},
        {QueryFilter::notOf(
             testFilter(ColumnID::numberOfPages, QOp::contains, QueryValue::text("10"))),
         "Pages does not contain \u201C10\u201D"},
        {QueryFilter::notOf(QueryFilter::notOf(QueryFilter::duplicatesOnly())),
         "Not (Duplicates excluded)"},
        {big, "Size is larger than 250 MB"},
        {QueryFilter::andOf({QueryFilter::kind({FileKind::image}), QueryFilter::orOf({name, big})}),
         "File type is Image and (File Name contains \u201Ctmp\u201D or Size is larger than 250 "
         "MB)"},
        {QueryFilter::andOf({QueryFilter::kind({FileKind::image}), QueryFilter::orOf({name})}),
         "File type is Image and File Name contains \u201Ctmp\u201D"},
        {QueryFilter::orOf({QueryFilter::andOf({}), QueryFilter::orOf({name, big}),
                            QueryFilter::notOf(QueryFilter::andOf({name, big}))}),
         "Everything or (File Name contains \u201Ctmp\u201D or Size is larger than 250 MB) or "
         "Not (File Name contains \u201Ctmp\u201D and Size is larger than 250 MB)"},
    };
    // All rows fail at this same line, so the expected text is printed to tell which row it was.
    // EXPECT_EQ lets the remaining rows run.
    for (const Row& row : rows) EXPECT_EQ(summary(row.filter), row.text) << row.text;
}

// The comparison word follows the column: gt reads "larger" for sizes, "longer" for durations and
// "greater" for page counts. An integer size is printed with a unit, 1500000000 as "1.5 GB", while
// a real one stays a bare number, as in "at least 2.5".
TEST(RuleSummary, ColumnTests) {
    struct Row {
        QueryFilter filter;
        std::string text;
    };
    // The operand's own type decides its format even where it doesn't suit the column: a boolean
    // on the name column reads "Yes", and a text on the page count is quoted. A missing operand
    // leaves its place blank, so the space at the end of "File Name contains " is part of the
    // expected text.
    const Row rows[] = {
        {testFilter(ColumnID::size, QOp::gt, QueryValue::integer(1500000000)),
         "Size is larger than 1.5 GB"},
        // 1000 and 1049 bytes both print as "1.0 KB"; the summary shows "1 KB" for both.
        {testFilter(ColumnID::size, QOp::lt, QueryValue::integer(1000)),
         "Size is smaller than 1 KB"},
        {testFilter(ColumnID::size, QOp::lt, QueryValue::integer(1049)),
         "Size is smaller than 1 KB"},
        {testFilter(ColumnID::size, QOp::lte, QueryValue::integer(1)), "Size is at most 1 byte"},
        {testFilter(ColumnID::size, QOp::gte, QueryValue::real(2.5)), "Size is at least 2.5"},
        {testFilter(ColumnID::duration, QOp::gt, QueryValue::real(60)),
         "Duration is longer than 60"},
        {testFilter(ColumnID::duration, QOp::lt, QueryValue::real(0.5)),
         "Duration is shorter than 0.5"},
        {testFilter(ColumnID::numberOfPages, QOp::lt, QueryValue::integer(5)),
         "Pages is less than 5"},
        {testFilter(ColumnID::numberOfPages, QOp::gt, QueryValue::integer(5)),
         "Pages is greater than 5"},
        {testFilter(ColumnID::numberOfPages, QOp::equals, QueryValue::integer(-5)), "Pages is -5"},
        {testFilter(ColumnID::numberOfPages, QOp::notEquals, QueryValue::text("x")),
         "Pages is not \u201Cx\u201D"},
        {testFilter(ColumnID::numberOfPages, QOp::between, QueryValue::integer(5),
                    QueryValue::integer(10)),
         "Pages is between 5 and 10"},
        {testFilter(ColumnID::numberOfPages, QOp::between, QueryValue::integer(5)),
         "Pages is between 5 and "},
        {testFilter(ColumnID::name, QOp::beginsWith, QueryValue::text("IMG")),
         "File Name begins with \u201CIMG\u201D"},
        {testFilter(ColumnID::name, QOp::endsWith, QueryValue::text(".bak")),
         "File Name ends with \u201C.bak\u201D"},
        {testFilter(ColumnID::name, QOp::regex, QueryValue::text("^a")),
         "File Name matches \u201C^a\u201D"},
        {testFilter(ColumnID::name, QOp::equals, QueryValue::boolean(true)), "File Name is Yes"},
        {testFilter(ColumnID::alphaChannel, QOp::equals, QueryValue::boolean(false)),
         "Alpha Channel is No"},
        {testFilter(ColumnID::name, QOp::isEmpty), "File Name is empty"},
        {testFilter(ColumnID::name, QOp::isNotEmpty), "File Name is not empty"},
        {testFilter(ColumnID::name, QOp::contains), "File Name contains "},
    };
    for (const Row& row : rows) EXPECT_EQ(summary(row.filter), row.text) << row.text;
}

// The short forms "is today" and "is this week" need gte, an amount of 0 and start set, with day,
// week, month or year as the unit. The hour row and the gt row each miss one of these and get the
// long wording.
TEST(RuleSummary, DateTests) {
    // Must equal the registry's title for ColumnID::date, since summary takes the title from
    // there.
    const std::string title = "Date Modified";
    struct Row {
        QueryFilter filter;
        std::string text;
    };
    // For past amounts without start, gte and gt read "in the last ..." and lt and lte read "not
    // in the last ...", with the count dropped when it is 1. Other relative dates put the
    // operator's words before the date's text, which gives "is before in 1 week". A between whose
    // two ends fall on one calendar day shrinks to "is on": 00:00 and 23:59 on 1 March do, 1 and 2
    // March don't.
    const Row rows[] = {
        {testFilter(ColumnID::date, QOp::gte, relativeValue(0, Unit::day, true)),
         title + " is today"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(0, Unit::week, true)),
         title + " is this week"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(0, Unit::month, true)),
         title + " is this month"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(0, Unit::year, true)),
         title + " is this year"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(0, Unit::hour, true)),
         title + " is on or after the start of this hour"},
        {testFilter(ColumnID::date, QOp::gt, relativeValue(0, Unit::day, true)),
         title + " is after the start of this day"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(-3, Unit::month)),
         title + " is in the last 3 months"},
        {testFilter(ColumnID::date, QOp::gt, relativeValue(-1, Unit::month)),
         title + " is in the last month"},
        {testFilter(ColumnID::date, QOp::lt, relativeValue(-3, Unit::month)),
         title + " is not in the last 3 months"},
        {testFilter(ColumnID::date, QOp::lte, relativeValue(-14, Unit::day)),
         title + " is not in the last 14 days"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(-2, Unit::hour)),
         title + " is in the last 2 hours"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(-10, Unit::year)),
         title + " is in the last 10 years"},
        {testFilter(ColumnID::date, QOp::equals, relativeValue(-3, Unit::day)),
         title + " is 3 days ago"},
        {testFilter(ColumnID::date, QOp::lt, relativeValue(-3, Unit::month, true)),
         title + " is before the start of the month 3 months ago"},
        {testFilter(ColumnID::date, QOp::lt, relativeValue(1, Unit::week)),
         title + " is before in 1 week"},
        {testFilter(ColumnID::date, QOp::gte, relativeValue(2, Unit::year, true)),
         title + " is on or after the start of the year in 2 years"},
        {testFilter(ColumnID::date, QOp::lt, relativeValue(0, Unit::day)),
         title + " is before now"},
        {testFilter(ColumnID::date, QOp::lt, QueryValue::date(localTime(2024, 3, 1))),
         title + " is before Mar 1, 2024"},
        {testFilter(ColumnID::date, QOp::lte,
                    QueryValue::date(localTime(2024, 3, 1, 23, 59, 59.999))),
         title + " is on or before Mar 1, 2024"},
        {testFilter(ColumnID::date, QOp::between, QueryValue::date(localTime(2024, 3, 1)),
                    QueryValue::date(localTime(2024, 3, 1, 23, 59))),
         title + " is on Mar 1, 2024"},
        {testFilter(ColumnID::date, QOp::between, QueryValue::date(localTime(2024, 3, 1)),
                    QueryValue::date(localTime(2024, 3, 2, 23, 59))),
         title + " is between Mar 1, 2024 and Mar 2, 2024"},
        // Days are the calendar's: 23:30 UTC on 1 March is 2 March in Berlin.
        {testFilter(ColumnID::date, QOp::gt,
                    QueryValue::date(TimePoint::fromUnixSeconds(1709335800))),
         title + " is after Mar 2, 2024"},
    };
    // The relative rows give the same text on whatever day the test runs, because they word the
    // amount and unit and no computed date.
    for (const Row& row : rows) EXPECT_EQ(summary(row.filter), row.text) << row.text;
}

// Calls the helpers directly. For an amount of -1 day they differ: lastCountText drops the count
// and gives "day", to follow "in the last", while relativeDateText keeps it and gives "1 day ago".
TEST(RuleSummary, Pieces) {
    EXPECT_EQ(noun(Unit::hour, false), "hour");
    EXPECT_EQ(noun(Unit::hour, true), "hours");
    EXPECT_EQ(noun(Unit::year, true), "years");
    EXPECT_EQ(noun(Unit::week, true), "weeks");
    EXPECT_EQ(lastCountText(RelativeDate{-1, Unit::day, false}), "day");
    EXPECT_EQ(lastCountText(RelativeDate{-14, Unit::day, false}), "14 days");
    // With an amount of 0 the unit shows only when start is set; otherwise the text is "now" for a
    // week as for a day.
    EXPECT_EQ(relativeDateText(RelativeDate{0, Unit::week, false}), "now");
    EXPECT_EQ(relativeDateText(RelativeDate{0, Unit::week, true}), "the start of this week");
    EXPECT_EQ(relativeDateText(RelativeDate{-1, Unit::day, false}), "1 day ago");
    EXPECT_EQ(relativeDateText(RelativeDate{5, Unit::hour, false}), "in 5 hours");
    // The largest amount must be printed digit for digit. Formatting it through a double would
    // round it up to 9223372036854775808.
    EXPECT_EQ(relativeDateText(RelativeDate{INT64_MAX, Unit::day, false}),
              "in 9223372036854775807 days");
    EXPECT_EQ(extensionListText({"jpg", "", "png"}), "jpg, no extension, png");
    // A missing value gives an empty text, not an error, in line with the ColumnTests rows that
    // end in a bare space.
    EXPECT_EQ(summaryValueText(std::nullopt, RuleField::ValueKind::text,
                               SummaryContext{berlinCalendar(), "en_US"}),
              "");
}

// Groups and negation add nothing themselves. In the first tree the kind, a, b and duplicatesOnly
// are the leaves, hence 4, although b lies two levels further down.
TEST(ConditionCount, CountsLeavesThroughAndOrNot) {
    QueryFilter a = testFilter(ColumnID::name, QOp::contains, QueryValue::text("a"));
    QueryFilter b = testFilter(ColumnID::size, QOp::isEmpty);
    EXPECT_EQ(conditionCount(QueryFilter::andOf({QueryFilter::kind({FileKind::image}),
                                                 QueryFilter::notOf(QueryFilter::orOf({a, b})),
                                                 QueryFilter::duplicatesOnly()})),
              4);
    EXPECT_EQ(conditionCount(QueryFilter::andOf({})), 0);
    EXPECT_EQ(conditionCount(QueryFilter::notOf(QueryFilter::orOf({}))), 0);
    // A kind filter with an empty list is still one condition, unlike an empty group, which counts
    // 0.
    EXPECT_EQ(conditionCount(QueryFilter::kind({})), 1);
    EXPECT_EQ(conditionCount(a), 1);
}

}  // namespace
}  // namespace kel
