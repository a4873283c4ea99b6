#include "app/model/LocaleNumber.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>

namespace kel {

namespace {

// The locale numbers are written in: ICU's default, but a process started
// in the C or POSIX locale (LANG=C, C.UTF-8) writes them as the command
// line does, grouped by commas, not as plain digits.
icu::Locale numberLocale() {
    const icu::Locale& locale = icu::Locale::getDefault();
    const std::string_view name = locale.getName();
    if (name.empty() || name == "en_US_POSIX" || name == "c" || name == "C" || name == "POSIX")
        return icu::Locale("en");
    return locale;
}

}  // namespace

std::string localeGroupedNumber(int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(numberLocale(), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string localeCountText(int64_t count, std::string_view singular, std::string_view plural) {
    return localeGroupedNumber(count) + " " + std::string(count == 1 ? singular : plural);
}

}  // namespace kel
