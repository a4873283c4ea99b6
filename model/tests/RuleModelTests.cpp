/*
 * Checks the rule model from the smallest parts up: identifiers and raw names first, then fields,
 * values, rules and nested groups. The central path starts at a field, which yields a value kind
 * and an ordered operator list; the head of that list becomes a new rule's operator, and changing
 * the field consults the new list again. Raw names, titles and list orders are compared exactly,
 * so changing one in the model means changing it here too. Rules and groups get a fresh identity
 * from make, so tests that expect equality copy an object instead of building it twice. The cases
 * share only a fixed instant and one helper, and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>
#include <vector>

#include "model/rules/RuleModel.h"

namespace kel {
namespace {

using Op = RuleOperator;
using Kind = RuleField::ValueKind;

// A constant instead of the clock, so that two values built in separate statements hold the same
// dates and can compare equal.
const TimePoint kRuleNow = TimePoint::fromUnixSeconds(1700000000);

// Turns the field's list into a vector so that EXPECT_EQ compares length, content and order at
// once. The result of operators() is held in a local because begin and end must come from the same
// object.
std::vector<Op> operatorsOf(const RuleField& field) {
    auto list = field.operators();
    return std::vector<Op>(list.begin(), list.end());
}

TEST(Uuid, RandomIdentifiersAreVersion4AndReadBack) {
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        Uuid id = Uuid::random();
        // The high four bits of byte 6 hold the version: 0x4A, for example, shifts down to 4.
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        // The mask keeps the top two bits, which must be binary 10, so byte 8 lies between 0x80
        // and 0xBF.
        EXPECT_EQ(id.bytes()[8] & 0xC0, 0x80);
        std::string text = id.text();
        // 32 hex digits plus 4 hyphens. This is an ASSERT because a shorter string would make the
        // index below read out of range.
        ASSERT_EQ(text.size(), 36u);
        // Byte 6 opens the third group, after 8 digits, a hyphen, 4 digits and a hyphen, which
        // puts its high digit at index 14.
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(Uuid::parse(text), id);
        seen.insert(id);
    }
    // The set drops repeats, so a single collision would leave fewer than 100 entries.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, TextFormIsUpperCaseGroups) {
    auto id = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    // Stops the test on a failed parse, since the next line dereferences the result.
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Each string breaks one condition: empty, no hyphens, one digit short in the last group, a
    // non-hex letter, and a plus sign where a hyphen belongs although the length is right.
    for (const char* bad :
         {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
          "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
}

TEST(RuleOperator, RawValuesAreCaseNamesInOrder) {
    const auto& all = allRuleOperators();
    ASSERT_EQ(all.size(), 34u);
    EXPECT_EQ(rawValue(all.front()), "contains");
    EXPECT_EQ(rawValue(all[13]), "between");
    EXPECT_EQ(rawValue(all[20]), "inTheLast");
    EXPECT_EQ(rawValue(all.back()), "isNotEmpty");
    // The round trip also proves the names unique: if two operators shared one, the lookup could
    // return only one of them and the other would fail.
    for (Op op : all) EXPECT_EQ(ruleOperatorFromRawValue(rawValue(op)), op);
    EXPECT_EQ(ruleOperatorFromRawValue("doesNotContain"), Op::doesNotContain);
    // Lookup is an exact match, with no case folding, trimming or prefix matching.
    for (const char* bad : {"Contains", "contain", "", "isnotempty", " contains"})
        EXPECT_FALSE(ruleOperatorFromRawValue(bad)) << bad;
}

TEST(RuleGroupMatch, RawValuesAreExact) {
    EXPECT_EQ(rawValue(RuleGroup::Match::all), "all");
    EXPECT_EQ(rawValue(RuleGroup::Match::any), "any");
    EXPECT_EQ(rawValue(RuleGroup::Match::none), "none");
    for (auto m : kAllRuleGroupMatches) EXPECT_EQ(ruleGroupMatchFromRawValue(rawValue(m)), m);
    EXPECT_FALSE(ruleGroupMatchFromRawValue("ALL"));
    EXPECT_FALSE(ruleGroupMatchFromRawValue("All"));
}

// Size and duration have kinds of their own, apart from number, and the wording of comparison
// titles relies on that difference.
TEST(RuleField, ValueKindsFollowColumnTypes) {
    struct Row {
        RuleField field;
        Kind kind;
    };
    const Row rows[] = {
        {RuleField::column(ColumnID::name), Kind::text},
        {RuleField::column(ColumnID::numberOfPages), Kind::number},
        {RuleField::column(ColumnID::fNumber), Kind::number},
        {RuleField::column(ColumnID::date), Kind::date},
        {RuleField::column(ColumnID::alphaChannel), Kind::boolean},
        {RuleField::column(ColumnID::size), Kind::bytes},
        {RuleField::column(ColumnID::duration), Kind::duration},
        {RuleField::fileType(), Kind::fileType},
        {RuleField::fileExtension(), Kind::fileExtension},
        {RuleField::duplicates(), Kind::duplicates},
    };
    for (const Row& row : rows) EXPECT_EQ(row.field.valueKind(), row.kind);
}

// Order is part of the contract, because the first entry is what a new rule starts with.
TEST(RuleField, OperatorListsInDisplayOrder) {
    EXPECT_EQ(
        operatorsOf(RuleField::column(ColumnID::name)),
        (std::vector<Op>{Op::contains, Op::doesNotContain, Op::beginsWith, Op::endsWith, Op::isText,
                         Op::isNotText, Op::matchesPattern, Op::isEmpty, Op::isNotEmpty}));
    const std::vector<Op> numbers{Op::equals,   Op::notEquals, Op::greaterThan,
                                  Op::lessThan, Op::atLeast,   Op::atMost,
                                  Op::between,  Op::isEmpty,   Op::isNotEmpty};
    EXPECT_EQ(operatorsOf(RuleField::column(ColumnID::numberOfPages)), numbers);
    EXPECT_EQ(operatorsOf(RuleField::column(ColumnID::fNumber)), numbers);
    EXPECT_EQ(operatorsOf(RuleField::column(ColumnID::duration)), numbers);
    // The same nine operators as for numbers in another order, so a new size rule starts with
    // greaterThan where a page count starts with equals.
    EXPECT_EQ(operatorsOf(RuleField::column(ColumnID::size)),
              (std::vector<Op>{Op::greaterThan, Op::lessThan, Op::between, Op::atLeast, Op::atMost,
                               Op::equals, Op::notEquals, Op::isEmpty, Op::isNotEmpty}));
    EXPECT_EQ(
        operatorsOf(RuleField::column(ColumnID::dateCreated)),
        (std::vector<Op>{Op::inTheLast, Op::notInTheLast, Op::today, Op::thisWeek, Op::thisMonth,
                         Op::thisYear, Op::on, Op::before, Op::after, Op::onOrBefore, Op::onOrAfter,
                         Op::betweenDates, Op::isEmpty, Op::isNotEmpty}));
    EXPECT_EQ(operatorsOf(RuleField::column(ColumnID::alphaChannel)),
              (std::vector<Op>{Op::isTrue, Op::isFalse, Op::isEmpty, Op::isNotEmpty}));
    EXPECT_EQ(operatorsOf(RuleField::fileType()), (std::vector<Op>{Op::isAnyOf, Op::isNoneOf}));
    EXPECT_EQ(operatorsOf(RuleField::fileExtension()),
              (std::vector<Op>{Op::isAnyOf, Op::isNoneOf}));
    EXPECT_EQ(operatorsOf(RuleField::duplicates()),
              (std::vector<Op>{Op::hasDuplicates, Op::hasNoDuplicates}));
}

// Titles are not unique: equals and isText both read "is". Only the raw name can be mapped back to
// an operator.
TEST(RuleOperator, TitlesDependOnKindOnlyForComparisons) {
    EXPECT_EQ(title(Op::greaterThan, Kind::bytes), "is larger than");
    EXPECT_EQ(title(Op::greaterThan, Kind::duration), "is longer than");
    EXPECT_EQ(title(Op::greaterThan, Kind::number), "is greater than");
    EXPECT_EQ(title(Op::lessThan, Kind::bytes), "is smaller than");
    EXPECT_EQ(title(Op::lessThan, Kind::duration), "is shorter than");
    EXPECT_EQ(title(Op::lessThan, Kind::number), "is less than");
    EXPECT_EQ(title(Op::equals, Kind::number), "is");
    EXPECT_EQ(title(Op::isText, Kind::text), "is");
    EXPECT_EQ(title(Op::hasDuplicates, Kind::duplicates), "only");
    EXPECT_EQ(title(Op::hasNoDuplicates, Kind::duplicates), "excluded");
    EXPECT_EQ(title(Op::isTrue, Kind::boolean), "is Yes");
    EXPECT_EQ(title(Op::isFalse, Kind::boolean), "is No");
    EXPECT_EQ(title(Op::betweenDates, Kind::date), "is between");
    // Pairs the text kind even with operators that text fields do not offer, so title must return
    // something for every operator.
    for (Op op : allRuleOperators()) EXPECT_FALSE(title(op, Kind::text).empty()) << rawValue(op);
}

// The one instant passed in fills both dates, and the file types start with image rather than as
// an empty set.
TEST(RuleValue, DefaultsOfANewRule) {
    RuleValue v(kRuleNow);
    EXPECT_EQ(v.text, "");
    EXPECT_EQ(v.upperText, "");
    EXPECT_EQ(v.date, kRuleNow);
    EXPECT_EQ(v.upperDate, kRuleNow);
    EXPECT_EQ(v.amount, 1);
    EXPECT_EQ(v.unit, RelativeDate::Unit::month);
    EXPECT_EQ(v.fileTypes, std::set<FileKind>{FileKind::image});
    EXPECT_FALSE(v.caseSensitive);
}

TEST(FilterRule, NewRuleTakesTheFieldsFirstOperator) {
    struct Row {
        RuleField field;
        Op expected;
    };
    const Row rows[] = {
        {RuleField::column(ColumnID::size), Op::greaterThan},
        {RuleField::column(ColumnID::name), Op::contains},
        {RuleField::column(ColumnID::numberOfPages), Op::equals},
        {RuleField::column(ColumnID::date), Op::inTheLast},
        {RuleField::column(ColumnID::alphaChannel), Op::isTrue},
        {RuleField::fileType(), Op::isAnyOf},
        {RuleField::fileExtension(), Op::isAnyOf},
        {RuleField::duplicates(), Op::hasDuplicates},
    };
    for (const Row& row : rows) {
        // Passing nullopt leaves the choice to make, which takes the head of the field's operator
        // list.
        FilterRule rule = FilterRule::make(row.field, std::nullopt, RuleValue(kRuleNow));
        EXPECT_EQ(rule.op, row.expected);
        EXPECT_FALSE(rule.origin);
    }
    FilterRule explicitOp =
        FilterRule::make(RuleField::column(ColumnID::size), Op::between, RuleValue(kRuleNow));
    EXPECT_EQ(explicitOp.op, Op::between);
}

// An operator survives the change if the new field lists it; otherwise the new field's first one
// replaces it. So lessThan carries over from size to page count, while on, which a yes/no column
// does not list, becomes isTrue.
TEST(FilterRule, ChangeFieldKeepsAnOfferedOperator) {
    struct Row {
        RuleField from;
        Op op;
        RuleField to;
        Op expected;
    };
    const Row rows[] = {
        {RuleField::column(ColumnID::name), Op::contains, RuleField::column(ColumnID::size),
         Op::greaterThan},
        {RuleField::column(ColumnID::size), Op::lessThan,
         RuleField::column(ColumnID::numberOfPages), Op::lessThan},
        {RuleField::column(ColumnID::date), Op::on, RuleField::column(ColumnID::alphaChannel),
         Op::isTrue},
        {RuleField::column(ColumnID::date), Op::isEmpty, RuleField::column(ColumnID::name),
         Op::isEmpty},
        {RuleField::fileType(), Op::isNoneOf, RuleField::fileExtension(), Op::isNoneOf},
        {RuleField::fileType(), Op::isNoneOf, RuleField::duplicates(), Op::hasDuplicates},
    };
    for (const Row& row : rows) {
        RuleValue value(kRuleNow);
        value.text = "typed";
        FilterRule rule = FilterRule::make(row.from, row.op, value);
        rule.changeField(row.to);
        EXPECT_EQ(rule.field, row.to);
        EXPECT_EQ(rule.op, row.expected);
        // The value stays whole even when the operator is replaced, so typed text is not lost.
        EXPECT_EQ(rule.value, value);
    }
}

TEST(FilterRule, ChangeToTheSameFieldChangesNothing) {
    RuleValue value(kRuleNow);
    value.text = "10";
    // An operator the field does not offer stays when the field is unchanged.
    FilterRule rule = FilterRule::make(RuleField::column(ColumnID::size), Op::contains, value);
    FilterRule before = rule;
    // Size does not list contains, so the usual replacement would give greaterThan here; an
    // unchanged field has to bypass it.
    rule.changeField(RuleField::column(ColumnID::size));
    EXPECT_EQ(rule, before);
}

TEST(FilterRule, IdentityDecidesEquality) {
    FilterRule a =
        FilterRule::make(RuleField::column(ColumnID::name), std::nullopt, RuleValue(kRuleNow));
    FilterRule b =
        FilterRule::make(RuleField::column(ColumnID::name), std::nullopt, RuleValue(kRuleNow));
    // Same field, operator and value, yet unequal, because each call to make assigns its own
    // identity.
    EXPECT_NE(a, b);
    FilterRule copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(copy.hash(), a.hash());
    // A shared identity is not enough for equality: the copy keeps its id, but one changed value
    // field sets it apart.
    copy.value.caseSensitive = true;
    EXPECT_NE(copy, a);
    // The second a is dropped as a duplicate, which needs both equal hashes and equality; b stays,
    // giving 2.
    std::unordered_set<FilterRule> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

TEST(RuleValue, EqualValuesHashAlike) {
    RuleValue a(kRuleNow), b(kRuleNow);
    // The two sets are filled in opposite orders, which must affect neither equality nor the hash.
    a.fileTypes = {FileKind::pdf, FileKind::image};
    b.fileTypes = {FileKind::image, FileKind::pdf};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.unit = RelativeDate::Unit::day;
    // Only inequality is checked after the change, since different values may still share a hash.
    EXPECT_NE(a, b);
}

TEST(RuleField, ColumnIdentityDecidesEquality) {
    EXPECT_EQ(RuleField::column(ColumnID::size), RuleField::column(ColumnID::size));
    EXPECT_NE(RuleField::column(ColumnID::size), RuleField::column(ColumnID::name));
    EXPECT_NE(RuleField::fileType(), RuleField::fileExtension());
    EXPECT_EQ(RuleField::duplicates(), RuleField::duplicates());
    EXPECT_NE(RuleField::column(ColumnID::name), RuleField::fileType());
    EXPECT_EQ(RuleField::fileType().hash(), RuleField::fileType().hash());
}

TEST(RuleGroup, ItemsCompareInOrderAndIdsDiffer) {
    FilterRule a =
        FilterRule::make(RuleField::column(ColumnID::name), std::nullopt, RuleValue(kRuleNow));
    FilterRule b = FilterRule::make(RuleField::fileType(), std::nullopt, RuleValue(kRuleNow));
    RuleGroup g = RuleGroup::make(RuleGroup::Match::any, {RuleItem::rule(a), RuleItem::rule(b)});
    // Copying keeps the group's id, so the swapped order of items is the only difference the
    // comparison can find.
    RuleGroup reordered = g;
    std::swap(reordered.items[0], reordered.items[1]);
    EXPECT_NE(g, reordered);
    RuleGroup copy = g;
    EXPECT_EQ(copy, g);
    EXPECT_EQ(copy.hash(), g.hash());
    // Even two empty groups with the same match differ, because each receives its own id.
    EXPECT_NE(RuleGroup::make(RuleGroup::Match::all, {}),
              RuleGroup::make(RuleGroup::Match::all, {}));
    EXPECT_TRUE(RuleGroup::make(RuleGroup::Match::all, {}).isEmpty());
    EXPECT_FALSE(g.isEmpty());

    RuleGroup outer =
        RuleGroup::make(RuleGroup::Match::none, {RuleItem::group(g), RuleItem::rule(a)});
    // An item has no separate identity: its id is that of the rule or group it wraps, and kind
    // tells which one that is.
    EXPECT_EQ(outer.items[0].id(), g.id);
    EXPECT_EQ(outer.items[1].id(), a.id);
    EXPECT_EQ(outer.items[0].kind(), RuleItem::Case::group);
    EXPECT_EQ(outer.items[1].kind(), RuleItem::Case::rule);
}

}  // namespace
}  // namespace kel
