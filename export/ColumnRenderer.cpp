/*
 * Turns export options into ordered column lists with headers, and record values into the UTF-8
 * text of cells. exportColumns and spreadsheetColumns both put the extra columns first and differ
 * in their header rules. Each entry's optional index steers cellText: when set, it calls that
 * extra column's function; otherwise text looks up the stored value and valueText formats it by
 * kind and column. Both date forms share one UTC formatter, and floating-point values go through
 * std::to_chars, which ignores the process locale.
 */
#include "export/ColumnRenderer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/Text.h"

namespace kel {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date.
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 1 March of year 0, so that a leap day ends a counted year. 1970-01-01 (days
    // 0) traces as era 4, doe 135080, yoe 369, doy 306 and mp 10, giving day 1, month 1, year
    // 1970.
    days += 719468;
    // Division truncates towards zero, so negative days are shifted first to get a floor: -1 gives
    // era -1 and doe 146096, which keeps doe non-negative for the unsigned arithmetic below.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year counted from March, so they belong to the next calendar
    // year.
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Dates beyond about ±2.9 million years are out of the engine's range; they
// are clamped so the arithmetic stays defined.
constexpr double kSecondsLimit = 9.0e13;

std::string utcText(TimePoint date, char separator, const char* suffix) {
    double t = date.referenceSeconds();
    // std::clamp lets NaN through and casting NaN to an integer is undefined, so it becomes
    // reference second 0, printed as 2001-01-01 00:00:00. The clamp handles infinities.
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, -kSecondsLimit, kSecondsLimit);
    // Rounding comes before the floor, so 1.9996 becomes second 2, while -0.5 floors to second -1
    // and prints as 2000-12-31 23:59:59.
    const double milliseconds = std::round(t * 1000.0);  // halves away from zero
    const int64_t s = static_cast<int64_t>(std::floor(milliseconds / 1000.0));
    const int64_t u = s + 978307200;
    int64_t days = u / 86400;
    int64_t rest = u % 86400;
    // Before 1970 the remainder can be negative: u = -1 gives days 0 and rest -1, corrected to day
    // -1 and 86399, which is 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char buffer[64];
    const int hour = int(rest / 3600), minute = int(rest / 60 % 60), second = int(rest % 60);
    if (year >= 1 && year <= 9999) {
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u%c%02d:%02d:%02d%s",
                      static_cast<long long>(year), month, day, separator, hour, minute, second,
                      suffix);
    } else {
        // Outside four-digit years: the signed year in full.
        std::snprintf(buffer, sizeof buffer, "%lld-%02u-%02u%c%02d:%02d:%02d%s",
                      static_cast<long long>(year), month, day, separator, hour, minute, second,
                      suffix);
    }
    return buffer;
}

}  // namespace

// byteText_ must read the member options_, as the parameter has been moved from by then; this
// relies on options_ being declared before byteText_.
ColumnRenderer::ColumnRenderer(ExportOptions options)
    : options_(std::move(options)),
      byteText_(ByteCountText::forLocale(options_.sizeUnit, options_.locale)) {}

bool ColumnRenderer::isDoubleValued(ColumnID column) {
    return column == ColumnID::size || column == ColumnID::duration ||
           column == ColumnID::shutterSpeed;
}

bool ColumnRenderer::isDecimalValued(ColumnID column) {
    return column == ColumnID::fNumber || column == ColumnID::focalLength;
}

std::optional<std::string_view> ColumnRenderer::legacySpreadsheetTitle(ColumnID column) {
    switch (column) {
        case ColumnID::duplicateGroup:
            return std::nullopt;
        case ColumnID::whereFrom:
            return "Where From";
        case ColumnID::audioBitDepth:
            return "Audio Bit Depth";
        case ColumnID::mapsLink:
            return "Maps URL";
        case ColumnID::imageDescription:
            return "Description";
        case ColumnID::fNumber:
            return "FNumber";
        default:
            break;
    }
    const ColumnDescriptor& d = ColumnRegistry::columnDescriptor(column);
    return d.legacyExportTitle ? *d.legacyExportTitle : d.title;
}

std::vector<ExportColumn> ColumnRenderer::extraExportColumns() const {
    std::vector<ExportColumn> columns;
    columns.reserve(options_.extraColumns.size() + options_.columns.size());
    // ColumnID::comments only fills the id; cellText goes by the index i instead. These headers
    // bypass headerWithOverride, so an override for comments does not rename an extra column.
    for (size_t i = 0; i < options_.extraColumns.size(); ++i)
        columns.push_back({ColumnID::comments, lossyUtf8(options_.extraColumns[i].header), i});
    return columns;
}

std::string ColumnRenderer::headerWithOverride(ColumnID column, std::string header) const {
    auto found = options_.headerOverrides.find(column);
    if (found != options_.headerOverrides.end() && !found->second.empty())
        return lossyUtf8(found->second);
    return header;
}

std::vector<ExportColumn> ColumnRenderer::exportColumns() const {
    std::vector<ExportColumn> columns = extraExportColumns();
    for (ColumnID c : options_.columns) {
        const ColumnDescriptor& d = ColumnRegistry::columnDescriptor(c);
        std::string header;
        if (d.legacyExportTitle) {
            header = std::string(*d.legacyExportTitle);
        } else if (options_.legacySkipUntitledColumns) {
            // Skipped before headerWithOverride is asked, so an override cannot bring such a
            // column back.
            continue;
        } else {
            header = std::string(d.title);
        }
        columns.push_back({c, headerWithOverride(c, std::move(header)), std::nullopt});
    }
    return columns;
}

