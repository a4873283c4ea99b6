/*
 * Checks the conversion between editable rules and query filters in both directions. ruleFilter
 * and queryFilter turn a rule or a group into filter nodes; rulesFromFilter, ruleItemFromFilter
 * and ruleFromPredicate lead back. The table in conversionRows feeds the forward, the round-trip
 * and the whole-group tests. A rule made from a filter carries its origin, the node it came from,
 * and returns that node until it is edited, after which the conversion table decides. A Berlin
 * calendar and the fixed present kNow keep the results apart from the machine's clock and zone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/Calendar.h"
#include "model/rules/RuleConversion.h"

namespace kel {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in kel and outside the
// unnamed namespace below. Failed comparisons then print the filter as JSON.
void PrintTo(const QueryFilter& filter, std::ostream* os) {
    *os << filter.toJson().dump();
}

namespace {

using Op = RuleOperator;
using QOp = QueryOperator;
using Unit = RelativeDate::Unit;
using Match = RuleGroup::Match;

// Berlin changes its clocks in spring and autumn, which the end-of-day test relies on. The
// optional is dereferenced unchecked, so the zone has to be known.
const Calendar& berlin() {
    static const Calendar calendar = *Calendar::gregorian("Europe/Berlin", 2);
    return calendar;
}

// 2024-03-15 10:30 in Berlin (UTC+1).
const TimePoint kNow = TimePoint::fromUnixSeconds(1710495000);

// Reads the arguments as Berlin wall time: local(2024, 3, 1) is 23:00 UTC on 29 February. The date
// has to exist, since the result is dereferenced unchecked.
TimePoint local(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
    return *berlin().date(year, month, day, hour, minute, second);
}

// The case flag comes last, so a case-sensitive test without an upper bound passes std::nullopt
// for upper.
QueryFilter test(ColumnID column, QOp op, std::optional<QueryValue> value = std::nullopt,
                 std::optional<QueryValue> upper = std::nullopt, bool caseSensitive = false) {
    return QueryFilter::predicate(column, op, std::move(value), std::move(upper), caseSensitive);
}

// Negative amounts lie in the past. With start set, the value means the beginning of the unit, so
// amount 0 with day is the start of today.
QueryValue relative(int64_t amount, Unit unit, bool start = false) {
    return QueryValue::relativeDate(RelativeDate{amount, unit, start});
}

// Starts from the default value for kNow and lets edit change the parts a row cares about. An
// empty edit is skipped, which leaves the defaults in place.
FilterRule makeRule(RuleField field, Op op, const std::function<void(RuleValue&)>& edit = {}) {
    RuleValue value(kNow);
    if (edit) edit(value);
    return FilterRule::make(field, op, value);
}

// An empty result means that the rule converted; the message table uses "" for that. Errors other
// than RuleError pass through.
std::string messageOf(const FilterRule& rule) {
    try {
        ruleFilter(rule, berlin());
    } catch (const RuleError& e) {
        return e.message();
    }
    return "";
}

// These columns differ in how they read a value: name takes text, size byte counts, numberOfPages
// keeps whole numbers as integers, while fNumber and duration make reals of them.
const RuleField kName = RuleField::column(ColumnID::name);
const RuleField kSize = RuleField::column(ColumnID::size);
const RuleField kPages = RuleField::column(ColumnID::numberOfPages);
const RuleField kFNumber = RuleField::column(ColumnID::fNumber);
const RuleField kDuration = RuleField::column(ColumnID::duration);
const RuleField kDate = RuleField::column(ColumnID::date);
const RuleField kAlpha = RuleField::column(ColumnID::alphaChannel);

// A rule with the node it has to convert to. The label is printed on failure, since several rows
// can share an operator.
struct ConversionRow {
    std::string label;
    FilterRule rule;
    QueryFilter expected;
};

// One row per operator: what each rule converts to by the table.
std::vector<ConversionRow> conversionRows() {
    // The inner lambda captures the string by value because it is run after the outer one has
    // returned; a reference would dangle.
    auto text = [](std::string s) { return [s](RuleValue& v) { v.text = s; }; };
    auto textCS = [](std::string s) {
        return [s](RuleValue& v) {
            v.text = s;
            v.caseSensitive = true;
        };
    };
    auto on = [](TimePoint d) { return [d](RuleValue& v) { v.date = d; }; };
    // The 14:20 must not reach the filter: the date operators work on whole days and use the start
    // or the end of this one.
    TimePoint day = local(2024, 3, 1, 14, 20);
    QueryValue dayStart = QueryValue::date(local(2024, 3, 1));
    // The last millisecond of 1 March, 23:59:59.999. "after" has to compare with this and not with
    // dayStart, or the rest of 1 March would count as after it.
    QueryValue dayEnd = QueryValue::date(local(2024, 3, 2).advanced(-0.001));
    // Rules hold a positive amount and filters a negative one, so the last 3 months become -3
    // months.
    auto last = [](int64_t amount, Unit unit) {
        return [=](RuleValue& v) {
            v.amount = amount;
            v.unit = unit;
        };
    };
    // Text is taken as typed, so "Tmp " keeps its space, while number text is trimmed and read for
    // its column: " 12 " gives integer 12, "2 KiB" 2048 bytes and "90" seconds the real 90.
    // doesNotContain becomes a negated contains, whereas isNotText has a direct counterpart in
    // notEquals.
    return {
        {"contains", makeRule(kName, Op::contains, textCS("Tmp ")),
         test(ColumnID::name, QOp::contains, QueryValue::text("Tmp "), std::nullopt, true)},
        {"doesNotContain", makeRule(kName, Op::doesNotContain, text("x")),
         QueryFilter::notOf(test(ColumnID::name, QOp::contains, QueryValue::text("x")))},
        {"beginsWith", makeRule(kName, Op::beginsWith, text("IMG_")),
         test(ColumnID::name, QOp::beginsWith, QueryValue::text("IMG_"))},
        {"endsWith", makeRule(kName, Op::endsWith, text(".bak")),
         test(ColumnID::name, QOp::endsWith, QueryValue::text(".bak"))},
        {"isText", makeRule(kName, Op::isText, textCS("a")),
         test(ColumnID::name, QOp::equals, QueryValue::text("a"), std::nullopt, true)},
        {"isNotText", makeRule(kName, Op::isNotText, text("a")),
         test(ColumnID::name, QOp::notEquals, QueryValue::text("a"))},
        {"matchesPattern", makeRule(kName, Op::matchesPattern, text("^IMG_\\d+$")),
         test(ColumnID::name, QOp::regex, QueryValue::text("^IMG_\\d+$"))},
        {"equals", makeRule(kPages, Op::equals, text(" 12 ")),
         test(ColumnID::numberOfPages, QOp::equals, QueryValue::integer(12))},
        {"notEquals", makeRule(kFNumber, Op::notEquals, text("2.8")),
         test(ColumnID::fNumber, QOp::notEquals, QueryValue::real(2.8))},
        {"lessThan", makeRule(kSize, Op::lessThan, text("2 KiB")),
         test(ColumnID::size, QOp::lt, QueryValue::integer(2048))},
        {"atMost", makeRule(kDuration, Op::atMost, text("90")),
         test(ColumnID::duration, QOp::lte, QueryValue::real(90))},
        {"greaterThan", makeRule(kSize, Op::greaterThan, text("250 MB")),
         test(ColumnID::size, QOp::gt, QueryValue::integer(250000000))},
        {"atLeast", makeRule(kPages, Op::atLeast, text("3")),
         test(ColumnID::numberOfPages, QOp::gte, QueryValue::integer(3))},
        {"between",
         makeRule(kPages, Op::between,
                  [](RuleValue& v) {
                      // Number bounds stay in the order they were entered, even with the larger
                      // one first.
                      v.text = "10";
                      v.upperText = "5";
                  }),
         test(ColumnID::numberOfPages, QOp::between, QueryValue::integer(10),
              QueryValue::integer(5))},
        {"before", makeRule(kDate, Op::before, on(day)), test(ColumnID::date, QOp::lt, dayStart)},
        {"onOrBefore", makeRule(kDate, Op::onOrBefore, on(day)),
         test(ColumnID::date, QOp::lte, dayEnd)},
        {"after", makeRule(kDate, Op::after, on(day)), test(ColumnID::date, QOp::gt, dayEnd)},
        {"onOrAfter", makeRule(kDate, Op::onOrAfter, on(day)),
         test(ColumnID::date, QOp::gte, dayStart)},
        {"on", makeRule(kDate, Op::on, on(day)),
         test(ColumnID::date, QOp::between, dayStart, dayEnd)},
        {"betweenDates",
         makeRule(kDate, Op::betweenDates,
                  [&](RuleValue& v) {
                      // Date bounds are put in order, unlike numbers. The later date is given
                      // first here, and the result still runs from the start of 1 March to the
                      // last millisecond of 10 March.
                      v.date = local(2024, 3, 10, 8);
                      v.upperDate = day;
                  }),
         test(ColumnID::date, QOp::between, dayStart,
              QueryValue::date(local(2024, 3, 11).advanced(-0.001)))},
        {"inTheLast", makeRule(kDate, Op::inTheLast, last(3, Unit::month)),
         test(ColumnID::date, QOp::gte, relative(-3, Unit::month))},
        {"notInTheLast", makeRule(kDate, Op::notInTheLast, last(14, Unit::day)),
         test(ColumnID::date, QOp::lt, relative(-14, Unit::day))},
        {"today", makeRule(kDate, Op::today),
         test(ColumnID::date, QOp::gte, relative(0, Unit::day, true))},
        {"thisWeek", makeRule(kDate, Op::thisWeek),
         test(ColumnID::date, QOp::gte, relative(0, Unit::week, true))},
        {"thisMonth", makeRule(kDate, Op::thisMonth),
         test(ColumnID::date, QOp::gte, relative(0, Unit::month, true))},
        {"thisYear", makeRule(kDate, Op::thisYear),
         test(ColumnID::date, QOp::gte, relative(0, Unit::year, true))},
        {"isTrue", makeRule(kAlpha, Op::isTrue),
         test(ColumnID::alphaChannel, QOp::equals, QueryValue::boolean(true))},
        {"isFalse", makeRule(kAlpha, Op::isFalse),
         test(ColumnID::alphaChannel, QOp::equals, QueryValue::boolean(false))},
        {"isAnyOf kinds",
         makeRule(RuleField::fileType(), Op::isAnyOf,
                  [](RuleValue& v) {
                      // The kinds are held in a std::set, so the filter lists them in enum order,
                      // image before pdf, however they were chosen.
                      v.fileTypes = {FileKind::pdf, FileKind::image};
                  }),
         QueryFilter::kind({FileKind::image, FileKind::pdf})},
        {"isNoneOf extensions",
         makeRule(RuleField::fileExtension(), Op::isNoneOf, text("JPG jpg .png")),
         QueryFilter::notOf(QueryFilter::extensions({"jpg", "png"}))},
        {"isNoneOf kinds",
         makeRule(RuleField::fileType(), Op::isNoneOf,
                  [](RuleValue& v) {
                      v.fileTypes = {FileKind::folder, FileKind::other};
                  }),
         QueryFilter::notOf(QueryFilter::kind({FileKind::other, FileKind::folder}))},
        {"isAnyOf extensions",
         makeRule(RuleField::fileExtension(), Op::isAnyOf, text("tar.gz;TXT,tar.gz")),
         QueryFilter::extensions({"tar.gz", "txt"})},
        {"hasDuplicates", makeRule(RuleField::duplicates(), Op::hasDuplicates),
         QueryFilter::duplicatesOnly()},
        {"hasNoDuplicates", makeRule(RuleField::duplicates(), Op::hasNoDuplicates),
         QueryFilter::notOf(QueryFilter::duplicatesOnly())},
        {"isEmpty", makeRule(kAlpha, Op::isEmpty), test(ColumnID::alphaChannel, QOp::isEmpty)},
        {"isNotEmpty", makeRule(kName, Op::isNotEmpty), test(ColumnID::name, QOp::isNotEmpty)},
    };
}

TEST(RuleFilter, EveryOperatorConvertsByTheTable) {
    std::set<Op> covered;
    for (const ConversionRow& row : conversionRows()) {
        EXPECT_EQ(ruleFilter(row.rule, berlin()), row.expected) << row.label;
        // Gathers distinct operators, so the two isAnyOf rows count once.
        covered.insert(row.rule.op);
    }
    // Fails when an operator is added without a row in the table.
    EXPECT_EQ(covered.size(), kRuleOperatorCount);
}

// The value's text is left out of the comparison because the way back may spell it differently: "
// 12 " became the integer 12, so its spaces are gone. The filters have to match exactly.
TEST(RuleFilter, RoundTripThroughTheFilterGivesTheSameRuleForEveryOperator) {
    for (const ConversionRow& row : conversionRows()) {
        QueryFilter filter = ruleFilter(row.rule, berlin());
        RuleGroup back = rulesFromFilter(filter, berlin(), kNow);
        // Stops the test here if the count is wrong, since the next line reads the first item.
        ASSERT_EQ(back.items.size(), 1u) << row.label;
        // Null when the item is a group or a fixed node instead of a rule.
        const FilterRule* rule = back.items[0].asRule();
        ASSERT_TRUE(rule) << row.label;
        EXPECT_EQ(rule->field, row.rule.field) << row.label;
        EXPECT_EQ(rule->op, row.rule.op) << row.label;
        EXPECT_EQ(rule->value.caseSensitive, row.rule.value.caseSensitive) << row.label;
        ASSERT_TRUE(rule->origin);
        EXPECT_EQ(rule->origin->filter, filter) << row.label;
        // Unedited, the rule gives back its node; without the origin the
        // table must produce the very same node.
        EXPECT_EQ(ruleFilter(*rule, berlin()), filter) << row.label;
        // Works on a copy, because dropping the origin is what forces the conversion through the
        // table.
        FilterRule plain = *rule;
        plain.origin.reset();
        EXPECT_EQ(ruleFilter(plain, berlin()), filter) << row.label;
    }
}

TEST(RuleFilter, WholeGroupRoundTrip) {
    std::vector<RuleItem> items;
    for (const ConversionRow& row : conversionRows()) items.push_back(RuleItem::rule(row.rule));
    // Adds an any group and a none group to the flat rules, so the way back has to rebuild both
    // nested shapes. The indices refer to the order of the table.
    RuleGroup nested = RuleGroup::make(Match::any, {RuleItem::rule(conversionRows()[0].rule),
                                                    RuleItem::rule(conversionRows()[1].rule)});
    items.push_back(RuleItem::group(nested));
    items.push_back(
        RuleItem::group(RuleGroup::make(Match::none, {RuleItem::rule(conversionRows()[3].rule),
                                                      RuleItem::rule(conversionRows()[4].rule)})));
    RuleGroup group = RuleGroup::make(Match::all, items);
    RuleConversion first = queryFilter(group, berlin());
    EXPECT_TRUE(first.messages.empty());
    ASSERT_TRUE(first.filter);
    RuleGroup back = rulesFromFilter(first.filter, berlin(), kNow);
    EXPECT_EQ(back.match, Match::all);
    // Nothing may be merged, flattened or dropped on the way back.
    EXPECT_EQ(back.items.size(), items.size());
    RuleConversion second = queryFilter(back, berlin());
    EXPECT_TRUE(second.messages.empty());
    EXPECT_EQ(second.filter, first.filter);
}

// When several things are wrong, the first check decides the message, and the order depends on the
// operator. contains looks at the column before the text, so a file type rule without text reports
// the column. inTheLast looks at the amount first: -2 on a file type reports the number, and the
// column is reported once the amount is fine.
TEST(RuleFilter, MessagesInCheckOrder) {
    auto text = [](std::string s) { return [s](RuleValue& v) { v.text = s; }; };
    struct Row {
        FilterRule rule;
        // Empty when the rule is expected to convert.
        std::string message;
    };
    // A single space is a value for contains, but a tab counts as no number for fNumber. between
    // also fails when just its upper bound is missing. isNoneOf on a date column reports file
    // types, because it asks for extensions just on the extension field. hasDuplicates converts
    // even on a column field.
    const Row rows[] = {
        {makeRule(RuleField::fileType(), Op::contains, text("x")), "This operator needs a column."},
        {makeRule(RuleField::fileType(), Op::contains), "This operator needs a column."},
        {makeRule(kName, Op::contains), "Enter a value."},
        {makeRule(kName, Op::isNotText), "Enter a value."},
        {makeRule(kName, Op::contains, text(" ")), ""},
        {makeRule(kName, Op::matchesPattern, text("(")), "This isn't a valid regular expression."},
        // The pattern checks come before the column check.
        {makeRule(RuleField::duplicates(), Op::matchesPattern), "Enter a value."},
        {makeRule(RuleField::duplicates(), Op::matchesPattern, text("[")),
         "This isn't a valid regular expression."},
        {makeRule(RuleField::duplicates(), Op::matchesPattern, text("a")),
         "This operator needs a column."},
        {makeRule(kDate, Op::inTheLast, [](RuleValue& v) { v.amount = 0; }),
         "Enter a number above 0."},
        {makeRule(RuleField::fileType(), Op::inTheLast, [](RuleValue& v) { v.amount = -2; }),
         "Enter a number above 0."},
        {makeRule(RuleField::fileType(), Op::inTheLast), "This operator needs a column."},
        {makeRule(RuleField::fileExtension(), Op::isAnyOf),
         "Enter one or more extensions, such as jpg, png."},
        {makeRule(RuleField::fileExtension(), Op::isNoneOf, text(", ;.")),
         "Enter one or more extensions, such as jpg, png."},
        {makeRule(RuleField::fileType(), Op::isAnyOf, [](RuleValue& v) { v.fileTypes.clear(); }),
         "Choose at least one file type."},
        {makeRule(kDate, Op::isNoneOf, [](RuleValue& v) { v.fileTypes.clear(); }),
         "Choose at least one file type."},
        {makeRule(kDuration, Op::equals), "Enter a number of seconds."},
        {makeRule(kDuration, Op::equals, text("1m")), "Enter a number of seconds."},
        {makeRule(kSize, Op::greaterThan, text("lots")), "Enter a size, such as 250 MB or 1.5 GB."},
        {makeRule(kSize, Op::between, text("1 MB")), "Enter a size, such as 250 MB or 1.5 GB."},
        {makeRule(kPages, Op::atLeast, text("three")), "Enter a number."},
        {makeRule(kFNumber, Op::lessThan, text("\t")), "Enter a number."},
        // A number operator on a text column coerces like the text column does.
        {makeRule(kName, Op::equals, text("abc")), ""},
        {makeRule(RuleField::fileType(), Op::between, text("1")), "This operator needs a column."},
        {makeRule(RuleField::fileType(), Op::on), "This operator needs a column."},
        {makeRule(RuleField::fileExtension(), Op::isTrue), "This operator needs a column."},
        {makeRule(RuleField::fileType(), Op::isEmpty), "This operator needs a column."},
        {makeRule(kName, Op::hasDuplicates), ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(messageOf(row.rule), row.message) << rawValue(row.rule.op);
}

TEST(RuleGroupFilter, FailedRulesAreLeftOutWithTheirMessages) {
    FilterRule good = makeRule(kName, Op::contains, [](RuleValue& v) { v.text = "a"; });
    FilterRule bad = makeRule(kName, Op::contains);
    FilterRule worse = makeRule(kSize, Op::greaterThan, [](RuleValue& v) { v.text = "big"; });
    // The one rule in this group fails, so the group yields no filter and drops out of its parent.
    RuleGroup inner = RuleGroup::make(Match::any, {RuleItem::rule(worse)});
    RuleGroup group = RuleGroup::make(
        Match::all, {RuleItem::rule(bad), RuleItem::group(inner), RuleItem::rule(good)});
    RuleConversion result = queryFilter(group, berlin());
    // One convertible rule is left, and its node stands alone without an and around it.
    EXPECT_EQ(result.filter, ruleFilter(good, berlin()));
    // Messages are gathered from nested groups too and are keyed by rule id, which lets an editor
    // place each next to its rule.
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(result.messages.at(bad.id), "Enter a value.");
    EXPECT_EQ(result.messages.at(worse.id), "Enter a size, such as 250 MB or 1.5 GB.");

    // With nothing left to negate, a none group gives no filter rather than a not around an empty
    // node.
    RuleConversion none =
        queryFilter(RuleGroup::make(Match::none, {RuleItem::rule(bad)}), berlin());
    EXPECT_FALSE(none.filter);
    EXPECT_EQ(none.messages.size(), 1u);
    EXPECT_FALSE(queryFilter(RuleGroup::make(Match::any, {}), berlin()).filter);
}

TEST(RuleGroupFilter, MatchModes) {
    FilterRule a = makeRule(kName, Op::contains, [](RuleValue& v) { v.text = "a"; });
    FilterRule b = makeRule(kName, Op::contains, [](RuleValue& v) { v.text = "b"; });
    QueryFilter fa = ruleFilter(a, berlin()), fb = ruleFilter(b, berlin());
    // Returns just the filter; the rules used below are valid, so the messages carry nothing of
    // interest.
    auto convert = [](Match m, std::vector<RuleItem> items) {
        return queryFilter(RuleGroup::make(m, items), berlin()).filter;
    };
    EXPECT_EQ(convert(Match::all, {RuleItem::rule(a)}), fa);
    EXPECT_EQ(convert(Match::all, {RuleItem::rule(a), RuleItem::rule(b)}),
              QueryFilter::andOf({fa, fb}));
    // With a single rule, any and all give the same bare node.
    EXPECT_EQ(convert(Match::any, {RuleItem::rule(a)}), fa);
    EXPECT_EQ(convert(Match::any, {RuleItem::rule(a), RuleItem::rule(b)}),
              QueryFilter::orOf({fa, fb}));
    EXPECT_EQ(convert(Match::none, {RuleItem::rule(a)}), QueryFilter::notOf(fa));
    // None means that neither rule may match, so the negation goes around an or; around an and it
    // would still let through items matching one of the two.
    EXPECT_EQ(convert(Match::none, {RuleItem::rule(a), RuleItem::rule(b)}),
              QueryFilter::notOf(QueryFilter::orOf({fa, fb})));
    // A nested group that yields nothing is dropped, also under any.
    RuleGroup empty = RuleGroup::make(Match::all, {});
    EXPECT_EQ(convert(Match::any, {RuleItem::group(empty), RuleItem::rule(a)}), fa);
    // Fixed items pass through unchanged.
    QueryFilter fixed = QueryFilter::orOf({});
    // The empty or stays in place because it came as a fixed item, whereas the empty group above
    // vanished.
    EXPECT_EQ(convert(Match::all, {RuleItem::fixed(Uuid::random(), fixed), RuleItem::rule(b)}),
              QueryFilter::andOf({fixed, fb}));
}

// A node may hold details that a rule cannot express. Keeping the origin means that opening and
// saving a filter without edits leaves it unchanged.
TEST(RuleFilter, UneditedOriginWinsOverTheTable) {
    struct Row {
        std::string label;
        QueryFilter node;
        Op op;
    };
    // The table would rewrite each of these nodes: 10:00 would move to the start of the day, gt
    // would become gte, 3.0 the integer 3, the kinds would be sorted without the repeated pdf, and
    // "JPG" would turn lower case.
    const Row rows[] = {
        {"date at 10:00", test(ColumnID::date, QOp::gte, QueryValue::date(local(2024, 3, 1, 10))),
         Op::onOrAfter},
        {"gt relative", test(ColumnID::date, QOp::gt, relative(-2, Unit::week)), Op::inTheLast},
        {"double on integer column",
         test(ColumnID::numberOfPages, QOp::equals, QueryValue::real(3.0)), Op::equals},
        {"kinds out of order", QueryFilter::kind({FileKind::pdf, FileKind::image, FileKind::pdf}),
         Op::isAnyOf},
        {"extensions as stored", QueryFilter::extensions({"JPG", "png"}), Op::isAnyOf},
    };
    for (const Row& row : rows) {
        RuleGroup group = rulesFromFilter(row.node, berlin(), kNow);
        ASSERT_EQ(group.items.size(), 1u) << row.label;
        FilterRule rule = *group.items[0].asRule();
        EXPECT_EQ(rule.op, row.op) << row.label;
        EXPECT_EQ(queryFilter(group, berlin()).filter, row.node) << row.label;
        // Any edit makes the table decide; undoing it brings the origin back.
        FilterRule edited = rule;
        // None of these filters depends on the case flag, yet flipping it counts as an edit and
        // brings in the table.
        edited.value.caseSensitive = !edited.value.caseSensitive;
        EXPECT_NE(ruleFilter(edited, berlin()), row.node) << row.label;
        // An edit is detected by comparing the present rule with the origin, not by a flag that
        // stays set, so restoring the old value is enough.
        edited.value.caseSensitive = !edited.value.caseSensitive;
        EXPECT_EQ(ruleFilter(edited, berlin()), row.node) << row.label;
    }
    // The double 3.0 shows as "3", which the table turns into the integer 3.
    RuleGroup group = rulesFromFilter(
        test(ColumnID::numberOfPages, QOp::equals, QueryValue::real(3.0)), berlin(), kNow);
    FilterRule rule = *group.items[0].asRule();
    EXPECT_EQ(rule.value.text, "3");
    // A changed operator also sets the origin aside, and the text "3" is then parsed afresh for
    // the column.
    rule.op = Op::notEquals;
    EXPECT_EQ(ruleFilter(rule, berlin()),
              test(ColumnID::numberOfPages, QOp::notEquals, QueryValue::integer(3)));
}

// Checks which filter shapes survive the way through rules and back, which are simplified, and
// what groups they turn into.
TEST(RulesFromFilter, GroupShapes) {
    QueryFilter a = test(ColumnID::name, QOp::contains, QueryValue::text("a"));
    QueryFilter b = test(ColumnID::name, QOp::beginsWith, QueryValue::text("b"));
    QueryFilter c = test(ColumnID::size, QOp::gt, QueryValue::integer(5));
    auto roundTrip = [](const std::optional<QueryFilter>& f) {
        return queryFilter(rulesFromFilter(f, berlin(), kNow), berlin()).filter;
    };

    // These have to come back node for node, including the empty or, an empty and inside another
    // and, and the empty kind and extension lists.
    for (const QueryFilter& f :
         {QueryFilter::andOf({a, b}), QueryFilter::orOf({a, b, c}), QueryFilter::notOf(b),
          QueryFilter::notOf(QueryFilter::orOf({a, b})), QueryFilter::orOf({}),
          QueryFilter::andOf(
              {QueryFilter::orOf({a, c}), QueryFilter::notOf(QueryFilter::andOf({a, b}))}),
          QueryFilter::andOf({QueryFilter::andOf({}), a}),
          test(ColumnID::date, QOp::gt, relative(3, Unit::day)), QueryFilter::kind({}),
          QueryFilter::extensions({})})
        EXPECT_EQ(roundTrip(f), f);
    // An and or an or with one child means the same as the child, so the wrapper is dropped.
    EXPECT_EQ(roundTrip(QueryFilter::andOf({a})), a);
    EXPECT_EQ(roundTrip(QueryFilter::orOf({a})), a);
    // An and of nothing holds for anything, which is the same as having no filter. The next line
    // gets there by negation: an or of nothing never holds, so its opposite does.
    EXPECT_EQ(roundTrip(QueryFilter::andOf({})), std::nullopt);
    EXPECT_EQ(roundTrip(QueryFilter::notOf(QueryFilter::orOf({}))), std::nullopt);
    EXPECT_EQ(roundTrip(std::nullopt), std::nullopt);

    // No filter gives an empty group in all mode, ready to take rules.
    RuleGroup none = rulesFromFilter(std::nullopt, berlin(), kNow);
    EXPECT_EQ(none.match, Match::all);
    EXPECT_TRUE(none.isEmpty());

    // The empty or matches nothing. As an empty group it would convert to no filter at all, the
    // opposite meaning, so it is kept as a fixed item.
    RuleGroup orEmpty = rulesFromFilter(QueryFilter::orOf({}), berlin(), kNow);
    EXPECT_EQ(orEmpty.match, Match::all);
    ASSERT_EQ(orEmpty.items.size(), 1u);
    EXPECT_EQ(orEmpty.items[0].asFixed()->filter, QueryFilter::orOf({}));

    RuleGroup anyGroup = rulesFromFilter(QueryFilter::orOf({a, b}), berlin(), kNow);
    EXPECT_EQ(anyGroup.match, Match::any);
    EXPECT_EQ(anyGroup.items.size(), 2u);

    // The not and the or merge into one none group instead of a group inside another.
    RuleGroup noneGroup =
        rulesFromFilter(QueryFilter::notOf(QueryFilter::orOf({a, b})), berlin(), kNow);
    EXPECT_EQ(noneGroup.match, Match::none);
    EXPECT_EQ(noneGroup.items.size(), 2u);

    // Inside a group the empty and is kept as a fixed item, although at the top it turns into no
    // filter. The negated and cannot merge the way a negated or does, so it becomes a none group
    // holding an all group.
    RuleGroup nested =
        rulesFromFilter(QueryFilter::andOf({QueryFilter::orOf({a, c}), QueryFilter::andOf({}),
                                            QueryFilter::notOf(QueryFilter::andOf({a, b}))}),
                        berlin(), kNow);
    // Has to hold before the items are read by index.
    ASSERT_EQ(nested.items.size(), 3u);
    ASSERT_TRUE(nested.items[0].asGroup());
    EXPECT_EQ(nested.items[0].asGroup()->match, Match::any);
    ASSERT_TRUE(nested.items[1].asFixed());
    ASSERT_TRUE(nested.items[2].asGroup());
    EXPECT_EQ(nested.items[2].asGroup()->match, Match::none);
    ASSERT_EQ(nested.items[2].asGroup()->items.size(), 1u);
    EXPECT_EQ(nested.items[2].asGroup()->items[0].asGroup()->match, Match::all);
}

// A not around a single test becomes a negated operator where one exists; otherwise the plain rule
// goes into a none group.
TEST(RulesFromFilter, NegationsBecomeNegatedRulesWhereTheyCan) {
    QueryFilter contains = test(ColumnID::name, QOp::contains, QueryValue::text("x"));
    RuleGroup g1 = rulesFromFilter(QueryFilter::notOf(contains), berlin(), kNow);
    EXPECT_EQ(g1.match, Match::all);
    ASSERT_EQ(g1.items.size(), 1u);
    EXPECT_EQ(g1.items[0].asRule()->op, Op::doesNotContain);
    EXPECT_EQ(g1.items[0].asRule()->value.text, "x");
    // The origin is the whole node with its not, so the unedited rule gives the negation back.
    EXPECT_EQ(g1.items[0].asRule()->origin->filter, QueryFilter::notOf(contains));

    QueryFilter begins = test(ColumnID::name, QOp::beginsWith, QueryValue::text("x"));
    RuleGroup g2 = rulesFromFilter(QueryFilter::notOf(begins), berlin(), kNow);
    // beginsWith has no negated operator, so the group's mode carries the negation.
    EXPECT_EQ(g2.match, Match::none);
    ASSERT_EQ(g2.items.size(), 1u);
    EXPECT_EQ(g2.items[0].asRule()->op, Op::beginsWith);

    RuleGroup g3 =
        rulesFromFilter(QueryFilter::notOf(QueryFilter::kind({FileKind::image})), berlin(), kNow);
    // The negation is in the operator isNoneOf, so the group stays in all mode; a none group here
    // would negate twice.
    EXPECT_EQ(g3.match, Match::all);
    EXPECT_EQ(g3.items[0].asRule()->op, Op::isNoneOf);
    EXPECT_EQ(g3.items[0].asRule()->value.fileTypes, std::set<FileKind>{FileKind::image});

    RuleGroup g4 =
        rulesFromFilter(QueryFilter::notOf(QueryFilter::duplicatesOnly()), berlin(), kNow);
    EXPECT_EQ(g4.items[0].asRule()->op, Op::hasNoDuplicates);

    // Inside a group, the same: not(contains) is one rule.
    RuleItem item = ruleItemFromFilter(QueryFilter::notOf(contains), berlin(), kNow);
    EXPECT_EQ(item.asRule()->op, Op::doesNotContain);
    RuleItem notOr = ruleItemFromFilter(QueryFilter::notOf(QueryFilter::orOf({})), berlin(), kNow);
    // Checks for a group before calling isEmpty on it, since asGroup gives null for other items.
    EXPECT_TRUE(notOr.asGroup() && notOr.asGroup()->isEmpty());
}

// Finds which column tests can be shown as a rule. The rest have to be refused rather than
// approximated, as an approximate rule would change the filter's meaning.
TEST(RuleFromPredicate, FormsOfColumnTests) {
    struct Row {
        std::string label;
        ColumnPredicate predicate;
        // Empty when the predicate has no rule form.
        std::optional<Op> op;
        // Optional look at the rule's value; empty for rows where the operator is enough.
        std::function<void(const RuleValue&)> check;
    };
    auto pred = [](ColumnID c, QOp op, std::optional<QueryValue> v = std::nullopt,
                   std::optional<QueryValue> u = std::nullopt) {
        return ColumnPredicate{c, op, std::move(v), std::move(u), false};
    };
    // A relative date needs a past amount, or the start of the current day, week, month or year;
    // the current hour has no operator. A between is a single day when it runs from midnight to
    // 23:59:59.999 of the same date, and otherwise a date range. Both bounds must be there. lte
    // with a relative date gives notInTheLast, although the way back writes lt.
    const Row rows[] = {
        {"now has no rule form", pred(ColumnID::date, QOp::gte, relative(0, Unit::day)), std::nullopt, {}},
        {"future", pred(ColumnID::date, QOp::gte, relative(2, Unit::day)), std::nullopt, {}},
        {"this hour", pred(ColumnID::date, QOp::gte, relative(0, Unit::hour, true)), std::nullopt, {}},
        {"start of a past month", pred(ColumnID::date, QOp::gte, relative(-1, Unit::month, true)), std::nullopt, {}},
        {"equals relative", pred(ColumnID::date, QOp::equals, relative(-1, Unit::day)), std::nullopt, {}},
        {"lte relative", pred(ColumnID::date, QOp::lte, relative(-7, Unit::hour)), Op::notInTheLast,
         [](const RuleValue& v) {
             // The sign is dropped: -7 hours in the filter is 7 in the rule.
             EXPECT_EQ(v.amount, 7);
             EXPECT_EQ(v.unit, Unit::hour);
         }},
        {"this year", pred(ColumnID::date, QOp::gte, relative(0, Unit::year, true)), Op::thisYear, {}},
        {"between one day", pred(ColumnID::date, QOp::between, QueryValue::date(local(2024, 3, 1)),
                                 QueryValue::date(local(2024, 3, 1, 23, 59, 59.999))),
         Op::on, {}},
        {"between two days", pred(ColumnID::date, QOp::between, QueryValue::date(local(2024, 3, 1)),
                                  QueryValue::date(local(2024, 3, 2, 23, 59, 59.999))),
         Op::betweenDates,
         [](const RuleValue& v) {
             EXPECT_EQ(v.date, local(2024, 3, 1));
             // The upper bound keeps its stored time and is not cut back to midnight.
             EXPECT_EQ(v.upperDate, local(2024, 3, 2, 23, 59, 59.999));
         }},
        {"between without upper", pred(ColumnID::date, QOp::between, QueryValue::date(local(2024, 3, 1))),
         std::nullopt, {}},
        {"date equals", pred(ColumnID::date, QOp::equals, QueryValue::date(local(2024, 3, 1))), std::nullopt, {}},
        {"date text", pred(ColumnID::date, QOp::gt, QueryValue::text("x")), std::nullopt, {}},
        {"empty", pred(ColumnID::date, QOp::isEmpty), Op::isEmpty, {}},
        {"not empty with a value", pred(ColumnID::size, QOp::isNotEmpty, QueryValue::integer(1)), Op::isNotEmpty, {}},
        {"text regex", pred(ColumnID::name, QOp::regex, QueryValue::text("a+")), Op::matchesPattern, {}},
        {"text lt", pred(ColumnID::name, QOp::lt, QueryValue::text("a")), std::nullopt, {}},
        {"text number", pred(ColumnID::name, QOp::equals, QueryValue::integer(3)), std::nullopt, {}},
        {"bool", pred(ColumnID::alphaChannel, QOp::equals, QueryValue::boolean(false)), Op::isFalse, {}},
        {"bool notEquals", pred(ColumnID::alphaChannel, QOp::notEquals, QueryValue::boolean(false)), std::nullopt, {}},
        {"bytes as size", pred(ColumnID::size, QOp::gt, QueryValue::integer(250000000)), Op::greaterThan,
         [](const RuleValue& v) { EXPECT_EQ(v.text, "250 MB"); }},
        {"bytes not exact", pred(ColumnID::size, QOp::lte, QueryValue::integer(250000001)), Op::atMost,
         [](const RuleValue& v) { EXPECT_EQ(v.text, "250000001"); }},
        {"bytes small", pred(ColumnID::size, QOp::equals, QueryValue::integer(999)), Op::equals,
         [](const RuleValue& v) { EXPECT_EQ(v.text, "999 bytes"); }},
        {"bytes between", pred(ColumnID::size, QOp::between, QueryValue::integer(1000), QueryValue::real(1.5)),
         Op::between,
         [](const RuleValue& v) {
             // A size is shortened only when that loses nothing: 1000 shows as "1 KB" and
             // 250000000 as "250 MB", but 250000001 keeps its digits, since "250 MB" would read
             // back as another number.
             EXPECT_EQ(v.text, "1 KB");
             EXPECT_EQ(v.upperText, "1.5");
         }},
        {"number between without upper", pred(ColumnID::numberOfPages, QOp::between, QueryValue::integer(1)),
         std::nullopt, {}},
        {"number regex", pred(ColumnID::numberOfPages, QOp::regex, QueryValue::text("1")), std::nullopt, {}},
        {"integer text", pred(ColumnID::numberOfPages, QOp::gte, QueryValue::integer(250000000)), Op::atLeast,
         [](const RuleValue& v) { EXPECT_EQ(v.text, "250000000"); }},
        {"duration double", pred(ColumnID::duration, QOp::lt, QueryValue::real(2.5)), Op::lessThan,
         [](const RuleValue& v) { EXPECT_EQ(v.text, "2.5"); }},
    };
    for (const Row& row : rows) {
        auto form = ruleFromPredicate(row.predicate, berlin(), kNow);
        // Both sides must agree on whether there is a rule, or reading the operator below would
        // dereference an empty optional.
        ASSERT_EQ(form.has_value(), row.op.has_value()) << row.label;
        if (!form) {
            // Without a rule form the node stays as a fixed item.
            RuleItem item = ruleItemFromFilter(QueryFilter::column(row.predicate), berlin(), kNow);
            // The fixed item holds the node as it is, so a filter without a rule form is not lost.
            EXPECT_TRUE(item.asFixed()) << row.label;
            continue;
        }
        EXPECT_EQ(form->first, *row.op) << row.label;
        if (row.check) row.check(form->second);
    }
}

// Spaces, tabs, commas and semicolons separate entries. Each entry loses one leading dot and is
// put in lower case; empty ones and repeats are dropped, and the first occurrence sets the order.
// ".JPG, png;jpg  .tiff" gives jpg and png, skips the second jpg, then adds tiff. Just one dot
// goes, so "..old" keeps the other, and the dot inside "tar.gz" stays.
TEST(ParseExtensionList, SplitsNormalisesAndDropsDuplicates) {
    struct Row {
        std::string text;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {".JPG, png;jpg  .tiff", {"jpg", "png", "tiff"}},
        {"JPG jpg .png", {"jpg", "png"}},
        {".", {}},
        {", ;", {}},
        {"", {}},
        {"..old", {".old"}},
        {"\tjpeg\t", {"jpeg"}},
        {"tar.gz", {"tar.gz"}},
    };
    for (const Row& row : rows) EXPECT_EQ(parseExtensionList(row.text), row.expected) << row.text;
}

// The end lies one millisecond before the next local midnight. Adding 24 hours to the start would
// miss it on days when the clocks change.
TEST(EndOfDay, LastMillisecondOfTheLocalDay) {
    EXPECT_EQ(endOfDay(local(2024, 3, 1, 14), berlin()), local(2024, 3, 2).advanced(-0.001));
    // A 23-hour day (clocks go forward) and a 25-hour day (clocks go back).
    TimePoint spring = endOfDay(local(2024, 3, 31, 12), berlin());
    // 23 hours are 82800 seconds, so the end comes 82799.999 seconds after midnight. The small
    // tolerance allows for rounding in the subtraction of doubles.
    EXPECT_NEAR(spring.secondsSince(local(2024, 3, 31)), 23 * 3600 - 0.001, 1e-6);
    TimePoint autumn = endOfDay(local(2024, 10, 27, 12), berlin());
    // The hour from 02:00 to 03:00 happens twice that night, which makes 90000 seconds less one
    // millisecond.
    EXPECT_NEAR(autumn.secondsSince(local(2024, 10, 27)), 25 * 3600 - 0.001, 1e-6);
    // The day is the calendar's: 23:30 UTC is already the next day in Berlin.
    TimePoint lateUtc = TimePoint::fromUnixSeconds(1709335800);  // 2024-03-01T23:30:00Z
    // The moment is 00:30 on 2 March in Berlin, so the day ends just before 3 March.
    EXPECT_EQ(endOfDay(lateUtc, berlin()), local(2024, 3, 3).advanced(-0.001));
    // In UTC the same moment is still on 1 March, and midnight follows 1800 seconds later, at
    // 1709337600.
    EXPECT_EQ(endOfDay(lateUtc, Calendar::utc()), TimePoint::fromUnixSeconds(1709337600 - 0.001));
}

// The column decides how the same kind of text is read: "3" is a real for fNumber, while "42"
// stays an integer for pages, where "4.5" is accepted as a real. Size units are read in either
// case, so "1.5 gb" gives 1500000000 bytes.
TEST(ParseRuleNumber, CoercesTrimmedTextForTheColumn) {
    EXPECT_EQ(parseRuleNumber(" 1.5 gb ", kSize, berlin()), QueryValue::integer(1500000000));
    EXPECT_EQ(parseRuleNumber("2 KiB", kSize, berlin()), QueryValue::integer(2048));
    EXPECT_EQ(parseRuleNumber("42", kPages, berlin()), QueryValue::integer(42));
    EXPECT_EQ(parseRuleNumber("4.5", kPages, berlin()), QueryValue::real(4.5));
    EXPECT_EQ(parseRuleNumber("3", kFNumber, berlin()), QueryValue::real(3));
    EXPECT_EQ(parseRuleNumber("61.5", kDuration, berlin()), QueryValue::real(61.5));
    // Empty and blank text get the same hint as unreadable text, and a decimal comma is refused
    // rather than taken for a point.
    for (const char* bad : {"", " \t", "lots", "1,5", "10 kilobytes"}) {
        try {
            parseRuleNumber(bad, kSize, berlin());
            // Reached if the text was accepted; the loop goes on so that the other inputs are
            // still tried.
            ADD_FAILURE() << bad;
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), "Enter a size, such as 250 MB or 1.5 GB.");
        }
    }
}

}  // namespace
}  // namespace kel
