/*
 * Holds filter operands in two tagged unions and turns the untyped one into the typed one for a
 * given column. A JSON value enters through JSONScalar::fromJson; coerceQueryValue then picks a
 * helper by the column's value type, and the helper either returns a QueryValue or throws
 * CoercionError through fail. The result can be turned into a cell, a text or a JSON scalar again.
 * In both classes kind() is the variant's index, so the Case numbers, the payload order and the
 * numbered std::get calls must change together. Relative dates stay unresolved until cellValue
 * receives a reference time.
 */
#include "model/QueryValue.h"

#include <cmath>

#include "model/ByteSize.h"
#include "model/DateCoding.h"
#include "model/Hasher.h"
#include "model/NumberText.h"
#include "model/TaggedValue.h"
#include "model/Text.h"

namespace kel {

// MARK: JSONScalar

std::optional<int64_t> JSONScalar::intValue() const {
    // Index 1 is Case::integer. The accessors convert nothing: a scalar holding the double 3.0
    // gives no intValue, and one holding the integer 3 gives no doubleValue.
    if (auto p = std::get_if<1>(&payload_)) return *p;
    return std::nullopt;
}

std::optional<double> JSONScalar::doubleValue() const {
    if (auto p = std::get_if<2>(&payload_)) return *p;
    return std::nullopt;
}

std::optional<bool> JSONScalar::boolValue() const {
    if (auto p = std::get_if<3>(&payload_)) return *p;
    return std::nullopt;
}

JSONScalar JSONScalar::fromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return null();
        case Json::value_t::boolean:
            return boolean(value.get<bool>());
        case Json::value_t::number_integer:
            return integer(value.get<int64_t>());
        case Json::value_t::number_unsigned: {
            uint64_t u = value.get<uint64_t>();
            // The comparison is made unsigned, before the cast, so that the cast can't overflow.
            // 9223372036854775807 stays an integer; 9223372036854775808 becomes a double, and
            // larger values may lose their low digits.
            if (u <= static_cast<uint64_t>(INT64_MAX)) return integer(static_cast<int64_t>(u));
            return real(static_cast<double>(u));
        }
        case Json::value_t::number_float: {
            // A number written with a fraction or exponent stays a double,
            // so that a double operand reads back as the double it was.
            double d = value.get<double>();
            // A Json built in code can hold NaN or infinity; these leave the switch and reach the
            // throw below, as arrays and objects do.
            if (std::isfinite(d)) return real(d);
            break;
        }
        case Json::value_t::string:
            return string(value.get<std::string>());
        default:
            break;
    }
    throw DecodingError::dataCorrupted("Expected a JSON scalar");
}

Json JSONScalar::toJson() const {
    switch (kind()) {
        case Case::string:
            return Json(std::get<0>(payload_));
        case Case::integer:
            return Json(std::get<1>(payload_));
        case Case::real: {
            double d = std::get<2>(payload_);
            // The JSON library writes a non-finite number as null, which would lose the operand.
            // As text it survives, but fromJson then gives a string scalar, and it takes a numeric
            // column's coercion to make it a double again.
            if (!std::isfinite(d)) return Json(formatDouble(d));
            return Json(d);
        }
        case Case::boolean:
            return Json(std::get<3>(payload_));
        case Case::null:
            return Json(nullptr);
    }
    // Not reached for the five kinds above; it gives the function a return on every path.
    return Json(nullptr);
}

std::string JSONScalar::quotedText() const {
    switch (kind()) {
        case Case::string:
            // Quotes inside the string are not escaped, so the result suits messages and is not
            // meant to be parsed as JSON.
            return "\"" + std::get<0>(payload_) + "\"";
        case Case::integer:
            return std::to_string(std::get<1>(payload_));
        case Case::real:
            return doubleText(std::get<2>(payload_));
        case Case::boolean:
            return std::get<3>(payload_) ? "true" : "false";
        case Case::null:
            return "null";
    }
    return "null";
}

bool JSONScalar::operator==(const JSONScalar& o) const {
    return tagged::equal(payload_, o.payload_);
}

