/*
 * Converts filter operators to and from text and classifies them by the operand they take. The
 * switch in rawValue is the one source of stored names: queryOperatorFromRawValue searches it
 * backwards, and both the JSON reader and the lenient parser begin with that exact match. On a
 * miss they part: parseQueryOperator goes on to a synonym table, while queryOperatorFromJson
 * throws.
 */
#include "model/QueryOperator.h"

#include <string>

#include "model/Text.h"

namespace kel {

std::string_view rawValue(QueryOperator op) {
    switch (op) {
        case QueryOperator::equals:
            return "equals";
        case QueryOperator::notEquals:
            return "notEquals";
        case QueryOperator::contains:
            return "contains";
        case QueryOperator::beginsWith:
            return "beginsWith";
        case QueryOperator::endsWith:
            return "endsWith";
        case QueryOperator::regex:
            return "regex";
        case QueryOperator::lt:
            return "lt";
        case QueryOperator::lte:
            return "lte";
        case QueryOperator::gt:
            return "gt";
        case QueryOperator::gte:
            return "gte";
        case QueryOperator::between:
            return "between";
        case QueryOperator::isEmpty:
            return "isEmpty";
        case QueryOperator::isNotEmpty:
            return "isNotEmpty";
    }
    // Reached only by a value outside the enumeration, such as a bad cast; the switch names every
    // operator.
    return "equals";
}

std::optional<QueryOperator> queryOperatorFromRawValue(std::string_view text) {
    // Searches the array, not the enumeration: an operator left out of kAllQueryOperators would
    // still be written by toJson but could not be read back.
    for (QueryOperator op : kAllQueryOperators)
        if (rawValue(op) == text) return op;
    return std::nullopt;
}

std::optional<QueryOperator> parseQueryOperator(std::string_view text) {
    // This step can't be left to the table below: "lt", "lte", "gt" and "gte" have no entry there,
    // and camel-case names such as "notEquals" would not survive lower-casing.
    if (auto exact = queryOperatorFromRawValue(text)) return exact;
    struct Synonym {
        std::string_view text;
        QueryOperator op;
    };
    // Keys must be in lower case, since they are compared with lowered text; a key with a capital
    // would never match. The first match wins, so a key belongs to one operator.
    static constexpr Synonym synonyms[] = {
        {"=", QueryOperator::equals},
        {"==", QueryOperator::equals},
        {"eq", QueryOperator::equals},
        {"is", QueryOperator::equals},
        {"equals", QueryOperator::equals},
        {"!=", QueryOperator::notEquals},
        {"<>", QueryOperator::notEquals},
        {"ne", QueryOperator::notEquals},
        {"neq", QueryOperator::notEquals},
        {"notequals", QueryOperator::notEquals},
        {"isnot", QueryOperator::notEquals},
        {"<", QueryOperator::lt},
        {"lessthan", QueryOperator::lt},
        {"before", QueryOperator::lt},
        {"<=", QueryOperator::lte},
        {"le", QueryOperator::lte},
        {">", QueryOperator::gt},
        {"greaterthan", QueryOperator::gt},
        {"after", QueryOperator::gt},
        {">=", QueryOperator::gte},
        {"ge", QueryOperator::gte},
        {"~", QueryOperator::regex},
        {"matches", QueryOperator::regex},
        {"regexp", QueryOperator::regex},
        {"regex", QueryOperator::regex},
        {"contains", QueryOperator::contains},
        {"has", QueryOperator::contains},
        {"beginswith", QueryOperator::beginsWith},
        {"startswith", QueryOperator::beginsWith},
        {"prefix", QueryOperator::beginsWith},
        {"endswith", QueryOperator::endsWith},
        {"suffix", QueryOperator::endsWith},
        {"between", QueryOperator::between},
        {"in-range", QueryOperator::between},
        {"isempty", QueryOperator::isEmpty},
        {"empty", QueryOperator::isEmpty},
        {"missing", QueryOperator::isEmpty},
        {"notempty", QueryOperator::isNotEmpty},
        {"exists", QueryOperator::isNotEmpty},
        {"present", QueryOperator::isNotEmpty},
        {"isnotempty", QueryOperator::isNotEmpty},
    };
    // "StartsWith" becomes "startswith" and gives beginsWith.
    std::string lowered = lowercased(text);
    for (const Synonym& s : synonyms)
        if (s.text == lowered) return s.op;
    return std::nullopt;
}

bool isTextOperator(QueryOperator op) {
    return op == QueryOperator::contains || op == QueryOperator::beginsWith ||
           op == QueryOperator::endsWith || op == QueryOperator::regex;
}

bool needsValue(QueryOperator op) {
    // True for between as well; the answer does not tell how many operands an operator takes.
    return op != QueryOperator::isEmpty && op != QueryOperator::isNotEmpty;
}

Json toJson(QueryOperator op) {
    return Json(std::string(rawValue(op)));
}

QueryOperator queryOperatorFromJson(const Json& value) {
    std::string text = json::asString(value);
    // Synonyms are not accepted here: "=" or "Equals" throws, though parseQueryOperator reads both
    // as equals.
    if (auto op = queryOperatorFromRawValue(text)) return *op;
    throw DecodingError::dataCorrupted(
        "Cannot initialize QueryOperator from invalid String value " + text);
}

}  // namespace kel
