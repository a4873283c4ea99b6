/*
 * Converts an editable tree of rules into a query filter and rebuilds such a tree from a filter.
 * Going out, queryFilter calls ruleGroupFilter, which recurses through nested groups, turns rules
 * into nodes with ruleFilter and files RuleError messages by rule id. Coming back, rulesFromFilter
 * opens the top node and passes the parts to ruleItemFromFilter, which tries ruleFromFilter and
 * keeps a node that no rule can express as a fixed item. The two directions meet in
 * FilterRule::origin: the way back stores the source node there, and ruleFilter returns it while
 * field, operator and value are unchanged.
 */
#include "model/rules/RuleConversion.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "model/ByteSize.h"
#include "model/Calendar.h"
#include "model/NumberText.h"
#include "model/Text.h"
#include "model/rules/FilterParts.h"
#include "model/rules/RuleText.h"

namespace kel {

namespace {

using Op = RuleOperator;
using Error = RuleError::Kind;

// ---- Rule → filter ------------------------------------------------------------

ColumnID requireColumn(const FilterRule& rule) {
    if (auto column = rule.field.columnID()) return *column;
    throw RuleError(Error::needsColumn);
}

// Tests for emptiness without trimming, so a text of blanks passes and is searched for as typed;
// parseRuleNumber, by contrast, trims first.
void requireText(const FilterRule& rule) {
    if (rule.value.text.empty()) throw RuleError(Error::emptyValue);
}

// Rejects zero as well as negatives. lastTest negates the amount, so a value below 1 would give an
// offset that does not point into the past, and relativeDateOperator could not read it back as a
// rule.
void requireAmount(const FilterRule& rule) {
    if (rule.value.amount < 1) throw RuleError(Error::amountNotPositive);
}

// Only whether the pattern compiles matters; the filter carries the text.
bool compilesAsRegex(const std::string& pattern) {
    // ICU calls do nothing when handed a failed status, so it has to start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    // compile allocates the pattern and the caller owns it; the unique_ptr frees it once the check
    // is done.
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, where, status));
    return U_SUCCESS(status) && compiled;
}

QueryFilter columnTest(ColumnID column, QueryOperator op, std::optional<QueryValue> value,
                       std::optional<QueryValue> upper = std::nullopt, bool caseSensitive = false) {
    return QueryFilter::predicate(column, op, std::move(value), std::move(upper), caseSensitive);
}

// Shared by the text operators except matchesPattern, which has an extra check. A missing column
// is reported before an empty value, since requireColumn runs first.
QueryFilter textTest(const FilterRule& rule, QueryOperator op) {
    ColumnID column = requireColumn(rule);
    requireText(rule);
    return columnTest(column, op, QueryValue::text(rule.value.text), std::nullopt,
                      rule.value.caseSensitive);
}

// The column is demanded before the text is parsed, so a field without one reports needsColumn and
// not a number error.
QueryFilter numberTest(const FilterRule& rule, QueryOperator op, const Calendar& calendar) {
    ColumnID column = requireColumn(rule);
    return columnTest(column, op, parseRuleNumber(rule.value.text, rule.field, calendar));
}

// Takes the instant ready made: the callers have already moved the rule's date to the start or end
// of its day.
QueryFilter dateTest(const FilterRule& rule, QueryOperator op, TimePoint instant) {
    return columnTest(requireColumn(rule), op, QueryValue::date(instant));
}

// Stores an offset and a unit in the filter instead of a fixed instant. Negative amounts lie in
// the past, and relativeDateOperator relies on that sign when it reads the node back.
QueryFilter relativeTest(ColumnID column, QueryOperator op, int64_t amount, RelativeDate::Unit unit,
                         bool startOfUnit) {
    return columnTest(column, op,
                      QueryValue::relativeDate(RelativeDate{amount, unit, startOfUnit}));
}

// Turns "the last N units" into an offset of -N: 7 days becomes amount -7 with startOfUnit false.
// The caller picks gte for inside that span and lt for outside it, so the two tests complement
// each other.
QueryFilter lastTest(const FilterRule& rule, QueryOperator op) {
    requireAmount(rule);
    ColumnID column = requireColumn(rule);
    return relativeTest(column, op, -rule.value.amount, rule.value.unit, false);
}

