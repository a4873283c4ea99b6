/*
 * Scans the head of an SVG by hand, without an XML parser. svgSize reads the head once, lets
 * rootElementStart step over the prolog, checks that the root's local name is svg and then walks
 * the start tag attribute by attribute, handing width and height to pixels. The helpers share no
 * state: they pass positions in one view of the head. Text that breaks off or does not parse gives
 * no result at all, while a length that pixels cannot use only leaves its own field empty.
 */
#include "media/SvgSize.h"

#include <cmath>
#include <string>
#include <string_view>

#include "model/Text.h"

namespace kel::media {
namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes from 0x80 up count as name characters, so UTF-8 names pass without being decoded. The cast
// is needed where char is signed: there such bytes are negative and would fail the comparison.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || uint8_t(c) >= 0x80;
}

size_t skipSpace(std::string_view text, size_t at) {
    while (at < text.size() && isXmlSpace(text[at])) ++at;
    return at;
}

// The position after what comes before the root element (declaration,
// processing instructions, comments, a document type with its internal
// subset), at its '<'; npos when the head holds no element start.
size_t rootElementStart(std::string_view text) {
    size_t at = 0;
    // A UTF-8 byte order mark is not XML space, so skipSpace would stop at it and the test for '<'
    // would fail.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    for (;;) {
        at = skipSpace(text, at);
        if (at >= text.size() || text[at] != '<') return std::string_view::npos;
        std::string_view rest = text.substr(at);
        size_t end;
        if (rest.substr(0, 4) == "<!--") {
            // The search starts behind the opening "<!--", so that its own dashes cannot serve as
            // part of the closing "-->".
            end = text.find("-->", at + 4);
            if (end == std::string_view::npos) return end;
            at = end + 3;
        } else if (rest.substr(0, 2) == "<?") {
            end = text.find("?>", at + 2);
            if (end == std::string_view::npos) return end;
            at = end + 2;
        } else if (rest.substr(0, 9) == "<!DOCTYPE") {
            // Up to the '>' that closes it, past a bracketed internal subset.
            size_t subset = text.find_first_of("[>", at);
            if (subset == std::string_view::npos) return subset;
            if (text[subset] == '[') {
                // Declarations inside the subset end in '>' too, so the search for the closing one
                // starts only at the ']'.
                subset = text.find(']', subset);
                if (subset == std::string_view::npos) return subset;
            }
            end = text.find('>', subset);
            if (end == std::string_view::npos) return end;
            at = end + 1;
        } else {
            // Any other '<' ends the prolog, even that of a closing tag; svgSize then finds an
            // empty name and rejects it.
            return at;
        }
    }
}

// A length in pixels: a number and an optional absolute unit.
std::optional<int64_t> pixels(std::string_view value) {
    value = trimmed(value);
    size_t numberEnd = 0;
    // An 'e' belongs to the number only when a digit or sign follows: "1e3px" splits into "1e3"
    // and "px", but "2em" into "2" and "em", which is then refused as a relative unit.
    while (numberEnd < value.size() &&
           ((value[numberEnd] >= '0' && value[numberEnd] <= '9') || value[numberEnd] == '.' ||
            value[numberEnd] == '+' || value[numberEnd] == '-' ||
            ((value[numberEnd] == 'e' || value[numberEnd] == 'E') && numberEnd > 0 &&
             numberEnd + 1 < value.size() &&
             ((value[numberEnd + 1] >= '0' && value[numberEnd + 1] <= '9') ||
              value[numberEnd + 1] == '-' || value[numberEnd + 1] == '+'))))
        ++numberEnd;
    std::optional<double> number = parseCLocaleDouble(value.substr(0, numberEnd));
    if (!number || !std::isfinite(*number) || *number <= 0) return std::nullopt;
    std::string unit = asciiLowercased(trimmed(value.substr(numberEnd)));
    double scale;
    if (unit.empty() || unit == "px")
        scale = 1;
    else if (unit == "in")
        scale = 96;
    else if (unit == "cm")
        scale = 96 / 2.54;
    else if (unit == "mm")
        scale = 96 / 25.4;
    else if (unit == "pt")
        scale = 96.0 / 72;
    else if (unit == "pc")
        scale = 16;
    else
        return std::nullopt;  // %, em, ex: relative to what shows the drawing
    // Rounds to the nearest pixel: "10mm" is 37.795 and gives 38. What rounds to 0 gives no size,
    // and the upper bound keeps the cast within int64_t.
    double result = std::floor(*number * scale + 0.5);
    if (result < 1 || result > 1e9) return std::nullopt;
    return int64_t(result);
}

}  // namespace

std::optional<SvgSize> svgSize(const ImageBytes& bytes) {
    std::string head(kSvgHeadBytes, '\0');
    // Cut to the count read, so that the NUL padding behind a short file is not scanned as text.
    head.resize(bytes.readUpTo(0, head.data(), head.size()));
    std::string_view text(head);
    size_t at = rootElementStart(text);
    if (at == std::string_view::npos) return std::nullopt;
    size_t nameEnd = at + 1;
    while (nameEnd < text.size() && isNameChar(text[nameEnd])) ++nameEnd;
    std::string_view name = text.substr(at + 1, nameEnd - at - 1);
    if (size_t colon = name.rfind(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);  // "svg:svg"
    if (name != "svg") return std::nullopt;

    SvgSize size;
    at = nameEnd;
    for (;;) {
        at = skipSpace(text, at);
        if (at >= text.size()) return std::nullopt;  // the start tag does not end in the head
        // Quoted values are jumped over whole below, so a '/' or '>' inside one is not mistaken
        // for the end of the tag.
        if (text[at] == '>' || text[at] == '/') break;
        size_t attributeEnd = at;
        while (attributeEnd < text.size() && isNameChar(text[attributeEnd])) ++attributeEnd;
        if (attributeEnd == at) return std::nullopt;
        std::string_view attribute = text.substr(at, attributeEnd - at);
        at = skipSpace(text, attributeEnd);
        if (at >= text.size() || text[at] != '=') return std::nullopt;
        at = skipSpace(text, at + 1);
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::nullopt;
        size_t close = text.find(text[at], at + 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view value = text.substr(at + 1, close - at - 1);
        at = close + 1;
        // Names are compared whole and with case, so "stroke-width" does not count as a width.
        if (attribute == "width") size.width = pixels(value);
        if (attribute == "height") size.height = pixels(value);
    }
    // Reached also with both fields empty, which tells an SVG without a usable size from a file
    // that is no SVG.
    return size;
}

}  // namespace kel::media