// Must stay in step with operator==: scalars that compare equal have to give the same hash, or
// hashed lookups miss them. The same holds for QueryValue below.
uint64_t JSONScalar::hash() const {
    return tagged::hash(payload_);
}

// MARK: QueryValue

std::optional<int64_t> QueryValue::intValue() const {
    if (auto p = std::get_if<1>(&payload_)) return *p;
    return std::nullopt;
}

std::optional<double> QueryValue::doubleValue() const {
    if (auto p = std::get_if<2>(&payload_)) return *p;
    return std::nullopt;
}

std::optional<TimePoint> QueryValue::dateValue() const {
    if (auto p = std::get_if<3>(&payload_)) return *p;
    return std::nullopt;
}

std::optional<RelativeDate> QueryValue::relativeDateValue() const {
    if (auto p = std::get_if<4>(&payload_)) return *p;
    return std::nullopt;
}

std::optional<bool> QueryValue::boolValue() const {
    if (auto p = std::get_if<5>(&payload_)) return *p;
    return std::nullopt;
}

// JSON has no date kind, so dates and relative dates become strings and their kind is lost. The
// column brings it back: "now-3y" coerced for a date column is a relative date again, while for a
// text column it stays a text.
JSONScalar QueryValue::jsonScalar() const {
    switch (kind()) {
        case Case::text:
            return JSONScalar::string(std::get<0>(payload_));
        case Case::integer:
            return JSONScalar::integer(std::get<1>(payload_));
        case Case::real:
            return JSONScalar::real(std::get<2>(payload_));
        case Case::date:
            return JSONScalar::string(formatISODate(std::get<3>(payload_)));
        case Case::relativeDate:
            return JSONScalar::string(std::get<4>(payload_).description());
        case Case::boolean:
            return JSONScalar::boolean(std::get<5>(payload_));
    }
    return JSONScalar::null();
}

std::string QueryValue::textForm() const {
    switch (kind()) {
        case Case::text:
            return std::get<0>(payload_);
        case Case::integer:
            return std::to_string(std::get<1>(payload_));
        case Case::real:
            return doubleText(std::get<2>(payload_));
        case Case::date:
            return formatISODate(std::get<3>(payload_));
        case Case::relativeDate:
            return std::get<4>(payload_).description();
        case Case::boolean:
            return std::get<5>(payload_) ? "true" : "false";
    }
    return {};
}

CellValue QueryValue::cellValue(TimePoint reference, const Calendar& calendar) const {
    switch (kind()) {
        case Case::text:
            return CellValue::text(std::get<0>(payload_));
        case Case::integer:
            return CellValue::integer(std::get<1>(payload_));
        case Case::real:
            return CellValue::real(std::get<2>(payload_));
        case Case::date:
            return CellValue::date(std::get<3>(payload_));
        case Case::relativeDate:
            // The one place where the two parameters matter. Resolution happens anew on each call,
            // so cells meant to be compared with the same moment need the same reference.
            return CellValue::date(resolveRelativeDate(std::get<4>(payload_), reference, calendar));
        case Case::boolean:
            return CellValue::boolean(std::get<5>(payload_));
    }
    return CellValue::text({});
}

bool QueryValue::operator==(const QueryValue& o) const {
    return tagged::equal(payload_, o.payload_);
}

uint64_t QueryValue::hash() const {
    return tagged::hash(payload_);
}

// MARK: Coercion

CoercionError::CoercionError(ColumnID column, std::string value, std::string expected)
    : std::runtime_error("Value " + value + " is not valid for column '" +
                         std::string(rawValue(column)) + "' (expected " + expected + ")."),
      column_(column),
      value_(std::move(value)),
      expected_(std::move(expected)) {}

