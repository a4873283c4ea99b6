/*
 * Walks a parsed predicate tree and rebuilds it as a QueryFilter, giving up on the whole as soon
 * as one part has no counterpart. convertPredicate trims and pre-checks the text, has it parsed
 * and hands the root to convertNode, which recurses through the and, or and not nodes and sends
 * each leaf to convertComparison. There the key on the left picks the route: duplicates, file
 * kind, text, number or date, each with its own rules for constant and operator. No state is
 * shared; failure travels up as an empty optional.
 */
#include "app/onboarding/PredicateConversion.h"

#include <algorithm>
#include <cmath>

#include "app/list/ColumnLayout.h"

namespace kel::LegacyMigration {
namespace {

template <size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A constant read as a number: its integer and double values, as a number
// object gives them. Texts, dates and null are not numbers.
struct ConstantNumber {
    double real = 0;
    std::optional<int64_t> integer;  // none when the double lies outside 64 bits
    bool whole = false;              // no fractional part
};

std::optional<ConstantNumber> numberIn(const PredicateExpression::Constant& constant) {
    if (const int64_t* n = std::get_if<int64_t>(&constant))
        return ConstantNumber{double(*n), *n, true};
    if (const bool* b = std::get_if<bool>(&constant))
        return ConstantNumber{*b ? 1.0 : 0.0, *b, true};
    if (const double* d = std::get_if<double>(&constant)) {
        // 2.5 gives real 2.5, integer 2 and not whole. 1e300 and infinity are whole but get no
        // integer, so callers must test `integer` before using it, whatever `whole` says.
        ConstantNumber number{*d, std::nullopt, std::trunc(*d) == *d};
        // Truncated toward zero; only when it fits, as the cast would
        // otherwise be undefined.
        if (std::isfinite(*d) && *d > -9223372036854775808.0 && *d < 9223372036854775808.0)
            number.integer = static_cast<int64_t>(*d);
        return number;
    }
    return std::nullopt;
}

// Operators for text keys. Order comparisons, LIKE, MATCHES, IN and BETWEEN fall to the default,
// which makes the whole filter unconvertible.
std::optional<QueryOperator> textOperator(PredicateOperator op) {
    switch (op) {
        case PredicateOperator::equal:
            return QueryOperator::equals;
        case PredicateOperator::notEqual:
            return QueryOperator::notEquals;
        case PredicateOperator::beginsWith:
            return QueryOperator::beginsWith;
        case PredicateOperator::endsWith:
            return QueryOperator::endsWith;
        case PredicateOperator::contains:
            return QueryOperator::contains;
        default:
            return std::nullopt;
    }
}

std::optional<QueryOperator> orderOperator(PredicateOperator op) {
    switch (op) {
        case PredicateOperator::lessThan:
            return QueryOperator::lt;
        case PredicateOperator::lessThanOrEqual:
            return QueryOperator::lte;
        case PredicateOperator::greaterThan:
            return QueryOperator::gt;
        case PredicateOperator::greaterThanOrEqual:
            return QueryOperator::gte;
        case PredicateOperator::equal:
            return QueryOperator::equals;
        case PredicateOperator::notEqual:
            return QueryOperator::notEquals;
        default:
            return std::nullopt;
    }
}

}  // namespace

// One pass over the bytes, with the open quote character kept in `quote` and 0 meaning outside
// quotes. The percent test comes first and looks inside quotes too.
bool precheckFormat(std::string_view text) {
    if (text.find('%') != std::string_view::npos) return false;
    int64_t depth = 0;
    char quote = 0;
    bool escaped = false;
    for (char c : text) {
        // The escape is handled before quotes and parentheses, so in "a\"b" the middle quote does
        // not close the text.
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Going below zero refuses ")(" at once, which a count looked at only at the end would
            // accept as balanced.
            if (--depth < 0) return false;
        }
    }
    return depth == 0 && !quote;
}

std::optional<QueryFilter> convertPredicate(std::string_view text) noexcept {
    try {
        const std::string trimmed = trimmedWhiteSpaceAndNewlines(text);
        if (trimmed.empty() || trimmed == "TRUEPREDICATE" || !precheckFormat(trimmed))
            return std::nullopt;
        auto node = parsePredicate(trimmed);
        if (!node) return std::nullopt;
        return convertNode(*node);
    } catch (...) {
        return std::nullopt;
    }
}

