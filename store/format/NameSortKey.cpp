/*
 * Turns names into byte strings whose plain byte order is the wanted name order. A v2 key takes
 * either a short path for ASCII or a general one through folding, decomposition and mark removal;
 * both write the same five sections, so a later section decides only when the earlier ones are
 * equal. The primary section takes its bytes from a rank table and a weight cache, which are
 * ordered by the same collator that builds icu keys, so the locale affects both kinds. The
 * collator, the ranks and the shared weights are set up on first use and last as long as the
 * process.
 */
#include "store/format/NameSortKey.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include "model/Text.h"
#include "model/Unicode.h"

namespace kel {

namespace {

using Bytes = NameSortKey::Bytes;

// ---------------------------------------------------------------------------
// The collator of the current locale: numeric collation, tertiary strength.
// It orders the v2 base characters and builds icu keys. Opened once, on
// first use, and never closed.

struct Collation {
    UCollator* collator = nullptr;  // never closed
    std::string locale;             // the locale identifier keys record
    std::string version;            // ICU and collation versions
};

// The POSIX locale (a process started with LANG=C) collates ASCII by code
// point, uppercase before all lowercase: names would not sort as people
// expect. Such a process gets the root collation instead.
std::string collationLocale() {
    std::string name = icu::Locale::getDefault().getName();
    if (name.empty() || name == "en_US_POSIX" || name == "c" || name == "C" || name == "POSIX")
        return "root";
    return name;
}

const Collation& collation() {
    // The initializer runs once, and threads that arrive meanwhile wait for its result. A failure
    // is kept as well: the null collator then stays for the life of the process and code points
    // decide the order.
    static const Collation shared = [] {
        Collation c;
        // Set before the collator is opened, so the locale is known even when opening fails.
        c.locale = collationLocale();
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(c.locale == "root" ? "" : c.locale.c_str(), &status);
        // A warning is not a failure here: ICU reports one when it falls back to a parent locale
        // or to the root, and that collator is accepted.
        if (!collator || U_FAILURE(status)) {
            if (collator) ucol_close(collator);
            return c;
        }
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_TERTIARY, &status);
        // ICU calls do nothing once status holds a failure, so this single test covers both
        // attributes.
        if (U_FAILURE(status)) {
            ucol_close(collator);
            return c;
        }
        c.collator = collator;
        UVersionInfo v;
        char text[U_MAX_VERSION_STRING_LENGTH];
        ucol_getVersion(collator, v);
        u_versionToString(v, text);
        c.version = std::string(U_ICU_VERSION) + "/" + text;
        return c;
    }();
    return shared;
}

// Each thread compares and builds keys with its own clone of the shared
// collator, so no thread ever waits for another and no ICU object is used
// by two threads at once.
UCollator* threadCollator() {
    struct Clone {
        UCollator* collator = nullptr;
        // Runs when the thread ends, so a clone lives as long as its thread.
        ~Clone() {
            if (collator) ucol_close(collator);
        }
    };
    thread_local Clone clone;
    if (!clone.collator) {
        UCollator* shared = collation().collator;
        if (!shared) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_clone(shared, &status);
        if (U_FAILURE(status) || !c) return shared;
        clone.collator = c;
    }
    return clone.collator;
}

// The "localized standard" order of two strings: the collator's, or code
// points when there is no collator.
bool ordersBefore(const icu::UnicodeString& a, const icu::UnicodeString& b) {
    if (UCollator* c = threadCollator())
        return ucol_strcoll(c, a.getBuffer(), a.length(), b.getBuffer(), b.length()) == UCOL_LESS;
    return a.compareCodePointOrder(b) < 0;
}

// ---------------------------------------------------------------------------
// The order of printable ASCII.

struct AsciiOrder {
    std::vector<icu::UnicodeString> baseCharacters;  // 60, in collation order
    // Indexed by ASCII code; 0 means no rank, which is the case for control characters and the
    // digits 1 to 9.
    std::array<uint8_t, 128> ranks{};
    uint8_t numberMarker = 0;
};

const AsciiOrder& asciiOrder() {
    static const AsciiOrder order = [] {
        AsciiOrder o;
        std::vector<char16_t> chars;
        for (char16_t c = 0x20; c <= 0x7E; ++c) {
            // Capitals share the rank of their small letter, and '0' stands in for every digit, so
            // 95 printable characters less 26 and 9 leave 60.
            if ((c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9')) continue;
            chars.push_back(c);
        }
        // Stable, so characters the collator finds equal stay in code point order and the ranks
        // come out the same on each run.
        std::stable_sort(chars.begin(), chars.end(), [](char16_t a, char16_t b) {
            return ordersBefore(icu::UnicodeString(a), icu::UnicodeString(b));
        });
        for (size_t k = 0; k < chars.size(); ++k) {
            char16_t c = chars[k];
            o.baseCharacters.emplace_back(c);
            // Ranks are even and run from 2 to 120. That keeps 0 free for the section terminator
            // and leaves an odd value on either side of each rank for the weights of non-ASCII
            // scalars.
            uint8_t rank = static_cast<uint8_t>(2 * k + 2);
            o.ranks[c] = rank;
            if (c >= 'a' && c <= 'z') o.ranks[c - 32] = rank;
        }
        // A number token begins with the rank of '0', so numbers sort against letters and
        // punctuation where the digit zero would.
        o.numberMarker = o.ranks['0'];
        return o;
    }();
    return order;
}

// The odd byte that places a non-ASCII scalar among the base characters:
// after the rank of every base character ordered before it.
uint8_t computeWeight(UChar32 c) {
    const AsciiOrder& order = asciiOrder();
    icu::UnicodeString s(c);
    // The binary search needs baseCharacters sorted by the very comparison used here. It ends with
    // lo as the number of base characters ordered before s.
    size_t lo = 0, hi = order.baseCharacters.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (ordersBefore(order.baseCharacters[mid], s))
            lo = mid + 1;
        else
            hi = mid;
    }
    // The last base character before s has rank 2 * lo and the next one 2 * lo + 2, so the result
    // falls between them. A scalar after all 60 gets 121, one before them all gets 1.
    return static_cast<uint8_t>(2 * lo + 1);
}

uint8_t scalarWeight(UChar32 c) {
    // Weights never change once computed, so each thread keeps the ones it
    // used in front of the shared cache and rarely takes the lock.
    static std::mutex lock;
    static std::unordered_map<UChar32, uint8_t> shared;
    thread_local std::unordered_map<UChar32, uint8_t> local;
    if (auto it = local.find(c); it != local.end()) return it->second;
    {
        std::lock_guard guard(lock);
        if (auto it = shared.find(c); it != shared.end()) {
            local.emplace(c, it->second);
            return it->second;
        }
    }
    // Computed without the lock, so a slow comparison holds up no other thread. Two threads may
    // compute the same scalar at once; they reach the same weight, and the second store changes
    // nothing.
    uint8_t weight = computeWeight(c);
    {
        std::lock_guard guard(lock);
        shared[c] = weight;
    }
    local.emplace(c, weight);
    return weight;
}

// ---------------------------------------------------------------------------
// Unicode helpers.

// The value of a digit (ASCII, or a decimal or digit numeric type with a
// whole value 0 to 9), else -1.
int digitValue(UChar32 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c < 0x80) return -1;
    int type = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
    // Leaves out the general numeric type, such as fractions and Roman numerals. An Arabic-Indic
    // five passes and counts as 5, so it sorts with the ASCII digit.
    if (type != U_NT_DECIMAL && type != U_NT_DIGIT) return -1;
    double v = u_getNumericValue(c);
    // Also catches the large negative number ICU returns for a character without a numeric value.
    if (v < 0 || v > 9 || v != std::floor(v)) return -1;
    return static_cast<int>(v);
}

std::u32string scalars(const icu::UnicodeString& s) {
    std::u32string out;
    out.reserve(static_cast<size_t>(s.length()));
    // moveIndex32 steps over a surrogate pair as one, so the sections count scalars and not UTF-16
    // units.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        out.push_back(static_cast<char32_t>(s.char32At(i)));
    return out;
}

const icu::Normalizer2& normalizer(bool decompose) {
    return decompose ? nfdNormalizer() : nfcNormalizer();
}

// Full-width and half-width forms become their ordinary forms.
icu::UnicodeString widthFolded(const icu::UnicodeString& s) {
    icu::UnicodeString out;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString d;
        // Only width variants are replaced: full-width "Ａ" becomes "A", while other compatibility
        // characters, such as superscripts and ligatures, stay as they are.
        if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkdNormalizer().getDecomposition(c, d))
            out.append(d);
        else
            out.append(c);
    }
    return out;
}