namespace {

// Used when a string fails to parse as a date; other refused kinds get the shorter "a date".
constexpr const char* kExpectedDateText =
    "an ISO 8601 date such as 2022-01-01, or a relative date such as now-3y";
constexpr const char* kExpectedByteText = "a byte count such as 1048576, 10MB or 1.5GB";

// Being noreturn lets the helpers end with this call and no return statement, and lets a case end
// in it without falling into the next. Strings are quoted in the message, so the text "5" can be
// told from the number 5.
[[noreturn]] void fail(const JSONScalar& scalar, ColumnID column, const char* expected) {
    throw CoercionError(column, scalar.quotedText(), expected);
}

// The column plays no part except in the error message: the integer 20 becomes "20" and true
// becomes "true" whatever the column holds. Null is the one kind refused.
QueryValue coerceAsText(const JSONScalar& scalar, ColumnID column) {
    switch (scalar.kind()) {
        case JSONScalar::Case::string:
            return QueryValue::text(*scalar.stringValue());
        case JSONScalar::Case::integer:
            return QueryValue::text(std::to_string(*scalar.intValue()));
        case JSONScalar::Case::real:
            return QueryValue::text(doubleText(*scalar.doubleValue()));
        case JSONScalar::Case::boolean:
            return QueryValue::text(*scalar.boolValue() ? "true" : "false");
        case JSONScalar::Case::null:
            break;
    }
    fail(scalar, column, "text");
}

// Unlike coerceAsText, this keeps the scalar's own kind: 5 stays an integer and true a boolean, so
// an operand for a text column need not be a text. Only null is refused.
QueryValue coerceText(const JSONScalar& scalar, ColumnID column) {
    switch (scalar.kind()) {
        case JSONScalar::Case::string:
            return QueryValue::text(*scalar.stringValue());
        case JSONScalar::Case::integer:
            return QueryValue::integer(*scalar.intValue());
        case JSONScalar::Case::real:
            return QueryValue::real(*scalar.doubleValue());
        case JSONScalar::Case::boolean:
            return QueryValue::boolean(*scalar.boolValue());
        case JSONScalar::Case::null:
            break;
    }
    fail(scalar, column, "text");
}

// May return a real for an integer column, so users of the result must handle both kinds. Booleans
// are refused like null; true is not read as 1.
QueryValue coerceInteger(const JSONScalar& scalar, ColumnID column) {
    switch (scalar.kind()) {
        case JSONScalar::Case::string: {
            std::string_view s = trimmedSpacesAndTabs(*scalar.stringValue());
            // The integer reading comes first because a double holds just 53 significant bits:
            // 9007199254740993 would turn into 9007199254740992. A text such as "1.5" falls
            // through to the next line.
            if (auto n = parseInt64(s)) return QueryValue::integer(*n);
            if (auto x = parseCLocaleDouble(s)) return QueryValue::real(*x);
            break;
        }
        case JSONScalar::Case::integer:
            return QueryValue::integer(*scalar.intValue());
        case JSONScalar::Case::real:
            return QueryValue::real(*scalar.doubleValue());
        default:
            break;
    }
    fail(scalar, column, "a number");
}

// Gives a real on every successful path, so decimal and duration columns have one operand kind to
// compare. The integer 5 becomes 5.0; integers beyond 2^53 in magnitude may be rounded.
QueryValue coerceDecimal(const JSONScalar& scalar, ColumnID column) {
    switch (scalar.kind()) {
        case JSONScalar::Case::string:
            if (auto x = parseCLocaleDouble(trimmedSpacesAndTabs(*scalar.stringValue())))
                return QueryValue::real(*x);
            break;
        case JSONScalar::Case::integer:
            return QueryValue::real(static_cast<double>(*scalar.intValue()));
        case JSONScalar::Case::real:
            return QueryValue::real(*scalar.doubleValue());
        default:
            break;
    }
    fail(scalar, column, "a number");
}

QueryValue coerceDate(const JSONScalar& scalar, ColumnID column, const Calendar& calendar) {
    switch (scalar.kind()) {
        case JSONScalar::Case::string: {
            const std::string& s = *scalar.stringValue();
            // Tried before the ISO form and kept unresolved, so that the operand follows the
            // reference time later given to cellValue.
            if (auto relative = RelativeDate::parse(s)) return QueryValue::relativeDate(*relative);
            // An absolute date is fixed here, at coercion; this is the only use of the calendar in
            // this function.
            if (auto date = parseISODate(s, calendar)) return QueryValue::date(*date);
            fail(scalar, column, kExpectedDateText);
        }
        // Numbers count seconds from 1 January 1970 UTC here (not from 2001).
        case JSONScalar::Case::integer:
            // 86400 gives 2 January 1970, 00:00 UTC. No calendar is involved, as the count is
            // already absolute.
            return QueryValue::date(
                TimePoint::fromUnixSeconds(static_cast<double>(*scalar.intValue())));
        case JSONScalar::Case::real:
            return QueryValue::date(TimePoint::fromUnixSeconds(*scalar.doubleValue()));
        default:
            break;
    }
    fail(scalar, column, "a date");
}

// Words match in any letter case but are not trimmed, so "YES" is true and " yes" is refused.
// Numbers follow another rule than texts: the integer 2 is true, the text "2" is refused, and so
// is every double, even 1.0.
QueryValue coerceBool(const JSONScalar& scalar, ColumnID column) {
    switch (scalar.kind()) {
        case JSONScalar::Case::string: {
            std::string word = lowercased(*scalar.stringValue());
            if (word == "true" || word == "yes" || word == "1") return QueryValue::boolean(true);
            if (word == "false" || word == "no" || word == "0") return QueryValue::boolean(false);
            break;
        }
        case JSONScalar::Case::integer:
            return QueryValue::boolean(*scalar.intValue() != 0);
        case JSONScalar::Case::boolean:
            return QueryValue::boolean(*scalar.boolValue());
        default:
            break;
    }
    fail(scalar, column, "true or false");
}

// The operand is an integer whichever kind it came from, so byte columns compare whole numbers.
QueryValue coerceBytes(const JSONScalar& scalar, ColumnID column) {
    switch (scalar.kind()) {
        case JSONScalar::Case::string:
            if (auto bytes = ByteSize::parse(*scalar.stringValue()))
                return QueryValue::integer(*bytes);
            // No break is needed, as fail does not return. Strings get the message with examples;
            // the other refused kinds get the short one at the end.
            fail(scalar, column, kExpectedByteText);
        case JSONScalar::Case::integer:
            return QueryValue::integer(*scalar.intValue());
        case JSONScalar::Case::real:
            // A count beyond the 64-bit range is refused like any other
            // value the column cannot hold.
            if (auto rounded = roundedInt64(*scalar.doubleValue()))
                return QueryValue::integer(*rounded);
            break;
        default:
            break;
    }
    fail(scalar, column, "a byte count");
}

}  // namespace