// Amount 0 with startOfUnit true means the start of the current unit, so "this month" becomes gte
// the start of this month. relativeDateOperator recognises exactly this shape.
QueryFilter currentUnitTest(const FilterRule& rule, RelativeDate::Unit unit) {
    return relativeTest(requireColumn(rule), QueryOperator::gte, 0, unit, true);
}

// Serves isAnyOf directly and isNoneOf through notOf. An empty choice throws instead of producing
// a set test with no members. A field other than fileExtension is read through the chosen file
// types.
QueryFilter anyOfFilter(const FilterRule& rule) {
    if (rule.field.kind() == RuleField::Case::fileExtension) {
        std::vector<std::string> list = parseExtensionList(rule.value.text);
        if (list.empty()) throw RuleError(Error::noExtensions);
        return QueryFilter::extensions(std::move(list));
    }
    if (rule.value.fileTypes.empty()) throw RuleError(Error::noFileTypes);
    // std::set orders kinds by their numbers.
    return QueryFilter::kind(
        std::vector<FileKind>(rule.value.fileTypes.begin(), rule.value.fileTypes.end()));
}

// Picks the message that fits what the user was asked to type, so that a failed size reads
// differently from a failed duration.
RuleError::Kind numberErrorFor(const RuleField& field) {
    switch (field.valueKind()) {
        case RuleField::ValueKind::duration:
            return Error::notSeconds;
        case RuleField::ValueKind::bytes:
            return Error::notSize;
        default:
            return Error::notNumber;
    }
}

// ---- Filter → rule ------------------------------------------------------------

// An integer as a rule's typed text: byte counts as a size when the printed
// size reads back as exactly the same count, else the plain number.
std::string integerText(int64_t n, ColumnValueType type) {
    if (type == ColumnValueType::bytes) {
        // The printed size may be rounded. Parsing it again and comparing guards against showing a
        // text that would convert to another count: if 1234567 prints in a rounded form, the
        // comparison fails and the rule shows "1234567".
        std::string printed = compactByteSize(n);
        if (ByteSize::parse(printed) == n) return printed;
    }
    return std::to_string(n);
}

// Gives nothing for an absent value or one that is neither a double nor an integer;
// ruleFromPredicate then makes no rule and the node ends up as a fixed item.
std::optional<std::string> numberText(const std::optional<QueryValue>& value,
                                      ColumnValueType type) {
    if (!value) return std::nullopt;
    if (auto x = value->doubleValue()) return doubleText(*x);
    if (auto n = value->intValue()) return integerText(*n, type);
    return std::nullopt;
}

// Inverse of the number cases in ruleFilter. It is separate from textOperator because equals and
// notEquals map to different rule operators for numbers and for text. An operator without a
// counterpart gives nullopt.
std::optional<RuleOperator> numberOperator(QueryOperator op) {
    switch (op) {
        case QueryOperator::equals:
            return Op::equals;
        case QueryOperator::notEquals:
            return Op::notEquals;
        case QueryOperator::lt:
            return Op::lessThan;
        case QueryOperator::lte:
            return Op::atMost;
        case QueryOperator::gt:
            return Op::greaterThan;
        case QueryOperator::gte:
            return Op::atLeast;
        case QueryOperator::between:
            return Op::between;
        default:
            return std::nullopt;
    }
}

// Inverse of the text cases in ruleFilter. There is no entry for doesNotContain, which is stored
// as a not_ around contains and is recovered by negatedRule.
std::optional<RuleOperator> textOperator(QueryOperator op) {
    switch (op) {
        case QueryOperator::equals:
            return Op::isText;
        case QueryOperator::notEquals:
            return Op::isNotText;
        case QueryOperator::contains:
            return Op::contains;
        case QueryOperator::beginsWith:
            return Op::beginsWith;
        case QueryOperator::endsWith:
            return Op::endsWith;
        case QueryOperator::regex:
            return Op::matchesPattern;
        default:
            return std::nullopt;
    }
}

