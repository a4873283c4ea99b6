#include "app/history/ScanHistoryTexts.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <memory>

#include "app/model/LocaleNumber.h"
#include "app/values/SizeChangeText.h"
#include "app/values/ValueFormatter.h"
#include "app/window/SidebarTexts.h"
#include "model/RelativeDateText.h"

namespace kel {

std::string signedByteDeltaText(int64_t delta, const ValueFormatter& formatter) {
    if (delta == 0) return std::string(kNoChangeText);
    return sizeChangeText(delta, [&](int64_t bytes) { return formatter.byteCountText(bytes); });
}

std::string signedByteDeltaText(int64_t delta) {
    return signedByteDeltaText(delta, ValueFormatter::shared());
}

std::string countChangeText(int64_t delta) {
    if (delta == 0) return std::string(kNoChangeText);
    return delta > 0 ? "+" + localeGroupedNumber(delta) : localeGroupedNumber(delta);
}

namespace {

std::string plainGapUnit(int64_t value, const char* singular, const char* plural) {
    return std::to_string(value) + " " + (value == 1 ? singular : plural);
}

}  // namespace

std::string gapText(TimePoint earlier, TimePoint later) {
    const double seconds = later.unixSeconds() - earlier.unixSeconds();
    if (!(seconds >= 60)) return "moments earlier";
    struct Unit {
        double seconds;
        icu::MeasureUnit* (*make)(UErrorCode&);
        const char* singular;
        const char* plural;
    };
    const Unit units[] = {{86400, &icu::MeasureUnit::createDay, "day", "days"},
                          {3600, &icu::MeasureUnit::createHour, "hour", "hours"},
                          {60, &icu::MeasureUnit::createMinute, "minute", "minutes"}};
    // The largest unit that is not zero, rounded down: "1 day" until two
    // full days have passed.
    const Unit* unit = &units[2];
    for (const Unit& u : units)
        if (seconds >= u.seconds) {
            unit = &u;
            break;
        }
    const auto value = int64_t(std::floor(seconds / unit->seconds));

    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_WIDE, status);
    icu::UnicodeString text;
    if (U_SUCCESS(status)) {
        icu::MeasureUnit* made = unit->make(status);
        if (U_SUCCESS(status)) {
            icu::Measure measure(icu::Formattable(value), made, status);
            icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
            if (U_SUCCESS(status)) format.formatMeasures(&measure, 1, text, position, status);
        } else {
            delete made;
        }
    }
    std::string out;
    if (U_SUCCESS(status))
        text.toUTF8String(out);
    else
        out = plainGapUnit(value, unit->singular, unit->plural);
    return out + " earlier";
}

std::string comparedWithText(const KelvaneInfo& previous, const KelvaneInfo& current, TimePoint now,
                             const Calendar& calendar) {
    return "Compared with the scan of " + relativeDateTimeText(scanDate(previous), now, calendar) +
           ", " + gapText(scanDate(previous), scanDate(current)) + ".";
}

std::string itemsDetailText(const KelvaneInfo& previous, const KelvaneInfo& current) {
    return localeGroupedNumber(previous.rowCount) + " to " + localeGroupedNumber(current.rowCount);
}

std::string sizeDetailText(const KelvaneInfo& previous, const KelvaneInfo& current) {
    const ValueFormatter& bytes = ValueFormatter::shared();
    return bytes.byteCountText(previous.totalBytes) + " to " +
           bytes.byteCountText(current.totalBytes);
}

std::string changeTypeSizeText(ChangeType type, int64_t bytes, int64_t delta,
                               const ValueFormatter& formatter) {
    switch (type) {
        case ChangeType::added:
            return formatter.byteCountText(bytes) + " added";
        case ChangeType::removed:
            return formatter.byteCountText(bytes) + " removed";
        case ChangeType::modified:
            if (delta == 0) return "same size";
            return signedByteDeltaText(delta, formatter) + " in size";
        case ChangeType::moved:
        case ChangeType::unknown:
        case ChangeType::unchanged:
            break;
    }
    return formatter.byteCountText(bytes);
}

std::string changeTypeSizeText(ChangeType type, int64_t bytes, int64_t delta) {
    return changeTypeSizeText(type, bytes, delta, ValueFormatter::shared());
}

std::string_view changeTileTitle(ChangeType type) {
    switch (type) {
        case ChangeType::added:
            return "Added";
        case ChangeType::removed:
            return "Removed";
        case ChangeType::modified:
            return "Changed";
        case ChangeType::moved:
            return "Moved";
        case ChangeType::unknown:
            return "Unknown";
        case ChangeType::unchanged:
            break;
    }
    return "Unchanged";
}

std::string_view changeTileSymbol(ChangeType type) {
    switch (type) {
        case ChangeType::added:
            return "plus.circle";
        case ChangeType::removed:
            return "minus.circle";
        case ChangeType::modified:
            return "pencil.circle";
        case ChangeType::moved:
            return "arrow.right.circle";
        case ChangeType::unknown:
            return "questionmark.circle";
        case ChangeType::unchanged:
            break;
    }
    return "checkmark.circle";
}

}  // namespace kel
