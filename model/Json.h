// JSON coding shared by the data model: one JSON type (member order kept as
// written, so canonical forms come out in field order) and the decoding
// error with its four kinds, plus the small readers every decoder uses.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kel {

using Json = nlohmann::ordered_json;

class DecodingError : public std::runtime_error {
  public:
    enum class Kind {
        typeMismatch,   // a value of another JSON type than expected
        valueNotFound,  // null where a value is required
        keyNotFound,    // a required member is missing
        dataCorrupted,  // the value is of the right type but not acceptable
    };
    DecodingError(Kind kind, std::string message)
        : std::runtime_error(std::move(message)), kind_(kind) {}
    Kind kind() const { return kind_; }

    static DecodingError typeMismatch(std::string_view expected, const Json& found);
    static DecodingError keyNotFound(std::string_view key);
    static DecodingError valueNotFound(std::string_view expected);
    static DecodingError dataCorrupted(std::string message);

  private:
    Kind kind_;
};

// JSON type name as decoding errors quote it ("a string", "a number", ...).
std::string jsonTypeDescription(const Json& value);

// Arrays and objects nested deeper than this are refused by parseJson.
inline constexpr int kMaxJsonDepth = 512;

// Parses JSON text; a syntax error becomes a dataCorrupted DecodingError
// ("The given data was not valid JSON."), and so does nesting deeper than
// kMaxJsonDepth.
Json parseJson(std::string_view text);

// Compact JSON text with the members of every object in sorted key order
// (how the library stores profiles and queries); ill-formed UTF-8 in strings
// becomes U+FFFD.
std::string sortedJsonText(const Json& value);

namespace json {

// `value` must be an object, else typeMismatch.
const Json& expectObject(const Json& value);
// The member `key` of `object`; missing → keyNotFound, null → valueNotFound.
const Json& require(const Json& object, std::string_view key);
// The member `key`, or nullptr when it is missing or null.
const Json* optional(const Json& object, std::string_view key);

std::string asString(const Json& value);
bool asBool(const Json& value);
// A JSON number that is a whole number within range; 2.0 reads as 2,
// 2.5 and out-of-range numbers are dataCorrupted.
int64_t asInt64(const Json& value);
uint64_t asUInt64(const Json& value);
double asDouble(const Json& value);

// The member `key`, which must be an array, else typeMismatch.
const Json& requireArray(const Json& object, std::string_view key);
std::string requireString(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
int64_t requireInt64(const Json& object, std::string_view key);
std::optional<std::string> optionalString(const Json& object, std::string_view key);

}  // namespace json

}  // namespace kel
