/*
 * Builds one set of ICU formatters per instance and turns cell values into text with them. text()
 * picks a format by the column's type; when the value doesn't fit that type, it falls through to
 * generalText(), which goes by the value's own case. The formatters are set up in the constructor,
 * and a later setSizeUnit() touches only the byte texts. An ICU formatter that can't be made is
 * left null, and the method using it has a fallback.
 */
#include "app/values/ValueFormatter.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "model/IcuText.h"

namespace kel {

namespace {

// makeShared() and shared() use this same flag, so whichever runs first creates the formatter and
// the other's block is skipped. It guards the creation only, not later use.
std::once_flag sharedOnce;
std::unique_ptr<ValueFormatter> sharedFormatter;

icu::Locale localeNamed(std::string_view name) {
    if (name.empty()) return icu::Locale::getDefault();
    // The view need not end in a zero byte, which ICU's constructor requires, hence the copy.
    return icu::Locale(std::string(name).c_str());
}

// A number formatter of the locale, or nothing when ICU can't make one
// (the callers then fall back to plain digits).
std::unique_ptr<icu::NumberFormat> numberFormat(const icu::Locale& locale, bool percent) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        percent ? icu::NumberFormat::createPercentInstance(locale, status)
                : icu::NumberFormat::createInstance(locale, status));
    // U_FAILURE is true for errors only. A warning, such as ICU falling back to default locale
    // data, still leaves a usable formatter.
    if (U_FAILURE(status)) return nullptr;
    return format;
}

std::string formatted(const icu::NumberFormat& format, double value) {
    icu::UnicodeString text;
    format.format(value, text);
    return utf8(text);
}

// Two digits at least, without the process locale.
std::string padded(int64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

}  // namespace

// An empty locale name is resolved to ICU's default here, so the instance keeps its number and
// date formats if that default changes later. Each number style gets its own formatter, which lets
// the const methods format without switching settings back and forth.
ValueFormatter::ValueFormatter(SizeUnit unit, std::string_view localeName,
                               std::string_view timeZone)
    : bytes_(ByteCountText::forLocale(unit, localeNamed(localeName).getName())) {
    bytes_.zeroInWords = false;
    bytes_.minusSign = "\u2212";
    const icu::Locale locale = localeNamed(localeName);
    grouped_ = numberFormat(locale, false);
    if (grouped_) {
        grouped_->setGroupingUsed(true);
        grouped_->setMaximumFractionDigits(0);
    }
    plain_ = numberFormat(locale, false);
    if (plain_) {
        plain_->setGroupingUsed(false);
        plain_->setMaximumFractionDigits(0);
    }
    decimal_ = numberFormat(locale, false);
    if (decimal_) {
        decimal_->setGroupingUsed(true);
        decimal_->setMinimumFractionDigits(0);
        decimal_->setMaximumFractionDigits(2);
    }
    percent_ = numberFormat(locale, true);
    if (percent_) {
        percent_->setMinimumFractionDigits(0);
        percent_->setMaximumFractionDigits(1);
    }
    dates_.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                         icu::DateFormat::kShort, locale));
    // The null test comes before the zone is created because adoptTimeZone() takes ownership of
    // it; without dates_ nothing would free it.
    if (dates_ && !timeZone.empty()) {
        icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
            icu::StringPiece(timeZone.data(), int32_t(timeZone.size()))));
        dates_->adoptTimeZone(zone);
    }
}

SizeUnit ValueFormatter::sizeUnitFromNumber(int64_t number) {
    return sizeUnitFromRawValue(number).value_or(SizeUnit::automatic);
}

SizeUnit ValueFormatter::sizeUnitSetting(const Preferences& preferences) {
    if (!preferences.contains("SizeFormat")) return SizeUnit::automatic;
    return sizeUnitFromNumber(preferences.integer("SizeFormat"));
}

// To have its preferences count, this must run before the first call of shared(); after that it
// changes nothing.
void ValueFormatter::makeShared(const Preferences& preferences) {
    std::call_once(sharedOnce, [&] {
        sharedFormatter = std::make_unique<ValueFormatter>(sizeUnitSetting(preferences));
    });
}

ValueFormatter& ValueFormatter::shared() {
    // Reached without makeShared(), this opens the preferences at the default path itself, so the
    // first call may cost a file read.
    std::call_once(sharedOnce, [] {
        auto preferences = Preferences::open(Preferences::defaultPath());
        sharedFormatter = std::make_unique<ValueFormatter>(sizeUnitSetting(*preferences));
    });
    return *sharedFormatter;
}

