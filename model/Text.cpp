/*
 * Checks, repairs, normalizes, trims and converts UTF-8 text. Comparison and hashing both rest on
 * the same composed form, so texts that are canonically equal also hash alike. Functions that hand
 * text to ICU replace malformed bytes first, except the white space trimming, which stops at them.
 * Pure ASCII takes shorter ways that give the same result.
 */
#include "model/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "model/Hasher.h"
#include "model/Unicode.h"

namespace kel {

namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t need;
    // Limits for the second byte only; later bytes may be 80 to BF. E0 and F0 raise the lower
    // limit to refuse overlong forms, ED lowers the upper one to refuse surrogates, and F4 lowers
    // it to stop at U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end of the text is malformed.
        if (i + k >= s.size()) return 0;
        unsigned char b = byte(i + k);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
    }
    return need + 1;
}

}  // namespace

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t n = utf8SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string lossyUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) {
        size_t n = utf8SequenceLength(bytes, i);
        if (n == 0) {
            // One U+FFFD for each byte that starts no well-formed sequence: E2 82 followed by "A"
            // gives two of them, then "A".
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string toNFC(std::string_view text) {
    // ASCII text is its own composed form.
    if (isAscii(text)) return std::string(text);
    std::string valid = lossyUtf8(text);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(valid);
    UErrorCode status = U_ZERO_ERROR;
    if (nfcNormalizer().isNormalized(u, status) && U_SUCCESS(status)) return valid;
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = nfcNormalizer().normalize(u, status);
    // If ICU fails, the repaired text is returned without being normalized.
    if (U_FAILURE(status)) return valid;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both must be ASCII for differing bytes to settle it: the Kelvin sign U+212A composes to the
    // plain letter "K", so an ASCII text can equal one that isn't.
    if (isAscii(a) && isAscii(b)) return false;
    return toNFC(a) == toNFC(b);
}

uint64_t canonicalHash(std::string_view text) {
    Hasher h;
    if (isAscii(text)) {
        h.feed(text);
    } else {
        h.feed(std::string_view(toNFC(text)));
    }
    return h.value();
}

std::string formatDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 gives "0.1".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<int64_t> parseInt64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    // from_chars accepts a minus but no plus, so the plus is skipped here. "+5" gives 5, while
    // "+-5" is refused instead of being read as -5.
    if (*first == '+') {
        ++first;
        if (text.size() > 1 && text[1] == '-') return std::nullopt;
    }
    int64_t value = 0;
    auto result = std::from_chars(first, text.data() + text.size(), value);
    // The whole text must be used: "5 " fails, and so does 9223372036854775808, one above the
    // largest value.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    if (*first == '+') {
        ++first;
        if (text.size() > 1 && text[1] == '-') return std::nullopt;
    }
    double value = 0;
    auto result = std::from_chars(first, text.data() + text.size(), value);
    // A number out of range, such as "1e999", gives nothing rather than infinity.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The result is a view into the given text and is valid only as long as that text is.
std::string_view trimmed(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

namespace {

bool isWhiteSpaceWithoutLineBreak(UChar32 c) {
    // The space separators include the no-break space U+00A0 but neither line feeds nor U+2028, so
    // line breaks stay.
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

std::string_view trimmedWhiteSpace(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // c is negative for a malformed sequence, which counts as text and ends the trimming.
        if (c < 0 || !isWhiteSpaceWithoutLineBreak(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Steps back no further than `start`, so the two trims can't cross.
        U8_PREV(s, start, previous, c);
        if (c < 0 || !isWhiteSpaceWithoutLineBreak(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string lowercased(std::string_view text) {
    if (isAscii(text)) return asciiLowercased(text);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(lossyUtf8(text));
    // The root locale keeps the result independent of the user's language; Turkish rules would
    // turn "I" into a dotless i.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::optional<double> parseCLocaleDouble(std::string_view text) {
    // Without this test an empty text would pass the end check below and read as 0.
    if (text.empty()) return std::nullopt;
    unsigned char first = static_cast<unsigned char>(text.front());
    // strtod skips leading white space by itself, so it is refused beforehand.
    if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
    // Created once and kept, so the decimal sign is a point whatever locale the process has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string copy(text);  // strtod needs a terminated string
    if (copy.find('\0') != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double value = strtod_l(copy.c_str(), &end, cLocale);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

}  // namespace kel
