/*
 * Parses JSON text, writes values with sorted keys, and reads typed members out of them, reporting
 * failures as DecodingError. parseJson checks the nesting before the parser runs. The readers
 * build on each other: require and optional find a member, the as... functions check and convert a
 * value, and readers such as requireString chain the two. The references and pointers they return
 * point into the caller's Json, which must outlive them.
 */
#include "model/Json.h"

#include <cmath>

#include "model/Text.h"

namespace kel {

std::string jsonTypeDescription(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "a dictionary";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        default:
            return "an unknown value";
    }
}

DecodingError DecodingError::typeMismatch(std::string_view expected, const Json& found) {
    return DecodingError(Kind::typeMismatch, "Expected to decode " + std::string(expected) +
                                                 " but found " + jsonTypeDescription(found) +
                                                 " instead.");
}

DecodingError DecodingError::keyNotFound(std::string_view key) {
    return DecodingError(Kind::keyNotFound,
                         "No value associated with key '" + std::string(key) + "'.");
}

// The caller supplies the article: require passes "a 'id'", which gives "Expected a 'id' value but
// found null instead."
DecodingError DecodingError::valueNotFound(std::string_view expected) {
    return DecodingError(Kind::valueNotFound,
                         "Expected " + std::string(expected) + " value but found null instead.");
}

DecodingError DecodingError::dataCorrupted(std::string message) {
    return DecodingError(Kind::dataCorrupted, std::move(message));
}

namespace {

// Whether `text` holds a value (a key, a scalar or an array or object)
// inside more than kMaxJsonDepth arrays and objects, read by its brackets
// outside strings in one pass. (A parse callback that counts the levels
// makes the parser search an array's or object's members each time one of
// them ends: a long array of objects took minutes.)
bool nestsTooDeep(std::string_view text) {
    // Arrays and objects open at the current character. It goes negative on text such as "]",
    // which the parser refuses afterwards.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and a bracket after it is still not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case ' ':
            case '\t':
            case '\n':
            case '\r':
            case ',':
            case ':':
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                // Tested before the bracket is counted. The 513th opening bracket is met at depth
                // 512 and passes, but a value inside it is met at depth 513 and refused; an empty
                // 513th array is accepted.
                if (depth > kMaxJsonDepth) return true;
                if (c == '[' || c == '{') ++depth;
                if (c == '"') inString = true;
        }
    }
    return false;
}

}  // namespace

Json parseJson(std::string_view text) {
    // Values are copied, compared and printed recursively, so nesting from
    // outside is bounded here, once for every reader.
    if (nestsTooDeep(text))
        throw DecodingError::dataCorrupted("The given data nests deeper than " +
                                           std::to_string(kMaxJsonDepth) + " levels.");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        throw DecodingError::dataCorrupted("The given data was not valid JSON.");
    }
}

// The value is written out and parsed again to move it from the ordered type to the sorted one.
// Ill-formed UTF-8 is replaced in the first dump already, since the parser would refuse it.
std::string sortedJsonText(const Json& value) {
    // nlohmann::json keeps its members in a sorted map.
    nlohmann::json sorted =
        nlohmann::json::parse(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace json {

const Json& expectObject(const Json& value) {
    if (!value.is_object()) throw DecodingError::typeMismatch("Dictionary", value);
    return value;
}

const Json& require(const Json& object, std::string_view key) {
    // Checked first because find() on a value that is no object returns end(), which would be
    // reported as a missing key.
    expectObject(object);
    auto it = object.find(key);
    if (it == object.end()) throw DecodingError::keyNotFound(key);
    if (it->is_null()) throw DecodingError::valueNotFound("a '" + std::string(key) + "'");
    return *it;
}

const Json& requireArray(const Json& object, std::string_view key) {
    const Json& value = require(object, key);
    if (!value.is_array()) throw DecodingError::typeMismatch("an array", value);
    return value;
}

const Json* optional(const Json& object, std::string_view key) {
    expectObject(object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string asString(const Json& value) {
    if (!value.is_string()) throw DecodingError::typeMismatch("String", value);
    return value.get<std::string>();
}

bool asBool(const Json& value) {
    if (!value.is_boolean()) throw DecodingError::typeMismatch("Bool", value);
    return value.get<bool>();
}

int64_t asInt64(const Json& value) {
    // is_number_integer() is true for unsigned numbers too, so those are left to the range check
    // below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX))
            throw DecodingError::dataCorrupted("Parsed JSON number <" + std::to_string(u) +
                                               "> does not fit in Int64.");
        return static_cast<int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The upper bound is 2^63 and exclusive: INT64_MAX has no exact double and would round up
        // to it. The tests come before the cast because casting a double outside the range is
        // undefined. 1e3 passes and gives 1000.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<int64_t>(d);
        throw DecodingError::dataCorrupted("Parsed JSON number <" + formatDouble(d) +
                                           "> does not fit in Int64.");
    }
    throw DecodingError::typeMismatch("Int64", value);
}

uint64_t asUInt64(const Json& value) {
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    // Unsigned numbers have returned above, so this one is stored as signed. The parser stores a
    // number that way when it has a minus sign, but a Json built in code may hold a signed 5,
    // which is accepted.
    if (value.is_number_integer()) {
        int64_t i = value.get<int64_t>();
        if (i < 0)
            throw DecodingError::dataCorrupted("Parsed JSON number <" + std::to_string(i) +
                                               "> does not fit in UInt64.");
        return static_cast<uint64_t>(i);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // 2^64 is the first value that does not fit, so the bound is exclusive. -0.0 passes d >= 0
        // and gives 0.
        if (std::isfinite(d) && d == std::trunc(d) && d >= 0 && d < 18446744073709551616.0)
            return static_cast<uint64_t>(d);
        throw DecodingError::dataCorrupted("Parsed JSON number <" + formatDouble(d) +
                                           "> does not fit in UInt64.");
    }
    throw DecodingError::typeMismatch("UInt64", value);
}

double asDouble(const Json& value) {
    // Integers are accepted as well; beyond 2^53 they may be rounded to the nearest double.
    if (!value.is_number()) throw DecodingError::typeMismatch("Double", value);
    return value.get<double>();
}

std::string requireString(const Json& object, std::string_view key) {
    return asString(require(object, key));
}
bool requireBool(const Json& object, std::string_view key) {
    return asBool(require(object, key));
}
int64_t requireInt64(const Json& object, std::string_view key) {
    return asInt64(require(object, key));
}

std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    const Json* v = optional(object, key);
    // Missing and null both give nullopt, while a member of another type still throws in asString.
    if (!v) return std::nullopt;
    return asString(*v);
}

}  // namespace json

}  // namespace kel
