/*
 * Searches and orders texts through comparison keys. ASCII text takes a byte-wise path without
 * ICU, while other text is decomposed, folded and turned back into UTF-8. A TextNeedle builds its
 * key once, and foundIn builds the haystack's key under the same case setting, so both sides can
 * be compared byte by byte. compareTexts makes a key of each text and leaves the ordering to
 * compareTextKeys, which expects keys, not raw texts.
 */
#include "model/TextMatching.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <stdexcept>

#include "model/Text.h"
#include "model/Unicode.h"

namespace kel {

namespace {

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// NFD(fold(NFD(text))): the canonical caseless form (or just NFD).
std::string decomposedKey(std::string_view text, bool caseSensitive) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(lossyUtf8(text));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString d = nfdNormalizer().normalize(u, status);
    // A failed normalisation falls back to the undecomposed text, so there is a key in every case.
    if (U_FAILURE(status)) d = u;
    // Folding can leave text that is no longer in canonical decomposed form, hence the second
    // pass. "É" becomes "E" + U+0301, then "e" + U+0301, the bytes 65 CC 81.
    if (!caseSensitive) {
        d.foldCase(U_FOLD_CASE_DEFAULT);
        status = U_ZERO_ERROR;
        icu::UnicodeString again = nfdNormalizer().normalize(d, status);
        if (U_SUCCESS(status)) d = again;
    }
    std::string out;
    d.toUTF8String(out);
    return out;
}

// True when the code point starting at `pos` continues the character before
// it (a combining mark or other grapheme extender), so that a match may not
// end just before it.
bool continuesCharacter(std::string_view s, size_t pos) {
    // A match that reaches the end of the text has nothing after it that could extend it.
    if (pos >= s.size()) return false;
    auto bytes = reinterpret_cast<const uint8_t*>(s.data());
    int32_t i = static_cast<int32_t>(pos);
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<int32_t>(s.size()), c);
    if (c < 0) return false;
    // The combining class alone misses extenders of class 0, such as the variation selector
    // U+FE0F.
    return u_getCombiningClass(c) != 0 || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

// ASCII haystack, folded ASCII needle.
bool asciiFound(std::string_view haystack, std::string_view needle, bool caseSensitive,
                TextNeedle::Anchor anchor) {
    // equalAt indexes without bounds checks and the end case subtracts the sizes; both rely on
    // this test.
    if (needle.size() > haystack.size()) return false;
    auto equalAt = [&](size_t at) {
        for (size_t j = 0; j < needle.size(); ++j) {
            char h = haystack[at + j];
            // Only the haystack's letter is folded, since the constructor has already lower-cased
            // the needle.
            if ((caseSensitive ? h : asciiLower(h)) != needle[j]) return false;
        }
        return true;
    };
    switch (anchor) {
        case TextNeedle::Anchor::start:
            return equalAt(0);
        case TextNeedle::Anchor::end:
            return equalAt(haystack.size() - needle.size());
        case TextNeedle::Anchor::anywhere:
            if (caseSensitive) return haystack.find(needle) != std::string_view::npos;
            for (size_t at = 0; at + needle.size() <= haystack.size(); ++at)
                if (equalAt(at)) return true;
            return false;
    }
    return false;
}

}  // namespace

// asciiKey_ is computed from key_, so key_ must stay declared before it. It tests the key, not the
// needle: the Kelvin sign U+212A is not ASCII, but its caseless key is "k", which can occur in
// ASCII text.
TextNeedle::TextNeedle(std::string_view needle, bool caseSensitive)
    : key_(isAscii(needle) ? (caseSensitive ? std::string(needle) : asciiLowercased(needle))
                           : decomposedKey(needle, caseSensitive)),
      caseSensitive_(caseSensitive),
      asciiKey_(isAscii(key_)) {}

bool TextNeedle::foundIn(std::string_view haystack, Anchor anchor) const {
    if (key_.empty()) return false;
    if (isAscii(haystack)) {
        // An ASCII text's key is itself (lower-cased); a needle whose key is
        // not ASCII cannot occur in it.
        return asciiKey_ && asciiFound(haystack, key_, caseSensitive_, anchor);
    }
    std::string text = decomposedKey(haystack, caseSensitive_);
    std::string_view h = text;
    if (key_.size() > h.size()) return false;
    switch (anchor) {
        case Anchor::start:
            // "e" is a prefix of the key of "é", but the U+0301 after it makes continuesCharacter
            // refuse the match.
            return h.starts_with(key_) && !continuesCharacter(h, key_.size());
        case Anchor::end:
            return h.ends_with(key_);
        case Anchor::anywhere:
            // A refused occurrence must not hide a later one. For "e" in "ée" the key's bytes are
            // 65 CC 81 65: the hit at 0 is refused, and the search from 1 finds the one at 3.
            for (size_t at = h.find(key_); at != std::string_view::npos; at = h.find(key_, at + 1))
                if (!continuesCharacter(h, at + key_.size())) return true;
            return false;
    }
    return false;
}

std::string textComparisonKey(std::string_view text, bool caseSensitive) {
    // The case of ASCII text survives even when case is ignored, so "File" and "file" have
    // different keys. Compare keys with compareTextKeys, not with ==.
    if (isAscii(text)) return std::string(text);
    return decomposedKey(text, caseSensitive);
}

int compareTextKeys(std::string_view a, std::string_view b, bool caseSensitive) {
    size_t i = 0, j = 0;
    int padding = 0;  // first difference in leading zeros, used last
    while (i < a.size() && j < b.size()) {
        char ca = a[i], cb = b[j];
        // A digit run is compared as a number only when both texts have a digit here; a digit
        // against another character falls through to the byte comparison.
        if (isDigit(ca) && isDigit(cb)) {
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // With leading zeros skipped, the longer run is the larger number, so no value is
            // computed and none can overflow. "file2" against "file10" gives lengths 1 and 2,
            // hence -1.
            size_t la = ei - si, lb = ej - sj;
            if (la != lb) return la < lb ? -1 : 1;
            // Runs of equal length order the same way as text and as numbers.
            int c = a.substr(si, la).compare(b.substr(sj, lb));
            if (c != 0) return c < 0 ? -1 : 1;
            // Only the first difference in padding is kept. "a01" against "a1" skips one zero
            // against none and records 1, which counts only if nothing later differs.
            if (padding == 0 && (si - i) != (sj - j)) padding = (si - i) < (sj - j) ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Bytes of multi-byte UTF-8 characters are 0x80 or above, so asciiLower leaves them alone.
        if (!caseSensitive) {
            ca = asciiLower(ca);
            cb = asciiLower(cb);
        }
        // char may be signed; compared as unsigned, UTF-8 bytes sort in code point order.
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
        ++i;
        ++j;
    }
    // Leftover text outranks padding: "01" against "1a" has recorded 1, yet returns -1 because "a"
    // remains.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return padding;
}

int compareTexts(std::string_view a, std::string_view b, bool caseSensitive) {
    if (isAscii(a) && isAscii(b)) return compareTextKeys(a, b, caseSensitive);
    return compareTextKeys(textComparisonKey(a, caseSensitive), textComparisonKey(b, caseSensitive),
                           caseSensitive);
}

}  // namespace kel
