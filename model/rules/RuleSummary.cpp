/*
 * Turns a filter tree into one line of English by recursion. ruleSummary words the leaves itself,
 * passes and/or nodes to joinedSummary, which calls ruleSummary again for each child, and passes
 * column conditions to predicateSummary, which builds its value texts with summaryValueText.
 * Column and kind titles come from the caller's functions, calendar and locale from the context,
 * so nothing is kept between calls. conditionCount walks the same tree on its own and produces no
 * text.
 */
#include "model/rules/RuleSummary.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "model/Calendar.h"
#include "model/DateCoding.h"
#include "model/NumberText.h"
#include "model/rules/FilterParts.h"
#include "model/rules/RuleText.h"

namespace kel {

namespace {

using Kind = RuleField::ValueKind;

std::string inQuotes(std::string_view text) {
    std::string out(kOpenQuote);
    out += text;
    out += kCloseQuote;
    return out;
}

// Only a list holding nothing but the empty string gets the special wording. In a mixed list the
// empty entry is spelled out by extensionListText instead.
bool isEmptyExtensionOnly(const std::vector<std::string>& list) {
    return list.size() == 1 && list.front().empty();
}

// Two kinds read "Image or Video"; an empty list gives an empty text.
std::string kindList(const std::vector<FileKind>& kinds, const KindTitleFunction& kindTitle) {
    std::string out;
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (i) out += " or ";
        out += kindTitle(kinds[i]);
    }
    return out;
}

// The magnitude of an amount, safe for every 64-bit value.
uint64_t magnitude(int64_t amount) {
    // The negation is done in unsigned arithmetic because the smallest int64_t has no positive
    // counterpart and negating it would overflow. Modulo 2^64, -3 becomes 3 and -2^63 becomes
    // 2^63.
    return amount < 0 ? uint64_t(0) - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
}

// The locale's abbreviated date without a time ("Mar 1, 2024" in en_US).
std::string abbreviatedDate(TimePoint date, const SummaryContext& context) {
    icu::Locale locale = context.locale.empty()
                             ? icu::Locale::getDefault()
                             : icu::Locale::createFromName(context.locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    // ICU returns null when it cannot create a formatter; the ISO date then stands in, so the
    // summary still shows a day.
    if (!format) return formatISODate(date);
    // The format takes ownership of the new zone. Without this call ICU would use its default
    // zone, and a time near midnight could show another day than the calendar that decides
    // same-day ranges.
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(context.calendar.timeZoneID())));
    icu::UnicodeString text;
    format->format(static_cast<UDate>(date.millisecondsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The date test comes before the kind tests, so date columns get "before" and "after". The kind
// matters only for lt and gt: a byte count is "smaller", a duration "shorter", other values
// "less".
std::string_view comparisonPhrase(QueryOperator op, bool dateColumn, Kind kind) {
    switch (op) {
        case QueryOperator::equals:
            return "is";
        case QueryOperator::notEquals:
            return "is not";
        case QueryOperator::contains:
            return "contains";
        case QueryOperator::beginsWith:
            return "begins with";
        case QueryOperator::endsWith:
            return "ends with";
        case QueryOperator::regex:
            return "matches";
        case QueryOperator::lt:
            if (dateColumn) return "is before";
            if (kind == Kind::bytes) return "is smaller than";
            if (kind == Kind::duration) return "is shorter than";
            return "is less than";
        case QueryOperator::lte:
            return dateColumn ? "is on or before" : "is at most";
        case QueryOperator::gt:
            if (dateColumn) return "is after";
            if (kind == Kind::bytes) return "is larger than";
            if (kind == Kind::duration) return "is longer than";
            return "is greater than";
        case QueryOperator::gte:
            return dateColumn ? "is on or after" : "is at least";
        case QueryOperator::between:
            return "is between";
        case QueryOperator::isEmpty:
            return "is empty";
        case QueryOperator::isNotEmpty:
            return "is not empty";
    }
    return "";
}

// Tells joinedSummary which children need parentheses. An and/or with one member adds no joining
// word of its own, and a negation is either a fixed phrase or already carries parentheses.
bool hasSeveralChildren(const QueryFilter& node) {
    return (node.nodeCase() == QueryFilter::Case::and_ ||
            node.nodeCase() == QueryFilter::Case::or_) &&
           filterparts::members(node).size() > 1;
}

}  // namespace

// The first switch returns for each node case but not_, which breaks out to the second switch,
// where the negated node decides the wording.
std::string ruleSummary(const QueryFilter& filter, const ColumnTitleFunction& columnTitle,
                        const KindTitleFunction& kindTitle, const SummaryContext& context) {
    switch (filter.nodeCase()) {
        case QueryFilter::Case::and_:
            // An and without members has no condition that could fail, an or without members none
            // that could hold; hence "Everything" here and "Nothing" below.
            if (filterparts::members(filter).empty()) return "Everything";
            return joinedSummary(filterparts::members(filter), "and", columnTitle, kindTitle,
                                 context);
        case QueryFilter::Case::or_:
            if (filterparts::members(filter).empty()) return "Nothing";
            return joinedSummary(filterparts::members(filter), "or", columnTitle, kindTitle,
                                 context);
        case QueryFilter::Case::kind:
            return "File type is " + kindList(filterparts::kinds(filter), kindTitle);
        case QueryFilter::Case::extensions:
            if (isEmptyExtensionOnly(filterparts::extensions(filter))) return "No extension";
            return "Extension is " + extensionListText(filterparts::extensions(filter));
        case QueryFilter::Case::column: {
            const ColumnPredicate& p = filterparts::predicate(filter);
            return predicateSummary(columnTitle(p.column), p, context);
        }
        case QueryFilter::Case::duplicatesOnly:
            return "Duplicates only";
        case QueryFilter::Case::not_:
            break;
    }

    // Only a negation gets this far, so there is an inner filter to read. Inner nodes with a
    // natural negative phrase return it from the switch; the others fall out of it and are wrapped
    // in "Not (…)".
    const QueryFilter& inner = filterparts::inner(filter);
    switch (inner.nodeCase()) {
        case QueryFilter::Case::kind:
            return "File type is not " + kindList(filterparts::kinds(inner), kindTitle);
        case QueryFilter::Case::extensions:
            if (isEmptyExtensionOnly(filterparts::extensions(inner))) return "Has an extension";
            return "Extension is not " + extensionListText(filterparts::extensions(inner));
        case QueryFilter::Case::column: {
            const ColumnPredicate& p = filterparts::predicate(inner);
            // Of the column operators only contains has a short negative form. A negated equals
            // leaves the switch here and becomes, for example, Not (Name is “a”).
            if (p.op != QueryOperator::contains) break;
            std::string value = p.value ? p.value->textForm() : std::string();
            return columnTitle(p.column) + " does not contain " + inQuotes(value);
        }
        case QueryFilter::Case::duplicatesOnly:
            return "Duplicates excluded";
        // Groups and nested negations end here. A doubly negated file type reads "Not (File type
        // is not Image)", since the recursive call words the inner negation.
        default:
            break;
    }
    return "Not (" + ruleSummary(inner, columnTitle, kindTitle, context) + ")";
}

// Keeps the children's order and puts the word between neighbours only, so one child stands alone
// and an empty list gives an empty text.
std::string joinedSummary(const std::vector<QueryFilter>& children, std::string_view word,
                          const ColumnTitleFunction& columnTitle,
                          const KindTitleFunction& kindTitle, const SummaryContext& context) {
    std::string out;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i) {
            out += ' ';
            out += word;
            out += ' ';
        }
        std::string text = ruleSummary(children[i], columnTitle, kindTitle, context);
        // Parentheses keep the grouping visible: a joined by "and" with an or of b and c reads "a
        // and (b or c)". They are also set when both levels use the same word.
        if (hasSeveralChildren(children[i]))
            out += "(" + text + ")";
        else
            out += text;
    }
    return out;
}

