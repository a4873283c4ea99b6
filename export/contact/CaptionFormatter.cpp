/*
 * Builds the short caption of a file from its cells. caption() collects the parts in a fixed
 * order, and the helpers return empty text for what they can't show, which it drops.
 */
#include "export/contact/CaptionFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

#include "model/IcuText.h"

namespace kel {

// `bytes_` is declared before `locale_`, so it reads the `locale` argument before that is moved
// away.
CaptionFormatter::CaptionFormatter(SizeUnit unit, std::string locale, std::string timeZone)
    : bytes_(ByteCountText::forLocale(unit, locale)),
      locale_(std::move(locale)),
      timeZone_(std::move(timeZone)) {
    bytes_.zeroInWords = false;
}

std::string CaptionFormatter::durationText(double seconds) {
    // llround has no usable result for NaN or infinity, so these leave here along with zero and
    // negative values.
    if (!std::isfinite(seconds) || seconds <= 0) return {};
    const auto total = int64_t(std::llround(seconds));
    const int64_t minutesTotal = total / 60;
    const int64_t rest = total % 60;
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    // 3725 gives "1:02:05". The unrounded value decides: 3599.6 rounds to 3600 but shows as
    // "60:00", while 3600 gives "1:00:00".
    if (seconds >= 3600)
        return std::to_string(total / 3600) + ":" + two(minutesTotal % 60) + ":" + two(rest);
    return std::to_string(minutesTotal) + ":" + two(rest);
}

std::string CaptionFormatter::dateText(double millisecondsSinceEpoch) const {
    const icu::Locale locale =
        locale_.empty() ? icu::Locale::getDefault() : icu::Locale(locale_.c_str());
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    if (!formatter) return {};
    // The formatter takes ownership of the zone. ICU answers an unknown name with GMT instead of
    // failing; an empty name keeps the default zone.
    if (!timeZone_.empty())
        formatter->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_)));
    icu::UnicodeString text;
    formatter->format(millisecondsSinceEpoch, text);
    return utf8(text);
}

std::string CaptionFormatter::caption(const FileRecord& record) const {
    std::string text;
    auto add = [&text](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += ", ";
        text += part;
    };
    // A cell that is absent or of another type adds nothing, here and in the steps below.
    if (std::optional<CellValue> dimensions = record.value(ColumnID::dimensions))
        if (std::optional<std::string_view> words = dimensions->stringValue())
            add(std::string(*words));
    if (record.kind == FileKind::video)
        if (std::optional<CellValue> duration = record.value(ColumnID::duration))
            if (std::optional<double> seconds = duration->doubleValue())
                add(durationText(*seconds));
    if (std::optional<CellValue> taken = record.value(ColumnID::dateTimeOriginal))
        if (std::optional<TimePoint> date = taken->dateValue())
            add(dateText(date->millisecondsSinceEpoch()));
    // Tests the text built so far, so a date that couldn't be formatted still leads to the size.
    if (text.empty())
        if (std::optional<int64_t> size = record.size()) add(bytes_.string(*size));
    return text;
}

}  // namespace kel
