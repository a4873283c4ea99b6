/*
 * Holds the tables and behaviour behind the rule builder's tree: names, titles and error messages,
 * the operators a field offers, and hashes of rules and groups. A field leads to its operators
 * through its case and, for a column, through the value type in ColumnRegistry; the first operator
 * of that list is the default for new rules and for rules whose field changes. Several tables are
 * indexed directly by an enumerator's number, so their order has to follow the enum. Hashes are
 * built from the bottom up, from value and field to rule, item and group.
 */
#include "model/rules/RuleModel.h"

#include <algorithm>

#include "model/Hasher.h"

namespace kel {

namespace {

using Op = RuleOperator;
using Kind = RuleField::ValueKind;

// Indexed by the operator's number, so an entry must sit at its enumerator's position; swapping
// two would silently swap their names. The names are the text form that ruleOperatorFromRawValue
// reads, so renaming one makes text written earlier unreadable.
constexpr std::array<std::string_view, kRuleOperatorCount> kOperatorNames{
    "contains",      "doesNotContain",  "beginsWith", "endsWith",  "isText",
    "isNotText",     "matchesPattern",  "equals",     "notEquals", "lessThan",
    "atMost",        "greaterThan",     "atLeast",    "between",   "before",
    "onOrBefore",    "after",           "onOrAfter",  "on",        "betweenDates",
    "inTheLast",     "notInTheLast",    "today",      "thisWeek",  "thisMonth",
    "thisYear",      "isTrue",          "isFalse",    "isAnyOf",   "isNoneOf",
    "hasDuplicates", "hasNoDuplicates", "isEmpty",    "isNotEmpty"};

// Operator lists per kind of field, in the order the rule builder shows them.
constexpr std::array kTextOperators{Op::contains,       Op::doesNotContain, Op::beginsWith,
                                    Op::endsWith,       Op::isText,         Op::isNotText,
                                    Op::matchesPattern, Op::isEmpty,        Op::isNotEmpty};
// The first entry is the default operator, so reordering changes more than the menu.
constexpr std::array kNumberOperators{Op::equals,   Op::notEquals, Op::greaterThan,
                                      Op::lessThan, Op::atLeast,   Op::atMost,
                                      Op::between,  Op::isEmpty,   Op::isNotEmpty};
// The same nine operators as for numbers in another order: a size rule starts with greaterThan, a
// number rule with equals.
constexpr std::array kBytesOperators{Op::greaterThan, Op::lessThan, Op::between,
                                     Op::atLeast,     Op::atMost,   Op::equals,
                                     Op::notEquals,   Op::isEmpty,  Op::isNotEmpty};
// A new date rule starts with inTheLast, the first entry, which needs an amount of at least 1 to
// convert.
constexpr std::array kDateOperators{
    Op::inTheLast, Op::notInTheLast, Op::today,   Op::thisWeek,  Op::thisMonth,
    Op::thisYear,  Op::on,           Op::before,  Op::after,     Op::onOrBefore,
    Op::onOrAfter, Op::betweenDates, Op::isEmpty, Op::isNotEmpty};
constexpr std::array kBoolOperators{Op::isTrue, Op::isFalse, Op::isEmpty, Op::isNotEmpty};
// Shared by file type and file extension, the two fields that test membership in a list.
constexpr std::array kSetOperators{Op::isAnyOf, Op::isNoneOf};
constexpr std::array kDuplicatesOperators{Op::hasDuplicates, Op::hasNoDuplicates};

// Indexed by RuleError::Kind in messageFor; an entry added or moved here needs the same change in
// that enum.
constexpr std::array<std::string_view, 9> kErrorMessages{
    "This operator needs a column.",
    "Enter a value.",
    "This isn't a valid regular expression.",
    "Enter a number above 0.",
    "Enter one or more extensions, such as jpg, png.",
    "Choose at least one file type.",
    "Enter a number of seconds.",
    "Enter a size, such as 250 MB or 1.5 GB.",
    "Enter a number."};

}  // namespace

// ---- Operators --------------------------------------------------------------

const std::array<RuleOperator, kRuleOperatorCount>& allRuleOperators() {
    // Filled once, on first use, by casting 0 up to the count. This relies on the enumerators
    // being numbered from 0 without gaps.
    static const std::array<RuleOperator, kRuleOperatorCount> all = [] {
        std::array<RuleOperator, kRuleOperatorCount> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<RuleOperator>(i);
        return a;
    }();
    return all;
}

// Does no range check, so `op` has to be a real enumerator; a number cast from outside must be
// checked first.
std::string_view rawValue(RuleOperator op) {
    return kOperatorNames[static_cast<size_t>(op)];
}

// Linear search with an exact, case-sensitive match: "isText" is found, "istext" gives nullopt.
std::optional<RuleOperator> ruleOperatorFromRawValue(std::string_view text) {
    for (size_t i = 0; i < kOperatorNames.size(); ++i)
        if (kOperatorNames[i] == text) return static_cast<RuleOperator>(i);
    return std::nullopt;
}

// The kind changes the wording of lessThan and greaterThan only, for instance "is larger than" for
// sizes. Titles are not unique, as isText, equals and isAnyOf all read "is", so an operator cannot
// be recovered from its title; rawValue serves that purpose.
std::string_view title(RuleOperator op, RuleField::ValueKind kind) {
    switch (op) {
        case Op::contains:
            return "contains";
        case Op::doesNotContain:
            return "does not contain";
        case Op::beginsWith:
            return "begins with";
        case Op::endsWith:
            return "ends with";
        case Op::isText:
            return "is";
        case Op::isNotText:
            return "is not";
        case Op::matchesPattern:
            return "matches pattern";
        case Op::equals:
            return "is";
        case Op::notEquals:
            return "is not";
        case Op::lessThan:
            if (kind == Kind::bytes) return "is smaller than";
            if (kind == Kind::duration) return "is shorter than";
            return "is less than";
        case Op::atMost:
            return "is at most";
        case Op::greaterThan:
            if (kind == Kind::bytes) return "is larger than";
            if (kind == Kind::duration) return "is longer than";
            return "is greater than";
        case Op::atLeast:
            return "is at least";
        case Op::between:
            return "is between";
        case Op::before:
            return "is before";
        case Op::onOrBefore:
            return "is on or before";
        case Op::after:
            return "is after";
        case Op::onOrAfter:
            return "is on or after";
        case Op::on:
            return "is on";
        case Op::betweenDates:
            return "is between";
        case Op::inTheLast:
            return "is in the last";
        case Op::notInTheLast:
            return "is not in the last";
        case Op::today:
            return "is today";
        case Op::thisWeek:
            return "is this week";
        case Op::thisMonth:
            return "is this month";
        case Op::thisYear:
            return "is this year";
        case Op::isTrue:
            return "is Yes";
        case Op::isFalse:
            return "is No";
        case Op::isAnyOf:
            return "is";
        case Op::isNoneOf:
            return "is not";
        case Op::hasDuplicates:
            return "only";
        case Op::hasNoDuplicates:
            return "excluded";
        case Op::isEmpty:
            return "is empty";
        case Op::isNotEmpty:
            return "is not empty";
    }
    return "";
}

// ---- Fields -----------------------------------------------------------------

RuleField::ValueKind ruleValueKind(ColumnValueType type) {
    // Integer and decimal share one kind, so both get the same wording and the same error message.
    // Bytes and duration stay apart because their titles and messages differ.
    switch (type) {
        case ColumnValueType::text:
            return Kind::text;
        case ColumnValueType::integer:
            return Kind::number;
        case ColumnValueType::decimal:
            return Kind::number;
        case ColumnValueType::date:
            return Kind::date;
        case ColumnValueType::boolean:
            return Kind::boolean;
        case ColumnValueType::bytes:
            return Kind::bytes;
        case ColumnValueType::duration:
            return Kind::duration;
    }
    return Kind::text;
}

// column_ is consulted for the column case alone; the other cases have a kind of their own.
RuleField::ValueKind RuleField::valueKind() const {
    switch (case_) {
        case Case::column:
            return ruleValueKind(ColumnRegistry::valueType(column_));
        case Case::fileType:
            return Kind::fileType;
        case Case::fileExtension:
            return Kind::fileExtension;
        case Case::duplicates:
            return Kind::duplicates;
    }
    return Kind::text;
}

// The span points into the constant tables above, which live as long as the program, so callers
// may keep it. None of the tables is empty, which makes front() valid on the result.
std::span<const RuleOperator> RuleField::operators() const {
    switch (case_) {
        case Case::fileType:
        case Case::fileExtension:
            return kSetOperators;
        case Case::duplicates:
            return kDuplicatesOperators;
        case Case::column:
            break;
    }
    switch (ColumnRegistry::valueType(column_)) {
        case ColumnValueType::text:
            return kTextOperators;
        case ColumnValueType::integer:
        case ColumnValueType::decimal:
        case ColumnValueType::duration:
            return kNumberOperators;
        case ColumnValueType::bytes:
            return kBytesOperators;
        case ColumnValueType::date:
            return kDateOperators;
        case ColumnValueType::boolean:
            return kBoolOperators;
    }
    return kTextOperators;
}

// Decides in changeField whether the current operator may stay.
bool RuleField::offers(RuleOperator op) const {
    auto list = operators();
    return std::find(list.begin(), list.end(), op) != list.end();
}

uint64_t RuleField::hash() const {
    Hasher h;
    h.feed(static_cast<uint64_t>(case_));
    // The column counts for column fields only, so a leftover column_ in another case does not
    // alter the hash.
    if (isColumn()) h.feed(static_cast<uint64_t>(column_));
    return h.value();
}

// ---- Values and rules ---------------------------------------------------------

uint64_t RuleValue::hash() const {
    // The parts are fed in a fixed order, and swapping two changes the hash. Both texts, both
    // dates and the amount count even when the rule's operator does not use them.
    Hasher h;
    h.feed(std::string_view(text));
    h.feed(std::string_view(upperText));
    h.feed(date.unixSeconds());
    h.feed(upperDate.unixSeconds());
    h.feed(amount);
    h.feed(rawValue(unit));
    // std::set iterates in order, so equal sets feed alike.
    h.feed(static_cast<uint64_t>(fileTypes.size()));
    for (FileKind k : fileTypes) h.feed(rawValue(k));
    h.feed(caseSensitive);
    return h.value();
}

uint64_t FilterRule::Origin::hash() const {
    Hasher h;
    // Combines the finished hashes of the parts, so a change in how a filter, field or value
    // hashes shows here too.
    h.feed(filter.hash());
    h.feed(field.hash());
    h.feed(static_cast<uint64_t>(op));
    h.feed(value.hash());
    return h.value();
}

// Without an operator the first one the field offers is taken: contains for a text column,
// inTheLast for a date column. A given operator is used unchecked. The rule gets a fresh id and no
// origin, so ruleFilter builds its filter from the value.
FilterRule FilterRule::make(RuleField field, std::optional<RuleOperator> op, RuleValue value) {
    RuleOperator chosen = op ? *op : field.operators().front();
    return FilterRule{Uuid::random(), field, chosen, std::move(value), std::nullopt};
}

// Keeps the operator if the new field offers it: equals survives a change from a number column to
// a size column, while contains becomes inTheLast on a date column. Value and origin stay, so
// ruleFilter ignores the origin while the field differs and can use it again if field and operator
// return to what they were.
void FilterRule::changeField(RuleField newField) {
    if (newField == field) return;
    field = newField;
    if (!field.offers(op)) op = field.operators().front();
}

uint64_t FilterRule::hash() const {
    Hasher h;
    // The id is part of the hash, so two rules with the same content but different ids normally
    // hash differently.
    h.feed(id.hash());
    h.feed(field.hash());
    h.feed(static_cast<uint64_t>(op));
    h.feed(value.hash());
    // Whether an origin exists is fed before the origin itself, which sets a rule without one
    // apart from a rule with one.
    h.feed(origin.has_value());
    if (origin) h.feed(origin->hash());
    return h.value();
}

std::string_view RuleError::messageFor(Kind kind) {
    return kErrorMessages[static_cast<size_t>(kind)];
}

// ---- Groups -------------------------------------------------------------------

RuleGroup RuleGroup::make(Match match, std::vector<RuleItem> items) {
    // Gives the group a fresh id on each call, so building the same tree twice yields groups that
    // differ by id.
    return RuleGroup{Uuid::random(), match, std::move(items)};
}

uint64_t RuleGroup::hash() const {
    Hasher h;
    h.feed(id.hash());
    h.feed(static_cast<uint64_t>(match));
    // The item count goes in before the items, which marks where this group's list ends when
    // groups are nested. The items are fed in order, so reordering them changes the hash.
    h.feed(static_cast<uint64_t>(items.size()));
    for (const RuleItem& item : items) h.feed(item.hash());
    return h.value();
}

std::string_view rawValue(RuleGroup::Match match) {
    switch (match) {
        case RuleGroup::Match::all:
            return "all";
        case RuleGroup::Match::any:
            return "any";
        case RuleGroup::Match::none:
            return "none";
    }
    return "all";
}

// Compares against rawValue instead of a second table, so reading and writing cannot drift apart.
// Unknown text gives nullopt and leaves the choice of a default to the caller.
std::optional<RuleGroup::Match> ruleGroupMatchFromRawValue(std::string_view text) {
    for (RuleGroup::Match m : kAllRuleGroupMatches)
        if (rawValue(m) == text) return m;
    return std::nullopt;
}

// std::get throws if the payload holds another alternative, so kind() has to agree with the
// payload: 0 is a rule, 1 a group, 2 a fixed item.
const Uuid& RuleItem::id() const {
    switch (kind()) {
        case Case::rule:
            return std::get<0>(payload).id;
        case Case::group:
            return std::get<1>(payload).id;
        case Case::fixed:
            break;
    }
    return std::get<2>(payload).id;
}

uint64_t RuleItem::hash() const {
    Hasher h;
    // The alternative's index goes in first, so that the kind of item counts and not just its
    // content.
    h.feed(static_cast<uint64_t>(payload.index()));
    switch (kind()) {
        case Case::rule:
            h.feed(std::get<0>(payload).hash());
            break;
        case Case::group:
            h.feed(std::get<1>(payload).hash());
            break;
        case Case::fixed:
            // A fixed item is hashed here from its id and its filter, where rules and groups bring
            // a hash() of their own.
            h.feed(std::get<2>(payload).id.hash());
            h.feed(std::get<2>(payload).filter.hash());
            break;
    }
    return h.value();
}

}  // namespace kel
