// Byte strings as upper-case hex, for exact comparisons in tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kel::testing {

// Two digits per byte, high nibble first: 0x0A gives "0A", so leading zeros survive.
inline std::string hex(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Only digits and upper-case A to F decode properly, as hex writes them: "4B" gives 4 * 16 + 11 =
// 75. An unpaired last digit is dropped.
inline std::vector<uint8_t> fromHex(std::string_view text) {
    std::vector<uint8_t> out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    return out;
}

}  // namespace kel::testing
