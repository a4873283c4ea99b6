// Text helpers shared by every module: lossy UTF-8 for display, canonical
// (NFC) comparison through ICU, and locale-free number text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kel {

// True when every byte of `s` is below 0x80.
bool isAscii(std::string_view s);

// True when `bytes` is well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// `bytes` as UTF-8 text with every ill-formed sequence replaced by U+FFFD.
// File names are bytes; this is the form they are shown and exported in.
std::string lossyUtf8(std::string_view bytes);

// The NFC form of `text` (ill-formed UTF-8 is made lossy first).
std::string toNFC(std::string_view text);

// Canonical equivalence: a precomposed letter equals the same letter written
// with a combining mark. Independent of the process locale.
bool canonicallyEqual(std::string_view a, std::string_view b);

// A hash that agrees with canonicallyEqual.
uint64_t canonicalHash(std::string_view text);

// Shortest text that reads back as the same double, always with the C
// locale's dot ("1.5", "1e+20", "nan", "inf").
std::string formatDouble(double value);

// Strict locale-free parses of a whole text (no surrounding white space).
std::optional<int64_t> parseInt64(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

// ASCII white space trimmed from both ends.
std::string_view trimmed(std::string_view text);

// ASCII lower case (user words such as units and kind names are ASCII).
std::string asciiLowercased(std::string_view text);

// Spaces and tabs trimmed from both ends (the trimming of user words such as
// relative dates, byte counts and kind names).
std::string_view trimmedSpacesAndTabs(std::string_view text);

// White space without line breaks trimmed from both ends: the tab and every
// Unicode space separator (U+0020, U+00A0, U+2000..U+200A, U+3000, ...). A
// line break at either end stays.
std::string_view trimmedWhiteSpace(std::string_view text);

// Full Unicode lower case, independent of the process locale (the root
// locale's rules: "K" (Kelvin sign) becomes "k", "É" becomes "é").
std::string lowercased(std::string_view text);

// Strict C-locale floating-point literal (what strtod accepts in the C
// locale: sign, digits with a dot, exponent, hexadecimal, "inf", "nan"),
// which must make up the whole text; leading white space is refused.
std::optional<double> parseCLocaleDouble(std::string_view text);

}  // namespace kel