// Tries the special phrases for relative dates first and falls back to title, operator phrase and
// value. The column's value type, not the stored value, selects date wording and byte formatting.
std::string predicateSummary(std::string_view title, const ColumnPredicate& p,
                             const SummaryContext& context) {
    std::string head(title);
    ColumnValueType type = ColumnRegistry::valueType(p.column);
    Kind kind = ruleValueKind(type);
    bool dateColumn = type == ColumnValueType::date;

    // A relative date that fits neither form below goes on to the general wording, such as "is
    // before now" for lt with amount 0 and no unit start.
    if (auto r = p.value ? p.value->relativeDateValue() : std::nullopt) {
        // "At or after the start of the current unit" shortens to "is this week". Hours are left
        // out and read "is on or after the start of this hour" on a date column.
        if (r->startOfUnit && r->amount == 0 && p.op == QueryOperator::gte &&
            r->unit != RelativeDate::Unit::hour) {
            if (r->unit == RelativeDate::Unit::day) return head + " is today";
            return head + " is this " + std::string(noun(r->unit, false));
        }
        // A negative offset without a unit start is a sliding window: -3 days with gte reads "is
        // in the last 3 days", with lt "is not in the last 3 days". Strict and inclusive operators
        // share a phrase, while others such as equals fall through.
        if (!r->startOfUnit && r->amount < 0) {
            if (p.op == QueryOperator::lt || p.op == QueryOperator::lte)
                return head + " is not in the last " + lastCountText(*r);
            if (p.op == QueryOperator::gt || p.op == QueryOperator::gte)
                return head + " is in the last " + lastCountText(*r);
        }
    }

    std::string v = summaryValueText(p.value, kind, context);
    switch (p.op) {
        case QueryOperator::between: {
            std::optional<TimePoint> lo = p.value ? p.value->dateValue() : std::nullopt;
            std::optional<TimePoint> hi = p.upperValue ? p.upperValue->dateValue() : std::nullopt;
            // The value texts show no time of day, so two moments on one calendar day would
            // otherwise print the same date twice. The test needs a date at both ends.
            if (dateColumn && lo && hi && context.calendar.isSameDay(*lo, *hi))
                return head + " is on " + v;
            return head + " is between " + v + " and " +
                   summaryValueText(p.upperValue, kind, context);
        }
        case QueryOperator::isEmpty:
            return head + " is empty";
        case QueryOperator::isNotEmpty:
            return head + " is not empty";
        default:
            return head + " " + std::string(comparisonPhrase(p.op, dateColumn, kind)) + " " + v;
    }
}

