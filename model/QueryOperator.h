// The thirteen tests a filter can apply to a column, with their stored names
// and the synonyms users and hand-written JSON may use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/Json.h"

namespace kel {

enum class QueryOperator : uint8_t {
    equals,
    notEquals,
    contains,
    beginsWith,
    endsWith,
    regex,
    lt,
    lte,
    gt,
    gte,
    between,
    isEmpty,
    isNotEmpty
};

inline constexpr std::array<QueryOperator, 13> kAllQueryOperators{
    QueryOperator::equals,     QueryOperator::notEquals, QueryOperator::contains,
    QueryOperator::beginsWith, QueryOperator::endsWith,  QueryOperator::regex,
    QueryOperator::lt,         QueryOperator::lte,       QueryOperator::gt,
    QueryOperator::gte,        QueryOperator::between,   QueryOperator::isEmpty,
    QueryOperator::isNotEmpty};

// The case name, which is the stored form.
std::string_view rawValue(QueryOperator op);
// Exact, case-sensitive match of a raw value.
std::optional<QueryOperator> queryOperatorFromRawValue(std::string_view text);
// Lenient reading: a raw value exactly, else the lower-cased text looked up
// among the synonyms ("=", "<>", ">=", "startswith", "in-range", "missing",
// ...). Nothing otherwise; white space is not trimmed.
std::optional<QueryOperator> parseQueryOperator(std::string_view text);

// contains, beginsWith, endsWith and regex compare texts.
bool isTextOperator(QueryOperator op);
// Every operator but isEmpty and isNotEmpty needs an operand.
bool needsValue(QueryOperator op);

// JSON form: the raw value; any other text is dataCorrupted.
Json toJson(QueryOperator op);
QueryOperator queryOperatorFromJson(const Json& value);

}  // namespace kel