// The name folded case- and width-insensitively, canonically decomposed:
// the text of the marks section.
icu::UnicodeString decomposedFolding(const icu::UnicodeString& name) {
    icu::UnicodeString s = widthFolded(name);
    // Full case folding can lengthen the text: "ß" becomes "ss", so "Straße" and "strasse" share a
    // primary section and are told apart further on.
    s.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    return normalizer(true).normalize(s, status);
}

// The decomposed folding made diacritic-insensitive too: its nonspacing
// marks removed and the rest recomposed. The text of the primary section.
icu::UnicodeString withoutDiacritics(const icu::UnicodeString& decomposed) {
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        UChar32 c = decomposed.char32At(i);
        // The text is already decomposed, so "é" arrives as "e" and a combining accent, and only
        // the "e" is kept. The accent still counts in the marks section.
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    }
    UErrorCode status = U_ZERO_ERROR;
    // Decomposition also split Hangul syllables into their letters; recomposing makes each one
    // scalar again.
    return normalizer(false).normalize(kept, status);
}

// ---------------------------------------------------------------------------
// Sections.

void appendNumberToken(const std::vector<uint8_t>& digits, Bytes& key) {
    // Leading zeros are dropped but the last digit is kept, so "007" is stored as 7 and "000" as a
    // single 0. The zero-run section records what was dropped.
    size_t start = 0;
    while (start + 1 < digits.size() && digits[start] == 0) ++start;
    size_t kept = digits.size() - start;
    key.push_back(asciiOrder().numberMarker);
    // The digit count comes before the digits, so a longer number sorts after a shorter one: "2"
    // gives 1, 3 and "10" gives 2, 2, 1 after the marker. A run above 255 digits has its count
    // held at 255, but its digits are still all written.
    key.push_back(static_cast<uint8_t>(std::min<size_t>(kept, 255)));
    // Digits are stored plus one, so a token contains no zero byte that could pass for the end of
    // the section.
    for (size_t i = start; i < digits.size(); ++i)
        key.push_back(static_cast<uint8_t>(digits[i] + 1));
}