// A missing value gives an empty text. The value's own case selects the branch and with it the
// accessor to dereference; the column's kind matters only for integers, where 250000000 reads "250
// MB" for bytes and stays a plain number otherwise.
std::string summaryValueText(const std::optional<QueryValue>& value, Kind kind,
                             const SummaryContext& context) {
    if (!value) return std::string();
    switch (value->kind()) {
        case QueryValue::Case::text:
            return inQuotes(*value->textValue());
        case QueryValue::Case::integer: {
            int64_t n = *value->intValue();
            return kind == Kind::bytes ? compactByteSize(n) : std::to_string(n);
        }
        case QueryValue::Case::real:
            return doubleText(*value->doubleValue());
        case QueryValue::Case::date:
            return abbreviatedDate(*value->dateValue(), context);
        case QueryValue::Case::relativeDate:
            return relativeDateText(*value->relativeDateValue());
        case QueryValue::Case::boolean:
            return *value->boolValue() ? "Yes" : "No";
    }
    return std::string();
}

std::string relativeDateText(const RelativeDate& r) {
    std::string unit(noun(r.unit, false));
    // Zero is handled first, as the count form would give "in 0 days".
    if (r.amount == 0) return r.startOfUnit ? "the start of this " + unit : "now";
    uint64_t m = magnitude(r.amount);
    std::string count = std::to_string(m) + " " + std::string(noun(r.unit, m != 1));
    std::string text = r.amount < 0 ? count + " ago" : "in " + count;
    // The direction follows the unit start: -2 weeks with a unit start reads "the start of the
    // week 2 weeks ago", +1 month "the start of the month in 1 month".
    if (r.startOfUnit) return "the start of the " + unit + " " + text;
    return text;
}

// Drops the sign, as the caller's "in the last" already states the direction. A count of one is
// left out: -1 week gives "week", -3 days "3 days".
std::string lastCountText(const RelativeDate& r) {
    uint64_t m = magnitude(r.amount);
    if (m == 1) return std::string(noun(r.unit, false));
    return std::to_string(m) + " " + std::string(noun(r.unit, true));
}

std::string extensionListText(const std::vector<std::string>& extensions) {
    std::string out;
    for (size_t i = 0; i < extensions.size(); ++i) {
        if (i) out += ", ";
        out += extensions[i].empty() ? std::string("no extension") : extensions[i];
    }
    return out;
}

// The views point at string literals, so they stay valid without an owner.
std::string_view noun(RelativeDate::Unit unit, bool plural) {
    switch (unit) {
        case RelativeDate::Unit::hour:
            return plural ? "hours" : "hour";
        case RelativeDate::Unit::day:
            return plural ? "days" : "day";
        case RelativeDate::Unit::week:
            return plural ? "weeks" : "week";
        case RelativeDate::Unit::month:
            return plural ? "months" : "month";
        case RelativeDate::Unit::year:
            return plural ? "years" : "year";
    }
    return "";
}

// Recurses through groups and negations to the leaves: an and of a and a negated or of b and c
// counts 1 + 2 = 3. An empty group counts 0, and a leaf listing several kinds or extensions counts
// 1.
int64_t conditionCount(const QueryFilter& filter) {
    switch (filter.nodeCase()) {
        case QueryFilter::Case::and_:
        case QueryFilter::Case::or_: {
            int64_t total = 0;
            for (const QueryFilter& child : filterparts::members(filter))
                total += conditionCount(child);
            return total;
        }
        case QueryFilter::Case::not_:
            return conditionCount(filterparts::inner(filter));
        default:
            return 1;
    }
}

}  // namespace kel
