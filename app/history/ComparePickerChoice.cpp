/*
 * Keeps "From" older than "To" by comparing positions in scans, where a larger position means an
 * older scan. position() turns ids into positions for the two guards and for pair(); chooseFrom
 * and chooseTo write a column only after its guard agrees, and summary() puts the pair into words.
 * The scans have to be filled in before setDefaults, which picks from them.
 */
#include "app/history/ComparePickerChoice.h"

#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/values/SizeChangeText.h"
#include "app/window/SidebarTexts.h"
#include "model/ByteCountText.h"

namespace kel {

namespace {

// In the file style, with ICU's default locale's separators.
std::string fileStyleBytes(int64_t bytes) {
    return ByteCountText::forLocale(SizeUnit::automatic, icu::Locale::getDefault().getName())
        .string(bytes);
}

// "+12", "-3" (the locale's minus sign), "0".
std::string signedCount(int64_t value) {
    return (value > 0 ? "+" : "") + localeGroupedNumber(value);
}

}  // namespace

std::string scanRowDetail(const KelvaneInfo& scan, const KelvaneInfo* previous) {
    std::string text =
        localeCountText(scan.rowCount, "item", "items") + ", " + fileStyleBytes(scan.totalBytes);
    if (!previous) return text + ", first scan";
    // Only the item counts are compared: two scans with equal counts and different sizes get no
    // change text.
    const int64_t change = scan.rowCount - previous->rowCount;
    if (change != 0) text += ", " + signedCount(change) + " since previous";
    return text;
}

std::string scanIntervalText(double seconds) {
    // A negative interval counts as zero and leftover seconds are dropped: 93,784 seconds are
    // 1,563 minutes, split below into 1 day, 2 hours and 3 minutes.
    const auto minutes = int64_t(std::floor(std::max(0.0, seconds) / 60));
    const int64_t amounts[3] = {minutes / 1440, minutes / 60 % 24, minutes % 60};
    using Make = icu::MeasureUnit* (*)(UErrorCode&);
    const Make makers[3] = {&icu::MeasureUnit::createDay, &icu::MeasureUnit::createHour,
                            &icu::MeasureUnit::createMinute};
    const char* names[3][2] = {{"day", "days"}, {"hour", "hours"}, {"minute", "minutes"}};
    std::vector<int> units;
    // Takes the two largest units that aren't zero, which need not be neighbours: 1 day, 0 hours
    // and 5 minutes reads as "1 day, 5 minutes".
    for (int i = 0; i < 3 && units.size() < 2; ++i)
        if (amounts[i] != 0) units.push_back(i);
    if (units.empty()) units.push_back(2);

    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_WIDE, status);
    std::vector<icu::Measure> measures;
    for (int i : units) {
        if (U_FAILURE(status)) break;
        icu::MeasureUnit* unit = makers[i](status);
        // The Measure adopts the unit the maker allocated, so nothing here deletes it.
        measures.emplace_back(icu::Formattable(amounts[i]), unit, status);
    }
    icu::UnicodeString formatted;
    icu::FieldPosition ignore(icu::FieldPosition::DONT_CARE);
    if (U_SUCCESS(status))
        format.formatMeasures(measures.data(), int32_t(measures.size()), formatted, ignore, status);
    std::string text;
    if (U_SUCCESS(status)) return formatted.toUTF8String(text);
    // Without ICU's data: the English words.
    for (int i : units) {
        if (!text.empty()) text += ", ";
        text += std::to_string(amounts[i]) + " " + names[i][amounts[i] == 1 ? 0 : 1];
    }
    return text;
}

std::vector<KelvaneInfo> ComparePickerChoice::finishedScans(const AppModel& app,
                                                            TrackedFolderID folder) {
    std::vector<KelvaneInfo> scans;
    for (KelvaneInfo& scan : app.folderScans(folder))
        if (scan.state == KelvaneInfo::State::finished) scans.push_back(std::move(scan));
    return scans;
}

void ComparePickerChoice::setDefaults() {
    target = scans.empty() ? std::nullopt : std::optional(scans[0].id);
    // With a single scan "From" stays empty, so pair() has nothing to return.
    base = scans.size() < 2 ? std::nullopt : std::optional(scans[1].id);
}

std::optional<size_t> ComparePickerChoice::position(std::optional<ListID> id) const {
    if (!id) return std::nullopt;
    for (size_t i = 0; i < scans.size(); ++i)
        if (scans[i].id == *id) return i;
    return std::nullopt;
}

bool ComparePickerChoice::fromAccepts(ListID id) const {
    const std::optional<size_t> chosen = position(id);
    const std::optional<size_t> to = position(target);
    // An id that isn't among the scans is refused, and an empty or unknown "To" sets no limit. The
    // comparison is strict, so the same scan can't fill both columns: with "To" at position 1,
    // positions 0 and 1 are refused and 2 onwards are taken.
    return chosen && (!to || *chosen > *to);
}

// The guards make the order of choices matter. From the defaults (From 1, To 0), moving to From 3
// and To 2 works only with "From" first, because "To" refuses position 2 while "From" is at 1.
bool ComparePickerChoice::toAccepts(ListID id) const {
    const std::optional<size_t> chosen = position(id);
    const std::optional<size_t> from = position(base);
    return chosen && (!from || *chosen < *from);
}

bool ComparePickerChoice::chooseFrom(std::optional<ListID> id) {
    if (!id || !fromAccepts(*id)) return false;
    base = id;
    return true;
}

bool ComparePickerChoice::chooseTo(std::optional<ListID> id) {
    if (!id || !toAccepts(*id)) return false;
    target = id;
    return true;
}

std::optional<std::pair<KelvaneInfo, KelvaneInfo>> ComparePickerChoice::pair() const {
    if (!base || !target || *base == *target) return std::nullopt;
    const std::optional<size_t> from = position(base), to = position(target);
    if (!from || !to) return std::nullopt;
    // The fields can be set without passing the guards, so the order is worked out again here:
    // positions 0 and 2 give (scans[2], scans[0]) whichever column holds which.
    const size_t older = std::max(*from, *to), newer = std::min(*from, *to);
    return std::pair(scans[older], scans[newer]);
}

std::string ComparePickerChoice::summary() const {
    const auto chosen = pair();
    if (!chosen) return "Pick a scan in each column.";
    const auto& [older, newer] = *chosen;
    // Newer minus older, so growth is positive in both figures.
    const int64_t items = newer.rowCount - older.rowCount;
    const int64_t bytes = newer.totalBytes - older.totalBytes;
    std::string text = scanIntervalText(scanDate(newer).secondsSince(scanDate(older))) + " apart: ";
    // A count of exactly one takes the singular, as every count does.
    text += items == 0 ? std::string("the same number of items")
                       : signedCount(items) + (std::llabs(items) == 1 ? " item" : " items");
    text += ", ";
    if (bytes == 0)
        text += "same size";
    else
        text += sizeChangeText(bytes, fileStyleBytes);
    return text + ".";
}

}  // namespace kel