// The recursion is as deep as the tree; for trees from parsePredicate the parser's nesting limit
// keeps it bounded.
std::optional<QueryFilter> convertNode(const PredicateNode& node) {
    switch (node.kind) {
        case PredicateNode::Kind::compound: {
            std::vector<QueryFilter> members;
            for (const PredicateNode& sub : node.subpredicates) {
                auto filter = convertNode(sub);
                // Leaving out just this member would change which files match: "a AND b" without b
                // is wider, "a OR b" without b is narrower.
                if (!filter) return std::nullopt;
                members.push_back(std::move(*filter));
            }
            switch (node.compound) {
                case PredicateNode::Compound::not_:
                    if (members.size() != 1) return std::nullopt;
                    return QueryFilter::notOf(std::move(members.front()));
                case PredicateNode::Compound::and_:
                    if (members.size() == 1) return std::move(members.front());
                    return QueryFilter::andOf(std::move(members));
                case PredicateNode::Compound::or_:
                    if (members.size() == 1) return std::move(members.front());
                    return QueryFilter::orOf(std::move(members));
            }
            return std::nullopt;
        }
        case PredicateNode::Kind::comparison:
            return convertComparison(node.comparison);
        case PredicateNode::Kind::truth:
            // Reached for instance when the constant is nested, as in "TRUEPREDICATE AND size >
            // 10", where it becomes an and without members. FALSEPREDICATE has no counterpart and
            // ends the conversion.
            if (node.format == "TRUEPREDICATE") return QueryFilter::andOf({});
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QueryFilter> convertComparison(const PredicateComparison& c) {
    if (c.modifier != PredicateComparison::Modifier::direct) return std::nullopt;
    // An unescaped size comes from the parser as the reserved word SIZE, not as a key path, while
    // "#size" comes as the key path "size". Both end in the same key.
    std::string key;
    if (c.left.kind == PredicateExpression::Kind::keyPath)
        key = c.left.keyPath;
    else if (c.left.kind == PredicateExpression::Kind::other && c.left.text == "SIZE")
        key = "size";
    else
        return std::nullopt;
    // The constant must stand on the right: "size > 10" converts, "10 < size" does not.
    if (c.right.kind != PredicateExpression::Kind::constant) return std::nullopt;
    const PredicateExpression::Constant& constant = c.right.constant;
    const bool isNull = std::holds_alternative<PredicateNull>(constant);

    // This key is in none of the three key lists. Only its test against null converts: not null
    // selects duplicates, null the rest.
    if (key == "duplicateGroup") {
        if (!isNull) return std::nullopt;
        if (c.op == PredicateOperator::notEqual) return QueryFilter::duplicatesOnly();
        if (c.op == PredicateOperator::equal)
            return QueryFilter::notOf(QueryFilter::duplicatesOnly());
        return std::nullopt;
    }
    if (key == "fileType") {
        auto number = numberIn(constant);
        if (!number || !number->integer || *number->integer < 0 || *number->integer > 7)
            return std::nullopt;
        QueryFilter kind = QueryFilter::kind({static_cast<FileKind>(*number->integer)});
        if (c.op == PredicateOperator::equal) return kind;
        if (c.op == PredicateOperator::notEqual) return QueryFilter::notOf(std::move(kind));
        return std::nullopt;
    }
    const std::optional<ColumnID> column = columnIDFromRawValue(key);
    if (listed(textKeys, key)) {
        const std::string* text = std::get_if<std::string>(&constant);
        auto op = textOperator(c.op);
        if (!text || !op || !column) return std::nullopt;
        return QueryFilter::predicate(*column, *op, QueryValue::text(*text), std::nullopt,
                                      !c.caseInsensitive);
    }
    if (listed(numberKeys, key)) {
        auto number = numberIn(constant);
        auto op = orderOperator(c.op);
        if (!number || !op || !column) return std::nullopt;
        std::optional<QueryValue> value;
        // Sizes go in as integers, a fraction being cut toward zero. For the other keys 3.0
        // becomes integer 3 and 2.5 stays real. A whole number beyond 64 bits, such as 1e300, is
        // refused.
        if (key == "size" || number->whole) {
            if (!number->integer) return std::nullopt;
            value = QueryValue::integer(*number->integer);
        } else {
            value = QueryValue::real(number->real);
        }
        return QueryFilter::predicate(*column, *op, std::move(value), std::nullopt, false);
    }
    if (listed(dateKeys, key)) {
        auto op = orderOperator(c.op);
        if (!op) return std::nullopt;
        // A date comes from a CAST to NSDate or as a plain number of reference seconds. Booleans
        // are left out although numberIn would take them; for the two types let through it always
        // has a value, so the dereference holds.
        std::optional<TimePoint> date;
        if (const TimePoint* t = std::get_if<TimePoint>(&constant))
            date = *t;
        else if (std::holds_alternative<int64_t>(constant) ||
                 std::holds_alternative<double>(constant))
            date = TimePoint::fromReferenceSeconds(numberIn(constant)->real);
        if (!date || !column) return std::nullopt;
        return QueryFilter::predicate(*column, *op, QueryValue::date(*date), std::nullopt, false);
    }
    return std::nullopt;
}

}  // namespace kel::LegacyMigration
