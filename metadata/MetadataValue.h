// The loosely typed values that metadata sources hand to the extractor: a
// text, a boxed number that remembers whether it is an integer or a
// floating-point value, or a date. Also the lenient "leading number" reads
// that turn such a text into a number the way users expect ("7/12" is 7,
// "abc" is 0), independent of the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "model/TimePoint.h"

namespace kel {

class NumberValue {
  public:
    constexpr NumberValue() = default;
    static constexpr NumberValue integer(int64_t v) { return NumberValue(v); }
    static constexpr NumberValue real(double v) { return NumberValue(v); }

    constexpr bool isInteger() const { return std::holds_alternative<int64_t>(value_); }
    constexpr bool isReal() const { return !isInteger(); }

    // The integer itself, or the double truncated toward zero (saturated at
    // the int64 limits; NaN reads as 0).
    int64_t int64Value() const;
    double doubleValue() const;
    // True when non-zero (NaN is non-zero).
    bool boolValue() const;
    // "7", "-3", "1536.5", "2" (a whole double prints without a fraction).
    std::string description() const;

    // Numeric equality: 7 equals 7.0; NaN equals nothing.
    bool operator==(const NumberValue& o) const;

  private:
    constexpr explicit NumberValue(int64_t v) : value_(v) {}
    constexpr explicit NumberValue(double v) : value_(v) {}
    std::variant<int64_t, double> value_{int64_t{0}};
};

using MetadataValue = std::variant<std::string, NumberValue, TimePoint>;

// The text form of any metadata value: a text itself, a number's
// description, a date as "2001-01-01 00:00:00 +0000" (UTC).
std::string describe(const MetadataValue& value);
std::string describeDate(TimePoint date);

// Leading-number reads of a text: leading white space is skipped, then an
// optional sign and as many digits (and, for doubles, a fraction and an
// exponent) as follow. A text without a number gives 0. Out-of-range values
// saturate at the type's limits.
int64_t leadingInt64(std::string_view text);
int32_t leadingInt32(std::string_view text);
double leadingDouble(std::string_view text);

}  // namespace kel
