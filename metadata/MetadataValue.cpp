/*
 * Turns metadata values into integers, doubles, truth values and text, and reads the number at the
 * front of a text. A number holds either an int64 or a double, and its accessors branch on which
 * one is stored, so comparing two integers never passes through a double. The leading-number
 * readers share one path: skip white space, take a sign, then scan digits by index inside the
 * view, so the text needs no terminator. The 32-bit read clamps the result of the 64-bit one.
 */
#include "metadata/MetadataValue.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "model/Text.h"

namespace kel {

namespace {

// A fixed ASCII set: std::isspace would follow the locale and is undefined for a negative char.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t skipSpaces(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    return i;
}

}  // namespace

int64_t NumberValue::int64Value() const {
    if (auto i = std::get_if<int64_t>(&value_)) return *i;
    double d = std::get<double>(value_);
    if (std::isnan(d)) return 0;
    // The constant is 2^63, which a double holds exactly, while INT64_MAX has no exact double.
    // Casting an out-of-range double is undefined, so 2^63 itself must be caught here; -2^63 does
    // fit, hence the strict test below.
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

double NumberValue::doubleValue() const {
    if (auto i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
    return std::get<double>(value_);
}

bool NumberValue::boolValue() const {
    if (auto i = std::get_if<int64_t>(&value_)) return *i != 0;
    return std::get<double>(value_) != 0;
}

std::string NumberValue::description() const {
    if (auto i = std::get_if<int64_t>(&value_)) return std::to_string(*i);
    return formatDouble(std::get<double>(value_));
}

bool NumberValue::operator==(const NumberValue& o) const {
    if (isInteger() && o.isInteger())
        return std::get<int64_t>(value_) == std::get<int64_t>(o.value_);
    if (isReal() && o.isReal()) return std::get<double>(value_) == std::get<double>(o.value_);
    // Mixed: equal only when the double is exactly that integer.
    int64_t i = isInteger() ? std::get<int64_t>(value_) : std::get<int64_t>(o.value_);
    // The double is brought to the integer, not the other way round: as doubles, 9007199254740993
    // and 9007199254740992 would be equal. The finite and range checks must come before the cast.
    double d = isReal() ? std::get<double>(value_) : std::get<double>(o.value_);
    if (!std::isfinite(d) || d != std::trunc(d)) return false;
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
    return static_cast<int64_t>(d) == i;
}

std::string describeDate(TimePoint date) {
    // Rounds down, so half a second before 1970 is 23:59:59 of the day before, not midnight.
    double seconds = std::floor(date.unixSeconds());
    // The bound keeps the cast to time_t and the year in range; a date beyond it, or NaN, is
    // written as its plain number of seconds.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return formatDouble(date.unixSeconds());
    time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    if (!gmtime_r(&t, &parts)) return formatDouble(date.unixSeconds());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d +0000",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return buffer;
}

std::string describe(const MetadataValue& value) {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto n = std::get_if<NumberValue>(&value)) return n->description();
    return describeDate(std::get<TimePoint>(value));
}

int64_t leadingInt64(std::string_view text) {
    size_t i = skipSpaces(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so that INT64_MIN itself fits.
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        int digit = text[i] - '0';
        if (saturated) continue;
        // True when value * 10 - digit would pass the minimum. With value -922337203685477580,
        // digit 8 gives that same limit and fits exactly; digit 9 gives a limit ending in 579, so
        // the value saturates.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    // An unsigned 9223372036854775808 arrives here as the minimum, whose negation would overflow.
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max()
                                                        : -value;
}

int32_t leadingInt32(std::string_view text) {
    // Clamped rather than cast, so 4294967296 reads as 2147483647 and not as 0.
    int64_t v = leadingInt64(text);
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

double leadingDouble(std::string_view text) {
    size_t start = skipSpaces(text);
    size_t i = start;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t mantissaStart = i;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." alone is
    // not.
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // An exponent counts only if a digit follows: "2e+" and "2em" both read as 2.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            end = j;
        }
    }
    double value = 0;
    // Starts after the sign because from_chars accepts no plus.
    auto result = std::from_chars(text.data() + mantissaStart, text.data() + end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; decide between overflow and
        // underflow by the exponent's sign.
        size_t e = text.find_first_of("eE", mantissaStart);
        // Thus 1e-400 becomes 0 and 1e400 infinity. An "e" at or after end belongs to the text
        // behind the number and is ignored.
        bool tiny = e != std::string_view::npos && e < end && e + 1 < end && text[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

}  // namespace kel
