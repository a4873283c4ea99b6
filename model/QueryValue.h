// The operands of filters: the untyped JSON value a filter arrives as
// (JSONScalar), the typed value it compares against (QueryValue), and the
// coercion from one to the other by the tested column's value type.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "model/Calendar.h"
#include "model/CellValue.h"
#include "model/Column.h"
#include "model/Json.h"
#include "model/RelativeDate.h"
#include "model/TimePoint.h"

namespace kel {

// One bare JSON value: string, 64-bit integer, double, bool or null.
class JSONScalar {
  public:
    enum class Case : uint8_t { string = 0, integer = 1, real = 2, boolean = 3, null = 4 };

    static JSONScalar string(std::string v) {
        return JSONScalar(Payload(std::in_place_index<0>, std::move(v)));
    }
    static JSONScalar integer(int64_t v) { return JSONScalar(Payload(std::in_place_index<1>, v)); }
    static JSONScalar real(double v) { return JSONScalar(Payload(std::in_place_index<2>, v)); }
    static JSONScalar boolean(bool v) { return JSONScalar(Payload(std::in_place_index<3>, v)); }
    static JSONScalar null() { return JSONScalar(Payload(std::in_place_index<4>)); }

    Case kind() const { return static_cast<Case>(payload_.index()); }
    const std::string* stringValue() const { return std::get_if<0>(&payload_); }
    std::optional<int64_t> intValue() const;
    std::optional<double> doubleValue() const;
    std::optional<bool> boolValue() const;
    bool isNull() const { return kind() == Case::null; }

    // Tried in this order: null, bool, 64-bit integer (also a number written
    // with a fraction or exponent whose value is whole, as 3.0), double,
    // string. Arrays, objects and numbers beyond the double range fail with
    // "Expected a JSON scalar".
    static JSONScalar fromJson(const Json& value);
    // The bare value. A double that is not finite has no JSON number: it is
    // written as its text ("nan", "inf", "-inf"), which numeric columns read
    // back as the same double.
    Json toJson() const;

    // The value as a coercion error quotes it: a string between double
    // quotes, a number, "true"/"false" or "null".
    std::string quotedText() const;

    bool operator==(const JSONScalar& o) const;
    uint64_t hash() const;

  private:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Payload = std::variant<std::string, int64_t, double, bool, Null>;
    explicit JSONScalar(Payload p) : payload_(std::move(p)) {}
    Payload payload_;
};

// The typed operand of a column test.
class QueryValue {
  public:
    enum class Case : uint8_t {
        text = 0,
        integer = 1,
        real = 2,
        date = 3,
        relativeDate = 4,
        boolean = 5
    };

    static QueryValue text(std::string v) {
        return QueryValue(Payload(std::in_place_index<0>, std::move(v)));
    }
    static QueryValue integer(int64_t v) { return QueryValue(Payload(std::in_place_index<1>, v)); }
    static QueryValue real(double v) { return QueryValue(Payload(std::in_place_index<2>, v)); }
    static QueryValue date(TimePoint v) { return QueryValue(Payload(std::in_place_index<3>, v)); }
    static QueryValue relativeDate(RelativeDate v) {
        return QueryValue(Payload(std::in_place_index<4>, v));
    }
    static QueryValue boolean(bool v) { return QueryValue(Payload(std::in_place_index<5>, v)); }

    Case kind() const { return static_cast<Case>(payload_.index()); }
    const std::string* textValue() const { return std::get_if<0>(&payload_); }
    std::optional<int64_t> intValue() const;
    std::optional<double> doubleValue() const;  // a double's payload only
    std::optional<TimePoint> dateValue() const;
    std::optional<RelativeDate> relativeDateValue() const;
    std::optional<bool> boolValue() const;

    // The JSON form: texts as strings, numbers as numbers, booleans as
    // booleans, dates and relative dates as their texts. coerceQueryValue
    // reads it back.
    JSONScalar jsonScalar() const;
    // Texts unchanged, numbers in decimal (doubles by doubleText), dates in
    // ISO 8601, relative dates as written ("now-3y", not resolved), "true" or
    // "false".
    std::string textForm() const;
    // The cell of the same kind; a relative date becomes the date cell of its
    // resolution against `reference` in `calendar`.
    CellValue cellValue(TimePoint reference, const Calendar& calendar) const;

    bool operator==(const QueryValue& o) const;
    uint64_t hash() const;

  private:
    using Payload = std::variant<std::string, int64_t, double, TimePoint, RelativeDate, bool>;
    explicit QueryValue(Payload p) : payload_(std::move(p)) {}
    Payload payload_;
};

// A value the column does not accept. what() is "Value <value> is not valid
// for column '<column>' (expected <expected>)."
class CoercionError : public std::runtime_error {
  public:
    enum class Kind { invalid };
    CoercionError(ColumnID column, std::string value, std::string expected);
    Kind kind() const { return Kind::invalid; }
    ColumnID column() const { return column_; }
    const std::string& value() const { return value_; }
    const std::string& expected() const { return expected_; }

  private:
    ColumnID column_;
    std::string value_;
    std::string expected_;
};

// The typed value of `scalar` for `column`. With `asText` (the operand of a
// text-matching operator) every non-null scalar becomes text. Otherwise the
// column's value type decides; strings holding local dates are read in
// `calendar`'s time zone. Throws CoercionError.
QueryValue coerceQueryValue(const JSONScalar& scalar, ColumnID column, bool asText,
                            const Calendar& calendar);
// The same with the user's current calendar.
QueryValue coerceQueryValue(const JSONScalar& scalar, ColumnID column, bool asText);

}  // namespace kel
