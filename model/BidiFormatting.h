// Bidirectional formatting characters: invisible characters that change the
// order in which the text around them is shown (U+202E shows "txt.exe" as
// "exe.txt"). A name holding one can look like another name, so the human
// output escapes them and folder names made from values drop them.
#pragma once

#include <cstddef>
#include <string_view>

namespace kel {

// The length in bytes of the bidirectional formatting character at `at` in
// UTF-8 text (U+061C, U+200E, U+200F, U+202A…U+202E, U+2066…U+2069), or 0
// when there is none.
inline size_t bidiFormattingLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned c = byte(at);
    if (c == 0xD8 && byte(at + 1) == 0x9C) return 2;
    if (c != 0xE2) return 0;
    const unsigned b1 = byte(at + 1), b2 = byte(at + 2);
    if (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE))) return 3;
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return 3;
    return 0;
}

// The length in bytes of the Unicode line or paragraph separator at `at`
// (U+2028, U+2029), which break lines in some readers as a line feed does,
// or 0 when there is none.
inline size_t unicodeLineBreakLength(std::string_view text, size_t at) {
    if (at + 3 > text.size()) return 0;
    const unsigned char c0 = static_cast<unsigned char>(text[at]);
    const unsigned char c1 = static_cast<unsigned char>(text[at + 1]);
    const unsigned char c2 = static_cast<unsigned char>(text[at + 2]);
    return c0 == 0xE2 && c1 == 0x80 && (c2 == 0xA8 || c2 == 0xA9) ? 3 : 0;
}

}  // namespace kel
