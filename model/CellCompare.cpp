// The comparison of cells shared by query tests and every sort of records,
// and the text form of cells that text tests see.
#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "model/CellValue.h"
#include "model/DateCoding.h"
#include "model/NumberText.h"
#include "model/SortKey.h"
#include "model/Text.h"
#include "model/TextMatching.h"

namespace kel {

// The whole trimmed text must be a number: " 12 " reads as 12, while "12abc" yields nothing
// because strtod_l stops before the end. strtod_l also accepts spellings such as "nan", so a
// result can be NaN and callers must test for it.
std::optional<double> numberFromText(std::string_view text) {
    std::string trimmed(trimmedWhiteSpace(text));
    // Without the empty test, an empty text would read as 0, since strtod_l would stop at once and
    // its end would equal the end of the text.
    if (trimmed.empty() || trimmed.find('\0') != std::string::npos) return std::nullopt;
    // The "C" locale fixes the decimal separator as a point whatever locale the process runs in.
    // It is created once and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    double value = strtod_l(trimmed.c_str(), &end, cLocale);
    if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
    return value;
}

// d must not be NaN: NaN would pass both range tests and reach the integer cast, which is
// undefined for it. compareNumbers filters it out first.
int compareIntDouble(int64_t i, double d) {
    // Exact: converting a large integer to a double would round it, and the
    // rounding would make equal-looking pairs that are not transitive.
    if (d >= 9223372036854775808.0) return -1;
    if (d < -9223372036854775808.0) return 1;
    // The whole parts decide first, then the fraction breaks a tie. For i = -2 and d = -2.5, t is
    // -2, the whole parts are equal, and d < t gives 1.
    double t = std::trunc(d);
    auto ti = static_cast<int64_t>(t);
    if (i != ti) return i < ti ? -1 : 1;
    if (d > t) return -1;
    if (d < t) return 1;
    return 0;
}

namespace {

template <class T>
int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Two numeric cells (int or double); nothing when either is NaN.
std::optional<int> compareNumbers(const CellValue& a, const CellValue& b) {
    // The kind is tested first because intValue() also rounds doubles; without the test, 2.5 would
    // be compared as 3.
    auto ai = a.kind() == CellValue::Case::integer ? a.intValue() : std::nullopt;
    auto bi = b.kind() == CellValue::Case::integer ? b.intValue() : std::nullopt;
    if (ai && bi) return threeWay(*ai, *bi);
    if (ai) {
        double d = *b.doubleValue();
        if (std::isnan(d)) return std::nullopt;
        return compareIntDouble(*ai, d);
    }
    double da = *a.doubleValue();
    if (std::isnan(da)) return std::nullopt;
    if (bi) return -compareIntDouble(*bi, da);
    double db = *b.doubleValue();
    if (std::isnan(db)) return std::nullopt;
    return threeWay(da, db);
}

// A number cell against the number a text reads as.
std::optional<int> compareNumberWithText(const CellValue& number, std::string_view text) {
    auto parsed = numberFromText(text);
    if (!parsed || std::isnan(*parsed)) return std::nullopt;
    return compareNumbers(number, CellValue::real(*parsed));
}

}  // namespace

std::optional<int> CellValue::compare(const CellValue& a, const CellValue& b, bool caseSensitive) {
    switch (a.kind()) {
        case Case::text:
            if (b.isText()) return compareTexts(*a.stringValue(), *b.stringValue(), caseSensitive);
            if (b.isNumber()) {
                // The number goes first here, so the sign is turned back below. Text "10" against
                // 9 compares 9 with 10, gets -1 and returns 1.
                auto c = compareNumberWithText(b, *a.stringValue());
                if (c) return -*c;
            }
            return std::nullopt;
        case Case::integer:
        case Case::real:
            if (b.isNumber()) return compareNumbers(a, b);
            if (b.isText()) return compareNumberWithText(a, *b.stringValue());
            return std::nullopt;
        case Case::date: {
            if (b.kind() != Case::date) return std::nullopt;
            double x = a.dateValue()->unixSeconds(), y = b.dateValue()->unixSeconds();
            if (std::isnan(x) || std::isnan(y)) return std::nullopt;
            return threeWay(x, y);
        }
        case Case::boolean:
            if (b.kind() != Case::boolean) return std::nullopt;
            return threeWay(*a.boolValue(), *b.boolValue());
    }
    return std::nullopt;
}

int CellValue::sortCompare(const CellValue& a, const CellValue& b) {
    return compareSortKeys(SortKey(a, false), SortKey(b, false));
}

std::string CellValue::textForm() const {
    switch (kind()) {
        case Case::text:
            return std::string(*stringValue());
        case Case::integer:
            return std::to_string(*intValue());
        case Case::real:
            return doubleText(*doubleValue());
        case Case::date:
            return formatISODate(*dateValue());
        case Case::boolean:
            return *boolValue() ? "true" : "false";
    }
    return {};
}

}  // namespace kel