// Reads a relative date back into an operator and writes amount and unit into `value` as a side
// effect. Two shapes are known: the start of the current unit, and a plain offset into the past.
std::optional<RuleOperator> relativeDateOperator(const ColumnPredicate& p, const RelativeDate& r,
                                                 RuleValue& value) {
    // The shape written by currentUnitTest. For example gte with amount 0, unit week and
    // startOfUnit true gives thisWeek; hour has no such operator.
    if (p.op == QueryOperator::gte && r.startOfUnit && r.amount == 0) {
        switch (r.unit) {
            case RelativeDate::Unit::day:
                return Op::today;
            case RelativeDate::Unit::week:
                return Op::thisWeek;
            case RelativeDate::Unit::month:
                return Op::thisMonth;
            case RelativeDate::Unit::year:
                return Op::thisYear;
            case RelativeDate::Unit::hour:
                return std::nullopt;
        }
        return std::nullopt;
    }
    // Future offsets, a zero offset and offsets rounded to the start of a unit have no operator,
    // so the caller gets no rule for them.
    if (r.startOfUnit || r.amount >= 0) return std::nullopt;
    value.amount = -r.amount;  // the amount is never the most negative value
    value.unit = r.unit;
    // Strict and inclusive comparisons share one operator here. The difference survives in the
    // rule's origin while the rule is unedited; after an edit ruleFilter writes lt for
    // notInTheLast and gte for inTheLast.
    switch (p.op) {
        case QueryOperator::lt:
        case QueryOperator::lte:
            return Op::notInTheLast;
        case QueryOperator::gt:
        case QueryOperator::gte:
            return Op::inTheLast;
        default:
            return std::nullopt;
    }
}

// Reads a fixed instant back into a date operator. The instant may fall anywhere within its day:
// an unedited rule keeps it through the origin, while an edited one is widened to whole days by
// ruleFilter.
std::optional<RuleOperator> absoluteDateOperator(const ColumnPredicate& p, TimePoint d,
                                                 const Calendar& calendar, RuleValue& value) {
    // Both dates are set, so a one-sided test starts with an upper date equal to its own date;
    // between replaces it below.
    value.date = d;
    value.upperDate = d;
    switch (p.op) {
        case QueryOperator::lt:
            return Op::before;
        case QueryOperator::lte:
            return Op::onOrBefore;
        case QueryOperator::gt:
            return Op::after;
        case QueryOperator::gte:
            return Op::onOrAfter;
        case QueryOperator::between: {
            std::optional<TimePoint> u = p.upperValue ? p.upperValue->dateValue() : std::nullopt;
            if (!u) return std::nullopt;
            value.upperDate = *u;
            // Two bounds within one day in the calendar read as `on`, even when they cover only
            // part of it. A range from 09:00 to 17:00 on 5 March therefore shows as "is on" 5
            // March and becomes the whole day once edited.
            return calendar.isSameDay(d, *u) ? Op::on : Op::betweenDates;
        }
        default:
            return std::nullopt;
    }
}

// The rule made from `node`, which remembers `origin` as the node it came
// from.
FilterRule ruleWithOrigin(const QueryFilter& origin, RuleField field, RuleOperator op,
                          RuleValue value) {
    // The value is copied into the rule first and moved into the origin second; the reverse order
    // would leave the rule with a moved-from value. Both copies start equal, which is what lets
    // ruleFilter return the origin's node for an untouched rule.
    FilterRule rule{Uuid::random(), field, op, value, std::nullopt};
    rule.origin = FilterRule::Origin{origin, field, op, std::move(value)};
    return rule;
}

