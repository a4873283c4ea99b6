// The tree of a predicate written in the previous major version's filter
// text syntax (the predicate format-string syntax): compound predicates
// (AND/&&, OR/||, NOT/!), comparisons with an optional ANY/ALL/SOME/NONE
// modifier, an operator (<, <=, =<, >, >=, =>, =, ==, !=, <>, BEGINSWITH,
// ENDSWITH, CONTAINS, LIKE, MATCHES, IN, BETWEEN; keywords in any letter
// case) and options [c], [d], [cd]; TRUEPREDICATE and FALSEPREDICATE.
// Expressions are quoted texts with backslash escapes, numbers (a fraction
// or exponent makes a double), nil/NULL, TRUE/YES/FALSE/NO, key paths ("#"
// before a reserved word makes it a name), the keyword SIZE, SELF,
// $variables, {aggregates} and CAST(n, "NSDate") as a date constant. What
// else the syntax knows (format arguments, functions, arithmetic,
// subqueries) does not parse.
//
// Nesting deeper than 256 (parentheses, NOTs, aggregates) does not parse,
// so no text can exhaust the stack. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/TimePoint.h"

namespace kel {

struct PredicateNull {
    bool operator==(const PredicateNull&) const = default;
};

struct PredicateExpression {
    enum class Kind : uint8_t { constant, keyPath, other };
    using Constant = std::variant<PredicateNull, std::string, int64_t, double, bool, TimePoint>;

    Kind kind = Kind::other;
    std::string keyPath;  // a key path's dotted names
    Constant constant;    // a constant's value
    std::string text;     // the text form of the other kinds ("SIZE", "SELF", "$v", ...)
    bool operator==(const PredicateExpression&) const = default;
};

// The comparison operator types, numbered as the syntax's tree numbers them.
enum class PredicateOperator : int {
    lessThan = 0,
    lessThanOrEqual = 1,
    greaterThan = 2,
    greaterThanOrEqual = 3,
    equal = 4,
    notEqual = 5,
    matches = 6,
    like = 7,
    beginsWith = 8,
    endsWith = 9,
    in = 10,
    contains = 99,
    between = 100
};

struct PredicateComparison {
    enum class Modifier : uint8_t { direct, any, all };
    Modifier modifier = Modifier::direct;
    PredicateOperator op = PredicateOperator::equal;
    bool caseInsensitive = false;       // [c]
    bool diacriticInsensitive = false;  // [d]
    PredicateExpression left;
    PredicateExpression right;
    bool operator==(const PredicateComparison&) const = default;
};

struct PredicateNode {
    enum class Kind : uint8_t { compound, comparison, truth };
    enum class Compound : uint8_t { and_, or_, not_ };

    Kind kind = Kind::truth;
    Compound compound = Compound::and_;
    std::vector<PredicateNode> subpredicates;  // compound
    PredicateComparison comparison;            // comparison
    // truth: "TRUEPREDICATE" or "FALSEPREDICATE".
    std::string format;
    bool operator==(const PredicateNode&) const = default;
};

// The tree of the whole text, or nothing when it does not parse. Never
// throws.
std::optional<PredicateNode> parsePredicate(std::string_view text) noexcept;

}  // namespace kel
