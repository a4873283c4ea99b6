/*
 * Builds the sentences and labels of the Insights contents from statistics buckets, dates and
 * counts. Axis counts and dates go straight to ICU through contentLocale(), while the readout and
 * the year caption take a ValueFormatter from the caller. chartLine() chooses which text the chart
 * shows and relies on columnReadout() for a hovered column.
 */
#include "app/insights/InsightsContentTexts.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

#include "app/values/ValueFormatter.h"
#include "model/IcuText.h"

namespace kel::InsightsContentTexts {

namespace {

icu::Locale contentLocale(std::string_view name) {
    // An empty name means ICU's default locale. The name is copied into a string because a
    // string_view need not end in a null character, which the Locale constructor needs.
    if (name.empty()) return icu::Locale::getDefault();
    return icu::Locale(std::string(name).c_str());
}

}  // namespace

const std::vector<YearDateOption>& yearDateOptions() {
    static const std::vector<YearDateOption> options{{"Modified", InsightsYearDate::modified},
                                                     {"Created", InsightsYearDate::created}};
    return options;
}

std::string compactCountText(double value, std::string_view locale) {
    // Dropping the fraction first makes an axis step of 0.5 read "0" and 2.5 read "2".
    const double whole = std::trunc(value);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = icu::number::NumberFormatter::withLocale(contentLocale(locale))
                                  .notation(icu::number::Notation::compactShort())
                                  .formatDouble(whole, status)
                                  .toString(status);
    // When ICU fails the label falls back to plain digits, so 1500 reads "1500".
    if (U_FAILURE(status)) return std::to_string(int64_t(whole));
    return utf8(text);
}

std::string abbreviatedDateText(TimePoint date, std::string_view locale,
                                std::string_view timeZone) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, contentLocale(locale)));
    if (!format) return {};
    // adoptTimeZone() takes ownership of the new zone, so it must not be deleted here. ICU answers
    // an unknown zone name with a zone that behaves as GMT, not with null.
    if (!timeZone.empty())
        format->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(timeZone))));
    icu::UnicodeString text;
    format->format(date.millisecondsSinceEpoch(), text);
    return utf8(text);
}

std::string columnReadout(const FolderStats::Bucket& bucket, const ValueFormatter& formatter) {
    return bucket.key + ": " + formatter.groupedText(bucket.count) +
           (bucket.count == 1 ? " file, " : " files, ") + formatter.byteCountText(bucket.bytes) +
           ". Click to show them.";
}

std::string chartLine(const std::vector<FolderStats::Bucket>& buckets,
                      const std::optional<std::string>& hovered,
                      const std::optional<std::string>& caption, const ValueFormatter& formatter) {
    // A hovered key that matches no bucket falls through to the caption, as if nothing were
    // hovered.
    if (hovered)
        for (const FolderStats::Bucket& bucket : buckets)
            if (bucket.key == *hovered) return columnReadout(bucket, formatter);
    // A caption that is set but empty is still shown; only an unset one brings the hint.
    return caption ? *caption : std::string(kPointingHint);
}

std::optional<std::string> yearCaption(const std::vector<FolderStats::Bucket>& buckets,
                                       InsightsYearDate yearDate, const ValueFormatter& formatter) {
    for (const FolderStats::Bucket& bucket : buckets) {
        if (bucket.key != "unknown") continue;
        if (bucket.count <= 0) return std::nullopt;
        return formatter.groupedText(bucket.count) +
               (bucket.count == 1 ? " file has no " : " files have no ") +
               (yearDate == InsightsYearDate::created ? "creation" : "modification") + " date.";
    }
    return std::nullopt;
}

std::string lastUsedCaption(const FolderStats& stats) {
    // With 10 files, 9 of them aged by last-opened date, the longer text is chosen. No files at
    // all compares 0 with 0 and gives kAllOpened.
    return stats.ageFromLastOpened == stats.totals.files ? kAllOpened : kSomeModified;
}

}  // namespace kel::InsightsContentTexts
