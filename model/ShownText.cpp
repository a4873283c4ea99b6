/*
 * Writes formatting characters out as visible escapes and shortens long names around their middle.
 * `shownName` escapes first and cuts afterwards, so an escape counts as the six characters it
 * shows.
 */
#include "model/ShownText.h"

#include <cstdio>
#include <vector>

#include "model/BidiFormatting.h"

namespace kel {

namespace {

// The code point of the two- or three-byte UTF-8 sequence at `at`.
unsigned shownCodePoint(std::string_view text, size_t at, size_t length) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. E2 80 AE gives
    // 0x2000 | 0 | 0x2E = 0x202E.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 2) return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

}  // namespace

std::string visibleFormatting(std::string_view utf8) {
    // Every character written out starts with one of these bytes.
    if (utf8.find_first_of("\xD8\xE2") == std::string_view::npos) return std::string(utf8);
    std::string shown;
    shown.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        size_t length = bidiFormattingLength(utf8, i);
        if (!length) length = unicodeLineBreakLength(utf8, i);
        if (!length) {
            shown += utf8[i];
            continue;
        }
        // Room for the backslash, the u, four hex digits and the terminating zero.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", shownCodePoint(utf8, i, length));
        shown += escaped;
        // The loop's own ++i steps over the last byte of the sequence.
        i += length - 1;
    }
    return shown;
}

std::string shownName(std::string_view utf8, size_t most) {
    const std::string visible = visibleFormatting(utf8);
    // Where each character starts.
    std::vector<size_t> starts;
    for (size_t i = 0; i < visible.size(); ++i)
        if (!isContinuationByte(visible[i])) starts.push_back(i);
    if (starts.size() <= most || most < 3) return visible;
    // With `most` = 80, head is 39 and tail 40; the ellipsis makes 80.
    const size_t head = (most - 1) / 2;
    const size_t tail = most - 1 - head;
    return visible.substr(0, starts[head]) + "\u2026" +
           visible.substr(starts[starts.size() - tail]);
}

}  // namespace kel
