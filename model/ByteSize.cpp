/*
 * Converts between byte counts and the short texts people use for them. Reading splits the text
 * into a leading run of digits and dots and a unit looked up in a table, then multiplies the two
 * in floating point. Writing divides by 1000 until the quotient is below 1000 or the units run
 * out. The two are not exact inverses, because writing rounds to one decimal at most.
 */
#include "model/ByteSize.h"

#include <cmath>
#include <cstdio>

#include "model/Text.h"

namespace kel::ByteSize {

namespace {

std::optional<double> unitFactor(std::string_view unit) {
    struct Unit {
        std::string_view text;
        double factor;
    };
    static constexpr Unit units[] = {
        {"", 1},
        {"b", 1},
        {"byte", 1},
        {"bytes", 1},
        {"k", 1e3},
        {"kb", 1e3},
        {"m", 1e6},
        {"mb", 1e6},
        {"g", 1e9},
        {"gb", 1e9},
        {"t", 1e12},
        {"tb", 1e12},
        {"kib", 1024.0},
        {"mib", 1048576.0},
        {"gib", 1073741824.0},
        {"tib", 1099511627776.0},
    };
    // The match is exact, so the caller passes the unit in lower case and already trimmed.
    for (const Unit& u : units)
        if (u.text == unit) return u.factor;
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> parse(std::string_view text) {
    std::string cleaned;
    for (char c : trimmedSpacesAndTabs(text))
        if (c != '_') cleaned += c;
    size_t numberEnd = 0;
    // Signs and exponents are not part of the number: "1e3" splits into "1" and the unit "e3",
    // which the table does not hold.
    while (numberEnd < cleaned.size() &&
           ((cleaned[numberEnd] >= '0' && cleaned[numberEnd] <= '9') || cleaned[numberEnd] == '.'))
        ++numberEnd;
    auto number = parseCLocaleDouble(std::string_view(cleaned).substr(0, numberEnd));
    if (!number) return std::nullopt;
    std::string unit =
        lowercased(trimmedSpacesAndTabs(std::string_view(cleaned).substr(numberEnd)));
    auto factor = unitFactor(unit);
    if (!factor) return std::nullopt;
    double bytes = std::round(*number * *factor);
    // The limit lies below 2^63 (about 9.22e18), so the cast below cannot overflow.
    if (!std::isfinite(bytes) || bytes < 0 || bytes >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(bytes);
}

std::string format(int64_t bytes) {
    // Taken as a double because negating the most negative int64_t would overflow.
    double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double quotient = static_cast<double>(bytes) / 1000.0;
    size_t unit = 0;
    // PB is the last unit, so larger counts just get a larger number: 5e18 bytes reads "5000 PB".
    while (std::fabs(quotient) >= 1000 && unit + 1 < std::size(units)) {
        quotient /= 1000.0;
        ++unit;
    }
    char buffer[64];
    // snprintf's %f honours LC_NUMERIC, which may have a decimal comma.
    std::snprintf(buffer, sizeof buffer, quotient >= 100 ? "%.0f %s" : "%.1f %s", quotient,
                  units[unit]);
    std::string out = buffer;
    for (char& c : out)
        if (c == ',') c = '.';
    return out;
}

}  // namespace kel::ByteSize