// The negated rule of `inner` when `not`(inner) has one: contains,
// isAnyOf and hasDuplicates turn into their opposites.
std::optional<FilterRule> negatedRule(const QueryFilter& notNode, const QueryFilter& inner,
                                      const Calendar& calendar, TimePoint now) {
    // The inner rule is only a source of field, operator and value. Its own origin is the node
    // without the negation, so the result is built anew with notNode as origin; reusing the inner
    // rule would drop the not_ on the way back.
    std::optional<FilterRule> rule = ruleFromFilter(inner, calendar, now);
    if (!rule) return std::nullopt;
    RuleOperator negated;
    switch (rule->op) {
        case Op::contains:
            negated = Op::doesNotContain;
            break;
        case Op::isAnyOf:
            negated = Op::isNoneOf;
            break;
        case Op::hasDuplicates:
            negated = Op::hasNoDuplicates;
            break;
        // Only operators whose opposite ruleFilter writes as notOf of the same test are negated. A
        // not_ around, say, an equals test stays a not_ and is shown by the callers as a group
        // that matches none.
        default:
            return std::nullopt;
    }
    return ruleWithOrigin(notNode, rule->field, negated, rule->value);
}

// Keeps the order of the children. It is the recursive step of the way back, since
// ruleItemFromFilter calls it again for nested nodes.
std::vector<RuleItem> itemsFor(const std::vector<QueryFilter>& children, const Calendar& calendar,
                               TimePoint now) {
    std::vector<RuleItem> items;
    items.reserve(children.size());
    for (const QueryFilter& child : children)
        items.push_back(ruleItemFromFilter(child, calendar, now));
    return items;
}

}  // namespace

// ---- Rule → filter ------------------------------------------------------------

RuleConversion queryFilter(const RuleGroup& group, const Calendar& calendar) {
    RuleConversion result;
    result.filter = ruleGroupFilter(group, calendar, result.messages);
    return result;
}

// Collects the filters of the items in order, then joins them as the match mode asks. Returns
// nullopt when nothing was collected, which a parent group takes as "no condition" and skips.
std::optional<QueryFilter> ruleGroupFilter(const RuleGroup& group, const Calendar& calendar,
                                           RuleMessages& messages) {
    std::vector<QueryFilter> collected;
    for (const RuleItem& item : group.items) {
        if (const FilterRule* rule = item.asRule()) {
            // The try surrounds a single rule, so one incomplete rule costs only its own
            // condition: of three rules with one failing, the other two are still joined.
            try {
                collected.push_back(ruleFilter(*rule, calendar));
            } catch (const RuleError& error) {
                messages[rule->id] = error.message();
            }
        } else if (const RuleGroup* nested = item.asGroup()) {
            // A nested group that is empty, or whose rules all failed, adds nothing; the messages
            // of its rules have still been recorded.
            if (auto filter = ruleGroupFilter(*nested, calendar, messages))
                collected.push_back(std::move(*filter));
        } else if (const FixedRuleItem* fixed = item.asFixed()) {
            collected.push_back(fixed->filter);
        }
    }
    // This must come before the switch: without it an empty group would build an and, or or not
    // with no members instead of setting no condition.
    if (collected.empty()) return std::nullopt;
    // Moves out of `collected`, so it may run once per call; the switch below makes sure of that.
    // A single filter is returned bare rather than wrapped in an or.
    auto joined = [&]() -> QueryFilter {
        if (collected.size() == 1) return std::move(collected.front());
        return QueryFilter::orOf(std::move(collected));
    };
    switch (group.match) {
        case RuleGroup::Match::all:
            if (collected.size() == 1) return std::move(collected.front());
            return QueryFilter::andOf(std::move(collected));
        case RuleGroup::Match::any:
            return joined();
        // "None" is the negation of "any": items A and B give not(or(A, B)), and A alone gives
        // not(A). rulesFromFilter undoes both forms.
        case RuleGroup::Match::none:
            return QueryFilter::notOf(joined());
    }
    return std::nullopt;
}

