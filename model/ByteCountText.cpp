/*
 * Turns a signed byte count into text such as "-9.22 EB" with integer arithmetic throughout, so no
 * digits are lost to floating point. The sign is split off first and put back last. In between,
 * the magnitude is scaled to a rounded integer and fraction, which are then written as grouped
 * digits, a decimal separator and a unit name. Both tables are indexed by the same unit number, 0
 * for bytes to 6 for EB, so they must change together.
 */
#include "model/ByteCountText.h"
#include "model/IcuText.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace kel {
namespace {

constexpr std::array<std::string_view, 7> kUnitNames{"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
constexpr std::array<int, 7> kFractionDigits{0, 0, 1, 2, 2, 2, 2};

// The largest exponent needed for units up to EB is 16 (18 less two fraction digits). Above 19 the
// result would no longer fit in 64 bits.
uint64_t powerOfTen(int exponent) {
    uint64_t value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

}  // namespace

ByteCountText ByteCountText::forLocale(SizeUnit unit, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale(std::string(locale).c_str());
    icu::DecimalFormatSymbols symbols(icuLocale, status);
    std::string decimal = ".";
    std::string grouping = ",";
    if (U_SUCCESS(status)) {
        std::string d = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        std::string g =
            utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
        // An empty symbol keeps the default, so a locale cannot turn grouping off here.
        if (!d.empty()) decimal = d;
        if (!g.empty()) grouping = g;
    }
    return ByteCountText(unit, std::move(decimal), std::move(grouping));
}

ByteCountText::Scaled ByteCountText::scaled(uint64_t m, int k) {
    const int d = kFractionDigits[size_t(k)];
    const uint64_t q = powerOfTen(3 * k - d);
    // (m + q/2) / q without forming m + q/2, which could overflow.
    const uint64_t half = q / 2;
    uint64_t s = m / q;
    // For MB, q is 100,000: 1,250,000 gives s = 12 and remainder 50,000, which rounds up to 13 and
    // is split into 1 and 3 below. Comparing with q - half rather than half keeps q = 1 from
    // rounding up, since half is then 0.
    if (m % q >= q - half) ++s;
    const uint64_t p = powerOfTen(d);
    return {s / p, s % p, d};
}

std::string ByteCountText::groupedDigits(uint64_t v) const {
    std::string digits = std::to_string(v);
    if (digits.size() <= 3 || groupingSeparator.empty()) return digits;
    std::string out;
    out.reserve(digits.size() + (digits.size() / 3) * groupingSeparator.size());
    size_t lead = digits.size() % 3;
    // Six digits start with a full group; a lead of 0 would put a separator first.
    if (lead == 0) lead = 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += groupingSeparator;
        out.append(digits, i, 3);
    }
    return out;
}

std::string ByteCountText::numberText(const Scaled& s) const {
    std::string out = groupedDigits(s.integer);
    if (s.digits >= 1 && s.fraction != 0) {
        std::string fraction = std::to_string(s.fraction);
        // Restores leading zeros: fraction 5 with two digits becomes "05", so the text reads 1.05
        // and not 1.5. Trailing zeros then go, so 1.20 reads 1.2.
        fraction.insert(0, size_t(s.digits) - std::min(fraction.size(), size_t(s.digits)), '0');
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        out += decimalSeparator;
        out += fraction;
    }
    return out;
}

std::string ByteCountText::string(int64_t n) const {
    if (n == 0 && zeroInWords) return unit == SizeUnit::bytes ? "Zero bytes" : "Zero KB";
    // Unsigned negation is defined even for the most negative count, whose magnitude 2^63 does not
    // fit in int64_t.
    const uint64_t m = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    const char* byteWord = m == 1 ? " byte" : " bytes";
    std::string text;
    auto unitText = [&](int k) {
        return numberText(scaled(m, k)) + " " + std::string(kUnitNames[size_t(k)]);
    };
    switch (unit) {
        case SizeUnit::bytes:
            text = groupedDigits(m) + byteWord;
            break;
        case SizeUnit::kb:
            text = unitText(1);
            break;
        case SizeUnit::mb:
            text = unitText(2);
            break;
        case SizeUnit::gb:
            text = unitText(3);
            break;
        case SizeUnit::automatic:
            if (m < 1000) {
                text = groupedDigits(m) + byteWord;
            } else {
                int k = 1;
                // Rounding can reach the next unit: 999,999 becomes 1000 KB, so the loop moves on
                // to 1 MB. Each step rescales m itself, so rounding errors do not add up.
                Scaled s = scaled(m, k);
                while (k < 6 && s.integer >= 1000) s = scaled(m, ++k);
                text = numberText(s) + " " + std::string(kUnitNames[size_t(k)]);
            }
            break;
    }
    return n < 0 ? minusSign + text : text;
}

}  // namespace kel