uint8_t letterExpansion(UChar32 c, const char*& letters) {
    // These letters have no canonical decomposition, so removing marks leaves them whole. Only
    // small letters are listed because the text has been case-folded.
    switch (c) {
        case 0x00E6:
            letters = "ae";
            return 2;
        case 0x0153:
            letters = "oe";
            return 2;
        case 0x00F8:
            letters = "o";
            return 1;
        case 0x0111:
            letters = "d";
            return 1;
        case 0x0142:
            letters = "l";
            return 1;
        default:
            return 0;
    }
}

bool isIgnoredCategory(UChar32 c) {
    switch (u_charType(c)) {
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
            return true;
        default:
            return false;
    }
}

void appendPrimary(const std::u32string& foldedScalars, Bytes& key) {
    const AsciiOrder& order = asciiOrder();
    std::vector<uint8_t> run;
    for (char32_t c : foldedScalars) {
        // Digits are collected first, because a token starts with its length and so can be written
        // only when the run has ended.
        if (int v = digitValue(static_cast<UChar32>(c)); v >= 0) {
            run.push_back(static_cast<uint8_t>(v));
            continue;
        }
        if (!run.empty()) {
            appendNumberToken(run, key);
            run.clear();
        }
        if (c < 0x80) {
            // Characters without a rank write nothing; a 0 here would read as the end of the
            // section.
            if (uint8_t rank = order.ranks[c]) key.push_back(rank);
            continue;
        }
        const char* letters = nullptr;
        // "æ" writes the ranks of "a" and "e", so "æon" and "aeon" have equal primary sections and
        // differ in a later one.
        if (uint8_t n = letterExpansion(static_cast<UChar32>(c), letters)) {
            for (uint8_t i = 0; i < n; ++i)
                key.push_back(order.ranks[static_cast<unsigned char>(letters[i])]);
            continue;
        }
        if (isIgnoredCategory(static_cast<UChar32>(c))) continue;
        // For example U+30A2 becomes U+3042, so a name in katakana sorts beside the same name in
        // hiragana.
        uint32_t shown = (c >= 0x30A1 && c <= 0x30F6) ? c - 0x60 : c;  // katakana onto hiragana
        // The weight places the scalar among the ASCII ranks; the three code point bytes then
        // order scalars that share a weight.
        key.push_back(scalarWeight(static_cast<UChar32>(c)));
        key.push_back(static_cast<uint8_t>(shown >> 16));
        key.push_back(static_cast<uint8_t>(shown >> 8));
        key.push_back(static_cast<uint8_t>(shown));
    }
    if (!run.empty()) appendNumberToken(run, key);
    // Lower than any rank or weight, so a name sorts before a longer one that begins with it.
    key.push_back(0x00);
}