QueryValue coerceQueryValue(const JSONScalar& scalar, ColumnID column, bool asText,
                            const Calendar& calendar) {
    // Comes before the column's type is looked at: for a byte column the string "10MB" stays the
    // text "10MB" with asText, and is parsed to a number of bytes without it.
    if (asText) return coerceAsText(scalar, column);
    switch (ColumnRegistry::valueType(column)) {
        case ColumnValueType::text:
            return coerceText(scalar, column);
        case ColumnValueType::integer:
            return coerceInteger(scalar, column);
        case ColumnValueType::decimal:
        case ColumnValueType::duration:
            return coerceDecimal(scalar, column);
        case ColumnValueType::date:
            return coerceDate(scalar, column, calendar);
        case ColumnValueType::boolean:
            return coerceBool(scalar, column);
        case ColumnValueType::bytes:
            return coerceBytes(scalar, column);
    }
    // Reached only if the registry gives a value type not listed above.
    fail(scalar, column, "text");
}

QueryValue coerceQueryValue(const JSONScalar& scalar, ColumnID column, bool asText) {
    // Only texts for date columns need the calendar; the others skip it.
    if (!asText && scalar.kind() == JSONScalar::Case::string &&
        ColumnRegistry::valueType(column) == ColumnValueType::date)
        return coerceQueryValue(scalar, column, asText, Calendar::current());
    // UTC merely fills the parameter here: the calendar is read for strings in date columns alone,
    // and those took the branch above. A further coercion that reads the calendar would need that
    // condition widened, or it would silently work in UTC.
    return coerceQueryValue(scalar, column, asText, Calendar::utc());
}

}  // namespace kel
