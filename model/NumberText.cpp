/*
 * Writes doubles and counts as text, using integer digits where the value allows.
 */
#include "model/NumberText.h"

#include <cmath>

#include "model/Text.h"

namespace kel {

std::string doubleText(double value) {
    // The bound is tested before the cast, which is undefined for doubles beyond int64_t.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<int64_t>(value));
    return formatDouble(value);
}

std::string groupedDigits(int64_t value) {
    // Unsigned, so that the most negative value has a magnitude too.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 1234567, commas go before i = 1 and i = 4, with 6 and 3 digits left.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

}  // namespace kel