// One byte per maximal digit run: its leading zeros + 1 (every digit + 1
// for a run of zeros), at most 255. No terminator.
void appendZeroRuns(const std::u32string& nameScalars, Bytes& key) {
    bool inRun = false, leading = false;
    size_t zeros = 0;
    auto flush = [&] {
        if (inRun) key.push_back(static_cast<uint8_t>(std::min<size_t>(zeros + 1, 255)));
    };
    for (char32_t c : nameScalars) {
        int v = digitValue(static_cast<UChar32>(c));
        if (v < 0) {
            flush();
            inRun = false;
            continue;
        }
        if (!inRun) {
            inRun = true;
            leading = true;
            zeros = 0;
        }
        // "a00b5" gives 3 and 1. Zeros after the first other digit do not count, so "100" gives 1,
        // and "7", "07", "007" give 1, 2, 3 and sort in that order.
        if (leading && v == 0)
            ++zeros;
        else
            leading = false;
    }
    flush();
}

void appendMarks(const std::u32string& decomposed, Bytes& key) {
    for (char32_t g : decomposed) {
        // "é" writes 1, 2, 3, 1 and "e" writes 1. Whatever follows a plain "e", another character
        // or the terminator, is below 2, so the unaccented name comes first.
        if (u_charType(static_cast<UChar32>(g)) == U_NON_SPACING_MARK) {
            key.push_back(2);
            key.push_back(static_cast<uint8_t>(g >> 8));
            key.push_back(static_cast<uint8_t>(g));
        } else {
            key.push_back(1);
        }
    }
    key.push_back(0x00);
}

void appendCase(const std::u32string& nameScalars, Bytes& key) {
    // Small letters get the lower value, so "readme" sorts before "Readme". This is the last
    // section and needs no terminator.
    for (char32_t c : nameScalars)
        key.push_back(u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) ? 2 : 1);
}

// Every section from ASCII alone: folding is lowercasing, decomposition
// changes nothing, and no ICU call is needed.
Bytes asciiV2Key(std::string_view name) {
    // "File07" gives the ranks of f, i, l, e, then marker, 1, 8, 0; zero runs 2, 0; marks six
    // times 1, 0; the text "file07", 0; case 2, 1, 1, 1, 1, 1. A change to any section must be
    // made in v2KeyWithoutAsciiShortcut too, or the two paths stop agreeing.
    const AsciiOrder& order = asciiOrder();
    Bytes key;
    key.reserve(name.size() * 5 + 8);
    std::vector<uint8_t> run;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= '0' && c <= '9') {
            run.push_back(static_cast<uint8_t>(c - '0'));
            continue;
        }
        if (!run.empty()) {
            appendNumberToken(run, key);
            run.clear();
        }
        if (uint8_t rank = order.ranks[c]) key.push_back(rank);
    }
    if (!run.empty()) appendNumberToken(run, key);
    key.push_back(0x00);
    std::u32string nameScalars(name.begin(), name.end());
    appendZeroRuns(nameScalars, key);
    key.push_back(0x00);
    key.insert(key.end(), name.size(), 1);  // marks: no nonspacing marks
    key.push_back(0x00);
    for (char ch : name) key.push_back(static_cast<uint8_t>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch));
    key.push_back(0x00);
    for (char ch : name) key.push_back(ch >= 'A' && ch <= 'Z' ? 2 : 1);
    return key;
}

}  // namespace