std::vector<ExportColumn> ColumnRenderer::spreadsheetColumns() const {
    std::vector<ExportColumn> columns = extraExportColumns();
    for (ColumnID c : options_.columns) {
        // Unlike in exportColumns, only this column is dropped; others without a legacy title fall
        // back to their plain title.
        if (c == ColumnID::duplicateGroup && options_.legacySkipUntitledColumns) continue;
        const ColumnDescriptor& d = ColumnRegistry::columnDescriptor(c);
        std::string header;
        if (options_.legacyCompatible) {
            header = std::string(legacySpreadsheetTitle(c).value_or(d.title));
        } else {
            header = std::string(d.legacyExportTitle.value_or(d.title));
        }
        columns.push_back({c, headerWithOverride(c, std::move(header)), std::nullopt});
    }
    return columns;
}

std::string ColumnRenderer::text(const FileRecord& record, ColumnID column) const {
    const CellValue* value = record.values.find(column);
    if (column == ColumnID::size && options_.sizeUnit != SizeUnit::bytes) {
        if (value) return byteText_.string(wholeNumber(*value));
        return options_.legacyCompatible ? "Zero KB" : "";
    }
    if (!value) return "";
    return valueText(*value, column);
}

std::string ColumnRenderer::cellText(const FileRecord& record, const ExportColumn& column) const {
    if (column.extra) {
        // The index may come from a list built with other options; out of range, the cell stays
        // empty, as it does when the function is unset or returns nothing.
        if (*column.extra >= options_.extraColumns.size()) return "";
        const ExportExtraColumn& extra = options_.extraColumns[*column.extra];
        if (!extra.value) return "";
        std::optional<std::string> text = extra.value(record);
        return text ? lossyUtf8(*text) : std::string();
    }
    return text(record, column.id);
}

std::string ColumnRenderer::valueText(const CellValue& value, ColumnID column) {
    switch (value.kind()) {
        case CellValue::Case::text:
            return lossyUtf8(*value.stringValue());
        case CellValue::Case::date:
            return dateText(*value.dateValue());
        case CellValue::Case::boolean:
            return *value.boolValue() ? "1" : "0";
        case CellValue::Case::integer: {
            const int64_t n = *value.intValue();
            // The column matters as well as the stored kind: the integer 10000000000000000 becomes
            // "1e+16" under size but keeps all its digits in a plain integer column.
            if (isDoubleValued(column)) return numberText(double(n));
            if (isDecimalValued(column)) return decimalNumberText(double(n));
            return std::to_string(n);
        }
        case CellValue::Case::real: {
            const double x = *value.doubleValue();
            if (isDecimalValued(column)) return decimalNumberText(x);
            return numberText(x);
        }
    }
    return "";
}

int64_t ColumnRenderer::wholeNumber(const CellValue& value) {
    switch (value.kind()) {
        case CellValue::Case::integer:
            return *value.intValue();
        case CellValue::Case::real: {
            const double x = *value.doubleValue();
            // Casting a double outside the int64_t range is undefined, so these checks precede the
            // cast. Exactly -2^63 is representable and reaches it.
            if (!std::isfinite(x)) return 0;
            // 2^63 is exactly representable; anything at or above it saturates.
            if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
            if (x < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(std::trunc(x));
        }
        case CellValue::Case::boolean:
            return *value.boolValue() ? 1 : 0;
        case CellValue::Case::text:
            return parseInt64(*value.stringValue()).value_or(0);
        case CellValue::Case::date:
            return 0;
    }
    return 0;
}

std::string ColumnRenderer::dateText(TimePoint date) {
    return utcText(date, ' ', " +0000");
}

std::string ColumnRenderer::isoDateText(TimePoint date) {
    return utcText(date, 'T', "Z");
}

std::string ColumnRenderer::durationText(double x) {
    // Infinities become 0 here, whereas utcText clamps them to the limit.
    if (!std::isfinite(x)) x = 0;
    x = std::clamp(x, -kSecondsLimit, kSecondsLimit);
    const int64_t s = static_cast<int64_t>(std::trunc(x));
    // 3725 gives 1 hour, 62 - 60 = 2 minutes and 3725 - 3720 = 5 seconds, written "1:02:05";
    // 3599.9 truncates to 3599 and stays "59:59".
    const int64_t hours = s / 3600;
    const int64_t minutes = s / 60 - hours * 60;
    const int64_t seconds = s - (s / 60) * 60;
    char buffer[80];
    if (x >= 3600) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(seconds));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(seconds));
    }
    return buffer;
}

std::string ColumnRenderer::numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Sixteen digits hide binary rounding noise (0.1 + 0.2 prints "0.3"), but the text may not
    // read back as the identical double.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    return std::string(buffer, result.ptr);
}

std::string ColumnRenderer::decimalNumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Also catches negative zero, which std::to_chars would write as "-0".
    if (value == 0) return "0";
    // Without exponents the text can be long: the largest doubles have 309 digits, and the
    // smallest need over 320 decimal places.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

}  // namespace kel
