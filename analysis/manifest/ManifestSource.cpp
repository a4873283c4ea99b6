/*
 * Turns the raw bytes of a manifest into text and cuts it into lines. Decoding comes first,
 * because its latin1 flag must go to the splitter, which then accepts fewer line breaks. The two
 * converters at the end work on single strings and need no SourceText.
 */
#include "analysis/manifest/ManifestSource.h"

#include "model/Text.h"

namespace kel::manifest_reading {

SourceText decodeSource(std::string bytes) {
    SourceText source;
    if (isValidUtf8(bytes)) {
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    } else {
        source.latin1 = true;
    }
    source.bytes = std::move(bytes);
    return source;
}

std::vector<std::string_view> nonEmptyLines(std::string_view text, bool latin1) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t length = lineBreakLength(text, i, latin1);
        if (length == 0) {
            ++i;
            continue;
        }
        if (i > start) lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') length = 2;
        i += length;
        start = i;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go into the lead byte, the low six into the
            // second.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string utf8ToLatin1IfPossible(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            // The reverse step: 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9. A lead byte without a
            // continuation byte returns the whole input unchanged.
            unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if ((next & 0xC0) != 0x80) return std::string(text);
            bytes += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
            ++i;
        } else {
            return std::string(text);
        }
    }
    return bytes;
}

}  // namespace kel::manifest_reading