std::optional<NameSortKey::Kind> NameSortKey::kindFromRawValue(std::string_view text) {
    if (text == "v2") return Kind::v2;
    if (text == "icu") return Kind::icu;
    return std::nullopt;
}

NameSortKey::Kind NameSortKey::kindFromJson(const Json& value) {
    std::string text = json::asString(value);
    if (auto kind = kindFromRawValue(text)) return *kind;
    throw DecodingError::dataCorrupted(
        "Cannot initialize NameSortKey.Kind from invalid String value " + text);
}

NameSortKey::Bytes NameSortKey::v2Key(std::string_view name) {
    if (isAscii(name)) return asciiV2Key(name);
    return v2KeyWithoutAsciiShortcut(name);
}

NameSortKey::Bytes NameSortKey::v2KeyWithoutAsciiShortcut(std::string_view name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(lossyUtf8(name));
    icu::UnicodeString decomposed = decomposedFolding(text);
    std::u32string primary = scalars(withoutDiacritics(decomposed));
    // Zero runs and case are read from the unfolded text, since folding has already erased the
    // case.
    std::u32string nameScalars = scalars(text);
    Bytes key;
    key.reserve(2 * primary.size() * 2 + 32 + nameScalars.size() * 4 + name.size() * 2);
    appendPrimary(primary, key);
    appendZeroRuns(nameScalars, key);
    key.push_back(0x00);
    appendMarks(scalars(decomposed), key);
    icu::UnicodeString lower(text);
    // The root locale keeps this section independent of the process's language; Turkish rules, for
    // instance, would lowercase "I" to a dotless letter.
    lower.toLower(icu::Locale::getRoot());
    std::string lowerUtf8;
    lower.toUTF8String(lowerUtf8);
    key.insert(key.end(), lowerUtf8.begin(), lowerUtf8.end());
    key.push_back(0x00);
    appendCase(nameScalars, key);
    return key;
}

std::optional<NameSortKey::Bytes> NameSortKey::icuKey(std::string_view name) {
    UCollator* collator = threadCollator();
    if (!collator) return std::nullopt;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(lossyUtf8(name));
    int32_t n = text.length();
    Bytes key(static_cast<size_t>(6 * n + 16), 0);
    int32_t length = ucol_getSortKey(collator, text.getBuffer(), n, key.data(),
                                     static_cast<int32_t>(key.size()));
    // ucol_getSortKey returns the length it needs even when the buffer is too small, so one retry
    // with that size is enough.
    if (length > static_cast<int32_t>(key.size())) {
        key.assign(static_cast<size_t>(length), 0);
        length = ucol_getSortKey(collator, text.getBuffer(), n, key.data(), length);
    }
    // Cuts off the unused rest of the buffer. The ICU key ends with its own zero byte, which
    // separates it from the zero runs.
    key.resize(static_cast<size_t>(std::max(length, 0)));
    std::u32string nameScalars = scalars(text);
    appendZeroRuns(nameScalars, key);
    key.push_back(0x00);
    // The raw bytes of the name make keys differ even for names the collator finds equal.
    key.insert(key.end(), name.begin(), name.end());
    return key;
}

NameSortKey::Bytes NameSortKey::key(std::string_view name, Kind kind) {
    if (kind == Kind::icu) {
        if (auto k = icuKey(name)) return std::move(*k);
    }
    return v2Key(name);
}

NameSortKey::Kind NameSortKey::effectiveKind(Kind kind) {
    // icuKey gives nothing exactly when this shared collator is null, so the kind reported here is
    // the kind that key() really builds.
    return kind == Kind::icu && collation().collator ? Kind::icu : Kind::v2;
}

std::string NameSortKey::version(Kind kind) {
    // The ICU part changes with the library and its collation data. A change to the sections added
    // here shows only if the "icu.1" prefix changes with it, and the same holds for "v2.1".
    if (effectiveKind(kind) == Kind::icu) return "icu.1/" + collation().version;
    return "v2.1";
}

std::string NameSortKey::localeIdentifier() {
    return collation().locale;
}

}  // namespace kel