QueryFilter ruleFilter(const FilterRule& rule, const Calendar& calendar) {
    // Compares contents instead of tracking edits, so a change that is later undone brings the
    // stored node back too. It runs before the checks below, which means an untouched rule keeps
    // details the operators cannot express, such as lte on a relative date.
    if (rule.origin && rule.origin->field == rule.field && rule.origin->op == rule.op &&
        rule.origin->value == rule.value)
        return rule.origin->filter;

    const RuleValue& v = rule.value;
    switch (rule.op) {
        case Op::contains:
            return textTest(rule, QueryOperator::contains);
        case Op::doesNotContain:
            return QueryFilter::notOf(textTest(rule, QueryOperator::contains));
        case Op::beginsWith:
            return textTest(rule, QueryOperator::beginsWith);
        case Op::endsWith:
            return textTest(rule, QueryOperator::endsWith);
        case Op::isText:
            return textTest(rule, QueryOperator::equals);
        case Op::isNotText:
            return textTest(rule, QueryOperator::notEquals);
        // Checks run from empty text to a pattern that does not compile to a missing column, and
        // the first failure decides the message. The filter gets the text as typed, without
        // trimming.
        case Op::matchesPattern: {
            requireText(rule);
            if (!compilesAsRegex(v.text)) throw RuleError(Error::invalidPattern);
            ColumnID column = requireColumn(rule);
            return columnTest(column, QueryOperator::regex, QueryValue::text(v.text), std::nullopt,
                              v.caseSensitive);
        }
        case Op::equals:
            return numberTest(rule, QueryOperator::equals, calendar);
        case Op::notEquals:
            return numberTest(rule, QueryOperator::notEquals, calendar);
        case Op::lessThan:
            return numberTest(rule, QueryOperator::lt, calendar);
        case Op::atMost:
            return numberTest(rule, QueryOperator::lte, calendar);
        case Op::greaterThan:
            return numberTest(rule, QueryOperator::gt, calendar);
        case Op::atLeast:
            return numberTest(rule, QueryOperator::gte, calendar);
        // Both bounds go through the same parser and give the same kind of error, so the message
        // does not tell which of the two failed.
        case Op::between: {
            ColumnID column = requireColumn(rule);
            QueryValue lower = parseRuleNumber(v.text, rule.field, calendar);
            QueryValue upper = parseRuleNumber(v.upperText, rule.field, calendar);
            return columnTest(column, QueryOperator::between, std::move(lower), std::move(upper));
        }
        // Day tests compare against the edge of the day that keeps the chosen day on the right
        // side. For 5 March, before is lt 00:00 and onOrAfter is gte 00:00, while onOrBefore is
        // lte and after is gt the last millisecond. Using the raw date would make the result
        // depend on its time of day.
        case Op::before:
            return dateTest(rule, QueryOperator::lt, calendar.startOfDay(v.date));
        case Op::onOrBefore:
            return dateTest(rule, QueryOperator::lte, endOfDay(v.date, calendar));
        case Op::after:
            return dateTest(rule, QueryOperator::gt, endOfDay(v.date, calendar));
        case Op::onOrAfter:
            return dateTest(rule, QueryOperator::gte, calendar.startOfDay(v.date));
        // A whole day is stored as a between from its start to its last millisecond, which
        // absoluteDateOperator reads back as `on` because both bounds share a day.
        case Op::on: {
            ColumnID column = requireColumn(rule);
            return columnTest(column, QueryOperator::between,
                              QueryValue::date(calendar.startOfDay(v.date)),
                              QueryValue::date(endOfDay(v.date, calendar)));
        }
        case Op::betweenDates: {
            ColumnID column = requireColumn(rule);
            // The dates may have been picked in either order, so they are sorted before the
            // earlier one goes to the start of its day and the later one to the end. 9 March and 5
            // March give 5 March 00:00 to 9 March 23:59:59.999.
            TimePoint lo =
                std::min(v.date, v.upperDate, [](TimePoint a, TimePoint b) { return a < b; });
            TimePoint hi =
                std::max(v.date, v.upperDate, [](TimePoint a, TimePoint b) { return a < b; });
            return columnTest(column, QueryOperator::between,
                              QueryValue::date(calendar.startOfDay(lo)),
                              QueryValue::date(endOfDay(hi, calendar)));
        }
        case Op::inTheLast:
            return lastTest(rule, QueryOperator::gte);
        case Op::notInTheLast:
            return lastTest(rule, QueryOperator::lt);
        case Op::today:
            return currentUnitTest(rule, RelativeDate::Unit::day);
        case Op::thisWeek:
            return currentUnitTest(rule, RelativeDate::Unit::week);
        case Op::thisMonth:
            return currentUnitTest(rule, RelativeDate::Unit::month);
        case Op::thisYear:
            return currentUnitTest(rule, RelativeDate::Unit::year);
        case Op::isTrue:
            return columnTest(requireColumn(rule), QueryOperator::equals,
                              QueryValue::boolean(true));
        case Op::isFalse:
            return columnTest(requireColumn(rule), QueryOperator::equals,
                              QueryValue::boolean(false));
        case Op::isAnyOf:
            return anyOfFilter(rule);
        case Op::isNoneOf:
            return QueryFilter::notOf(anyOfFilter(rule));
        case Op::hasDuplicates:
            return QueryFilter::duplicatesOnly();
        case Op::hasNoDuplicates:
            return QueryFilter::notOf(QueryFilter::duplicatesOnly());
        case Op::isEmpty:
            return columnTest(requireColumn(rule), QueryOperator::isEmpty, std::nullopt);
        case Op::isNotEmpty:
            return columnTest(requireColumn(rule), QueryOperator::isNotEmpty, std::nullopt);
    }
    // Reached only when `op` holds a number that is no enumerator, as the cases above all return
    // or throw.
    throw RuleError(Error::needsColumn);
}

