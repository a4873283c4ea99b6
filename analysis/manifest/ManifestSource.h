// The bytes of a manifest file as the table readers see them: UTF-8 (one
// leading byte-order mark removed) when they are well-formed UTF-8, else
// Latin-1, where every byte is one character. Either way the readers work
// on the bytes themselves, so a path keeps the exact bytes it has on disk.
// A file that is not UTF-8 is most often UTF-8 names with one name of
// another encoding, so there the byte 0x85 (U+0085 in Latin-1, but also
// the second byte of "Å", "ą", "х" …) is never a line break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kel::manifest_reading {

struct SourceText {
    std::string bytes;
    bool latin1 = false;
};

// Decides the encoding and removes a UTF-8 byte-order mark.
SourceText decodeSource(std::string bytes);

// The length in bytes of the line-break character at `at` (U+000A to
// U+000D, and in UTF-8 text U+0085, U+2028, U+2029), or 0 when there is
// none.
inline size_t lineBreakLength(std::string_view text, size_t at, bool latin1) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (latin1) return 0;
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85)
        return 2;
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[at + 2]) == 0xA9))
        return 3;
    return 0;
}

// The non-empty lines of the text, split at every line-break character (a
// carriage return followed by a line feed is one break).
std::vector<std::string_view> nonEmptyLines(std::string_view text, bool latin1);

// Latin-1 bytes as UTF-8 text.
std::string latin1ToUtf8(std::string_view bytes);
// UTF-8 text back to Latin-1 bytes when every character is below U+0100;
// the text unchanged otherwise.
std::string utf8ToLatin1IfPossible(std::string_view text);

inline bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace kel::manifest_reading
