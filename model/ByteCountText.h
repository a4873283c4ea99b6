// The one formatter of byte counts in exports and on screen: a signed
// 64-bit count as text in a size unit, with decimal (SI) units, fixed
// fraction digits per unit, half-up rounding and the separators of a
// locale. Its rules are its own (not the data model's or the command line's
// byte texts), so files read the same whatever produced them.
//
// A plain value; safe to share between threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/SizeUnit.h"

namespace kel {

struct ByteCountText {
    SizeUnit unit = SizeUnit::automatic;
    std::string decimalSeparator = ".";
    // Empty turns grouping off.
    std::string groupingSeparator = ",";
    // Exports write zero in words ("Zero KB"); the screens write the number
    // like any other count ("0 bytes", "0 KB", "0 MB").
    bool zeroInWords = true;
    // Before a negative count. Exports write the ASCII hyphen-minus that
    // spreadsheets and scripts read; the screens write the minus sign
    // (U+2212), as they do before every size change.
    std::string minusSign = "-";

    ByteCountText() = default;
    ByteCountText(SizeUnit unit, std::string decimalSeparator, std::string groupingSeparator)
        : unit(unit),
          decimalSeparator(std::move(decimalSeparator)),
          groupingSeparator(std::move(groupingSeparator)) {}
    // The separators of ICU's decimal format symbols for the locale (an ICU
    // locale name); "." and "," where the locale supplies none. The process
    // locale plays no part.
    static ByteCountText forLocale(SizeUnit unit, std::string_view locale);

    // "Zero bytes" / "Zero KB" for 0 (in words), "1 byte", "12,345 bytes", "1.2 MB",
    // "-9.22 EB" (minusSign first). Never fails, for every count including
    // the most negative.
    std::string string(int64_t byteCount) const;

    // The digits of v, grouped by threes from the right when the grouping
    // separator is not empty.
    std::string groupedDigits(uint64_t v) const;

    struct Scaled {
        uint64_t integer;
        uint64_t fraction;
        int digits;
    };
    // m in unit k (1 KB … 6 EB), rounded half up to the unit's fraction
    // digits without overflow.
    static Scaled scaled(uint64_t m, int k);
    std::string numberText(const Scaled& s) const;
};

}  // namespace kel
