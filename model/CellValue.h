// One cell of one column: text, 64-bit integer, double, date or bool. A
// column without a value has no cell at all; there is no null cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/Json.h"
#include "model/TimePoint.h"

namespace kel {

class CellValue {
  public:
    // Case numbers feed the hash first; the JSON names are "text", "int",
    // "double", "date" and "bool".
    enum class Case : uint8_t { text = 0, integer = 1, real = 2, date = 3, boolean = 4 };

    static CellValue text(std::string value) {
        return CellValue(Payload(std::in_place_index<0>, std::move(value)));
    }
    static CellValue integer(int64_t value) {
        return CellValue(Payload(std::in_place_index<1>, value));
    }
    static CellValue real(double value) {
        return CellValue(Payload(std::in_place_index<2>, value));
    }
    static CellValue date(TimePoint value) {
        return CellValue(Payload(std::in_place_index<3>, value));
    }
    static CellValue boolean(bool value) {
        return CellValue(Payload(std::in_place_index<4>, value));
    }

    Case kind() const { return static_cast<Case>(payload_.index()); }
    bool isText() const { return kind() == Case::text; }
    bool isNumber() const { return kind() == Case::integer || kind() == Case::real; }

    // Each yields nothing when the cell is of another case.
    std::optional<std::string_view> stringValue() const;
    // An int's payload; a double rounded half away from zero when the result
    // lies in [-2^63, 2^63); nothing for NaN, infinities and other cases.
    std::optional<int64_t> intValue() const;
    // A double's payload, or an int's converted to floating point.
    std::optional<double> doubleValue() const;
    std::optional<TimePoint> dateValue() const;
    std::optional<bool> boolValue() const;

    // Same case and equal payloads; text by canonical equivalence, doubles
    // numerically (NaN equals nothing).
    bool operator==(const CellValue& other) const;
    uint64_t hash() const;

    // The one three-way comparison of cells (defined with query evaluation):
    // -1, 0 or +1, or nothing when the two cannot be compared (a date with a
    // number, a text that is not a number with a number, NaN). Texts compare
    // with digit runs by value and, unless `caseSensitive`, ignoring case;
    // a text and a number compare as numbers when the text reads as one.
    static std::optional<int> compare(const CellValue& a, const CellValue& b, bool caseSensitive);
    // compare() without case, with the kind order (numbers, dates, texts,
    // booleans) for what cannot be compared; a strict weak ordering.
    static int sortCompare(const CellValue& a, const CellValue& b);
    // The text that text tests and regular expressions see: numbers in
    // decimal, dates in ISO 8601 UTC, booleans as "true"/"false".
    std::string textForm() const;

    // {"<case>":{"_0":payload}}; dates as seconds since 2001-01-01 UTC.
    Json toJson() const;
    static CellValue fromJson(const Json& value);

    // Case name as the JSON form writes it.
    static std::string_view caseName(Case c);

  private:
    using Payload = std::variant<std::string, int64_t, double, TimePoint, bool>;
    explicit CellValue(Payload p) : payload_(std::move(p)) {}
    Payload payload_;
};

// A double rounded half away from zero and checked against the int64 range
// before the cast (casting an out-of-range double is undefined behaviour).
std::optional<int64_t> roundedInt64(double value);

}  // namespace kel