// Trims, then leaves the reading of the number to coerceQueryValue, which knows the column. Its
// CoercionError is turned into a RuleError, the one type ruleGroupFilter catches; otherwise a
// mistyped number would abort the conversion of the whole group.
QueryValue parseRuleNumber(std::string_view text, const RuleField& field,
                           const Calendar& calendar) {
    std::string_view trimmed = trimmedSpacesAndTabs(text);
    RuleError::Kind failure = numberErrorFor(field);
    if (trimmed.empty()) throw RuleError(failure);
    std::optional<ColumnID> column = field.columnID();
    // Callers check for a column first; a field without one has no number.
    if (!column) throw RuleError(failure);
    try {
        return coerceQueryValue(JSONScalar::string(std::string(trimmed)), *column, false, calendar);
    } catch (const CoercionError&) {
        throw RuleError(failure);
    }
}

std::vector<std::string> parseExtensionList(std::string_view text) {
    std::vector<std::string> list;
    size_t start = 0;
    // `start` moves one past each separator. At the end of the text `end` becomes text.size(), so
    // `start` ends up beyond it and the loop stops. For "jpg, .PNG; tiff" the pieces are "jpg",
    // "", ".png", "" and "tiff"; the empty ones come from a blank after a comma or semicolon.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",; ", start);
        if (end == std::string_view::npos) end = text.size();
        // A tab is trimmed at the ends of a piece but does not separate pieces, so two names with
        // just a tab between them stay one entry.
        std::string piece = asciiLowercased(trimmedSpacesAndTabs(text.substr(start, end - start)));
        // Lower case and dot removal come before the duplicate search, so that "JPG" and ".jpg"
        // count as one. The emptiness test guards front(), and the second one drops a piece that
        // was just a dot.
        if (!piece.empty() && piece.front() == '.') piece.erase(0, 1);
        if (!piece.empty() && std::find(list.begin(), list.end(), piece) == list.end())
            list.push_back(std::move(piece));
        start = end + 1;
    }
    return list;
}

TimePoint endOfDay(TimePoint instant, const Calendar& calendar) {
    TimePoint start = calendar.startOfDay(instant);
    // Goes through the calendar for the next day instead of adding 86400 seconds, since a clock
    // change can make a day shorter or longer than that. Stepping back 0.001 s from the next day's
    // start gives an inclusive upper bound.
    if (auto next = calendar.adding(CalendarUnit::day, 1, start)) return next->advanced(-0.001);
    return instant.advanced(-0.001);
}

// ---- Filter → rule ------------------------------------------------------------

