#include "cli/NumberText.h"

#include <cstdio>

namespace kel::cli {

std::string groupedDigits(int64_t value) {
    // Unsigned, so that the most negative value has a magnitude too.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string byteCountText(int64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1000 && bytes > -1000) return groupedDigits(bytes) + " bytes";
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    size_t unit = 0;
    // Move up while the rounded figure would read 1000.0 or more.
    while (unit + 1 < sizeof kUnits / sizeof *kUnits && (value >= 999.95 || value <= -999.95)) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string countText(int64_t count, const char* singular, const char* plural) {
    return groupedDigits(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace kel::cli