bool ValueFormatter::isPlainIntegerColumn(ColumnID column) {
    switch (column) {
        case ColumnID::year:
        case ColumnID::trackNumber:
        case ColumnID::level:
        case ColumnID::duplicateGroup:
        case ColumnID::heightDPI:
        case ColumnID::widthDPI:
            return true;
        default:
            return false;
    }
}

std::string ValueFormatter::byteCountText(int64_t count) const {
    if (count == 0 && bytes_.unit == SizeUnit::automatic) {
        // Zero reads in kilobytes, like the sizes around it, not in bytes.
        ByteCountText zero = bytes_;
        // Set on the copy, so bytes_ keeps the automatic unit for the next count.
        zero.unit = SizeUnit::kb;
        return zero.string(0);
    }
    return bytes_.string(count);
}

std::string ValueFormatter::integerText(int64_t value, bool plain) const {
    const icu::NumberFormat* format = plain ? plain_.get() : grouped_.get();
    if (!format) return std::to_string(value);
    icu::UnicodeString text;
    // Uses ICU's 64-bit integer overload. Going through formatted() would convert to double, which
    // can't hold each integer above 2^53: 9007199254740993 would lose its last digit.
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

std::string ValueFormatter::decimalText(double value) const {
    if (decimal_) return formatted(*decimal_, value);
    char buffer[32];
    // The fallback has fixed digits: 1.5 reads "1.50" here but has one fraction digit through
    // decimal_.
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string ValueFormatter::dateText(TimePoint date) const {
    if (!dates_) return CellValue::date(date).textForm();
    icu::UnicodeString text;
    dates_->format(UDate(date.millisecondsSinceEpoch()), text);
    return utf8(text);
}

std::string ValueFormatter::percentText(double fraction) const {
    // ICU's percent format multiplies by 100 itself and so takes the bare fraction, 0.375 for
    // 37.5%; only the fallback has to multiply.
    if (!percent_) return decimalText(fraction * 100) + "%";
    return formatted(*percent_, fraction);
}

std::string ValueFormatter::groupedText(int64_t value) const {
    return integerText(value, false);
}

std::string ValueFormatter::durationText(double seconds) {
    // Decided on the unrounded value, so 3599.6 rounds to 3600 seconds yet reads "60:00", while
    // 3600 reads "01:00:00".
    const bool withHours = seconds >= 3600;
    const std::optional<int64_t> whole = roundedInt64(seconds);
    // A value that has no rounded 64-bit form gives an empty text.
    if (!whole) return {};
    const int64_t s = *whole;
    // 3665 seconds split into 3665 / 3600 = 1 hour, 61 % 60 = 1 minute and 5 seconds: "01:01:05".
    // Hours have no upper limit and may take more than two digits.
    if (withHours) return padded(s / 3600) + ":" + padded(s / 60 % 60) + ":" + padded(s % 60);
    return padded(s / 60) + ":" + padded(s % 60);
}

std::string ValueFormatter::generalText(const CellValue& value) const {
    // Each accessor is asked only in its own case, which is what lets the results be dereferenced
    // untested.
    switch (value.kind()) {
        case CellValue::Case::text:
            return std::string(*value.stringValue());
        case CellValue::Case::integer:
            // Plain digits without grouping, unlike integerText(): no column type vouches for this
            // number.
            return std::to_string(*value.intValue());
        case CellValue::Case::real:
            return decimalText(*value.doubleValue());
        case CellValue::Case::date:
            return dateText(*value.dateValue());
        case CellValue::Case::boolean:
            return *value.boolValue() ? "\u2713" : "";
    }
    return {};
}

std::string ValueFormatter::text(const std::optional<CellValue>& value, ColumnID column) const {
    if (!value) return {};
    const CellValue& v = *value;
    // A case returns only when the value fits the column; each break leads to generalText(). Text
    // in an integer column thus shows as itself, and the integer 2024 in a text column as "2024".
    switch (ColumnRegistry::valueType(column)) {
        case ColumnValueType::text:
            break;
        case ColumnValueType::integer:
            if (std::optional<int64_t> n = v.intValue())
                return integerText(*n, isPlainIntegerColumn(column));
            break;
        case ColumnValueType::decimal:
            if (v.isNumber()) return decimalText(*v.doubleValue());
            break;
        case ColumnValueType::date:
        case ColumnValueType::boolean:
            // A date or a bool reads the same by the general rule.
            break;
        case ColumnValueType::bytes:
            if (std::optional<int64_t> n = v.intValue()) return byteCountText(*n);
            break;
        case ColumnValueType::duration:
            if (v.isNumber()) {
                const double d = *v.doubleValue();
                // −0 counts as 0; negative, infinite and NaN read as numbers.
                if (std::isfinite(d) && d >= 0) return durationText(d);
            }
            break;
    }
    return generalText(v);
}

}  // namespace kel