RuleGroup rulesFromFilter(const std::optional<QueryFilter>& filter, const Calendar& calendar,
                          TimePoint now) {
    using Match = RuleGroup::Match;
    if (!filter) return RuleGroup::make(Match::all, {});
    const QueryFilter& node = *filter;
    // The top node becomes the root group itself where it can, so an and of three tests shows as
    // three rules and not as one nested group.
    switch (node.nodeCase()) {
        case QueryFilter::Case::and_:
            return RuleGroup::make(Match::all, itemsFor(filterparts::members(node), calendar, now));
        case QueryFilter::Case::or_:
            // An empty or_ is kept as a fixed item. As an empty group it would convert back to no
            // filter at all and the node would be lost.
            if (filterparts::members(node).empty())
                return RuleGroup::make(Match::all, {RuleItem::fixed(Uuid::random(), node)});
            return RuleGroup::make(Match::any, itemsFor(filterparts::members(node), calendar, now));
        case QueryFilter::Case::not_: {
            const QueryFilter& inner = filterparts::inner(node);
            // not(or(A, B)) is what ruleGroupFilter writes for a "none" group, so the or_ is
            // opened and its members become the items.
            if (inner.nodeCase() == QueryFilter::Case::or_)
                return RuleGroup::make(Match::none,
                                       itemsFor(filterparts::members(inner), calendar, now));
            if (auto rule = negatedRule(node, inner, calendar, now))
                return RuleGroup::make(Match::all, {RuleItem::rule(std::move(*rule))});
            return RuleGroup::make(Match::none, {ruleItemFromFilter(inner, calendar, now)});
        }
        default:
            // A lone test is put in an "all" group of one, which ruleGroupFilter turns back into
            // the bare node without an and around it.
            return RuleGroup::make(Match::all, {ruleItemFromFilter(node, calendar, now)});
    }
}

// The counterpart of rulesFromFilter for nodes below the root. It yields an item for whatever node
// it gets: a rule, a group or, failing both, a fixed item holding the node unchanged.
RuleItem ruleItemFromFilter(const QueryFilter& node, const Calendar& calendar, TimePoint now) {
    using Match = RuleGroup::Match;
    switch (node.nodeCase()) {
        case QueryFilter::Case::and_:
        case QueryFilter::Case::or_:
            // Kept fixed because ruleGroupFilter skips empty groups, which would drop this node
            // from its parent.
            if (filterparts::members(node).empty()) return RuleItem::fixed(Uuid::random(), node);
            return RuleItem::group(RuleGroup::make(
                node.nodeCase() == QueryFilter::Case::and_ ? Match::all : Match::any,
                itemsFor(filterparts::members(node), calendar, now)));
        case QueryFilter::Case::not_: {
            const QueryFilter& inner = filterparts::inner(node);
            // Tried before the group forms so that not(contains) shows as one "does not contain"
            // rule. An inner or_ is unaffected by this order, because ruleFromFilter makes no rule
            // of it.
            if (auto rule = negatedRule(node, inner, calendar, now))
                return RuleItem::rule(std::move(*rule));
            if (inner.nodeCase() == QueryFilter::Case::or_)
                return RuleItem::group(RuleGroup::make(
                    Match::none, itemsFor(filterparts::members(inner), calendar, now)));
            return RuleItem::group(
                RuleGroup::make(Match::none, {ruleItemFromFilter(inner, calendar, now)}));
        }
        default:
            if (auto rule = ruleFromFilter(node, calendar, now))
                return RuleItem::rule(std::move(*rule));
            return RuleItem::fixed(Uuid::random(), node);
    }
}

// Makes one rule of a node that is a single test, and nullopt of and_, or_ and not_. The node goes
// along as the rule's origin.
std::optional<FilterRule> ruleFromFilter(const QueryFilter& node, const Calendar& calendar,
                                         TimePoint now) {
    RuleValue value(now);
    switch (node.nodeCase()) {
        case QueryFilter::Case::kind: {
            // An isAnyOf rule with no types would be refused by anyOfFilter once edited, so an
            // empty list makes no rule; the same holds for extensions below.
            if (filterparts::kinds(node).empty()) return std::nullopt;
            // The set sorts the kinds and drops repeats. The stored order survives in the origin
            // until the rule is edited.
            value.fileTypes = std::set<FileKind>(filterparts::kinds(node).begin(),
                                                 filterparts::kinds(node).end());
            return ruleWithOrigin(node, RuleField::fileType(), Op::isAnyOf, std::move(value));
        }
        case QueryFilter::Case::extensions: {
            const std::vector<std::string>& list = filterparts::extensions(node);
            if (list.empty()) return std::nullopt;
            std::string joined;
            // Joined with ", " so that parseExtensionList can split it again: the list jpg, png
            // becomes the text "jpg, png".
            for (size_t i = 0; i < list.size(); ++i) joined += (i ? ", " : "") + list[i];
            value.text = std::move(joined);
            return ruleWithOrigin(node, RuleField::fileExtension(), Op::isAnyOf, std::move(value));
        }
        case QueryFilter::Case::duplicatesOnly:
            return ruleWithOrigin(node, RuleField::duplicates(), Op::hasDuplicates,
                                  std::move(value));
        case QueryFilter::Case::column: {
            const ColumnPredicate& p = filterparts::predicate(node);
            // The predicate may have no rule form, for instance when its value does not fit the
            // column's type; the node is then left to the caller.
            auto form = ruleFromPredicate(p, calendar, now);
            if (!form) return std::nullopt;
            return ruleWithOrigin(node, RuleField::column(p.column), form->first,
                                  std::move(form->second));
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::pair<RuleOperator, RuleValue>> ruleFromPredicate(const ColumnPredicate& p,
                                                                    const Calendar& calendar,
                                                                    TimePoint now) {
    RuleValue value(now);
    value.caseSensitive = p.caseSensitive;
    // Moves `value` out, so a path may call it once. The operator argument is evaluated before the
    // body runs, so what relativeDateOperator and absoluteDateOperator write into `value` is
    // already there when it is moved.
    auto result =
        [&](std::optional<RuleOperator> op) -> std::optional<std::pair<RuleOperator, RuleValue>> {
        if (!op) return std::nullopt;
        return std::make_pair(*op, std::move(value));
    };
    // The emptiness tests come before the switch on type because they carry no value, and the
    // branches below give up without one.
    if (p.op == QueryOperator::isNotEmpty) return result(Op::isNotEmpty);
    if (p.op == QueryOperator::isEmpty) return result(Op::isEmpty);

    ColumnValueType type = ColumnRegistry::valueType(p.column);
    switch (type) {
        case ColumnValueType::text: {
            const std::string* s = p.value ? p.value->textValue() : nullptr;
            if (!s) return std::nullopt;
            value.text = *s;
            return result(textOperator(p.op));
        }
        case ColumnValueType::date: {
            if (!p.value) return std::nullopt;
            if (auto r = p.value->relativeDateValue())
                return result(relativeDateOperator(p, *r, value));
            if (auto d = p.value->dateValue())
                return result(absoluteDateOperator(p, *d, calendar, value));
            return std::nullopt;
        }
        case ColumnValueType::boolean: {
            std::optional<bool> b = p.value ? p.value->boolValue() : std::nullopt;
            // Only equals has a Yes/No form; a notEquals on a boolean makes no rule and is not
            // rewritten as the opposite value.
            if (p.op != QueryOperator::equals || !b) return std::nullopt;
            return result(*b ? Op::isTrue : Op::isFalse);
        }
        case ColumnValueType::integer:
        case ColumnValueType::decimal:
        case ColumnValueType::duration:
        case ColumnValueType::bytes: {
            std::optional<std::string> text = numberText(p.value, type);
            if (!text) return std::nullopt;
            value.text = std::move(*text);
            // The upper bound is required for between alone. With one bound missing there is no
            // rule, as the text field would be left blank and parseRuleNumber rejects that.
            if (p.op == QueryOperator::between) {
                std::optional<std::string> upper = numberText(p.upperValue, type);
                if (!upper) return std::nullopt;
                value.upperText = std::move(*upper);
            }
            return result(numberOperator(p.op));
        }
    }
    return std::nullopt;
}

}  // namespace kel
