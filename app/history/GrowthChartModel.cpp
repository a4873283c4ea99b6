/*
 * Holds the scans of a growth chart with the measure, clock and hovered index, and works out axis
 * range, ticks, labels and texts from them on each call, so nothing derived can go stale. Values
 * run from value() through floor() and ceiling() to yTicks(), which yLabelText consults for its
 * zero. Scans are expected oldest first, as the change texts take the index before as the earlier
 * scan. Pointer and key movements meet in setHovered, and clickHovered passes the hovered scan to
 * select_.
 */
#include "app/history/GrowthChartModel.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>

#include "app/history/ScanHistoryTexts.h"
#include "app/model/LocaleNumber.h"
#include "app/values/ValueFormatter.h"
#include "app/window/SidebarTexts.h"
#include "model/RelativeDateText.h"
#include "model/RelativeDayText.h"

namespace kel {

namespace {

std::vector<ListID> idsOf(const std::vector<KelvaneInfo>& scans) {
    std::vector<ListID> ids;
    ids.reserve(scans.size());
    for (const KelvaneInfo& scan : scans) ids.push_back(scan.id);
    return ids;
}

// A count in the locale's compact short notation ("1.2K", "12 Tsd.").
std::string compactCountText(int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
            .notation(icu::number::Notation::compactShort())
            .formatInt(value, status)
            .toString(status);
    // If ICU fails, the count appears as plain digits without grouping.
    if (U_FAILURE(status)) return std::to_string(value);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A value as a whole number; out of range reads as the nearest end.
int64_t wholeValue(double value) {
    // NaN is the one value unequal to itself; it has to be caught before the cast below, which is
    // undefined for it.
    if (!(value == value)) return 0;
    const double rounded = std::round(value);
    // 9.2e18 lies just below the largest int64_t (about 9.223e18), so whatever passes both tests
    // fits the cast.
    if (rounded >= 9.2e18) return INT64_MAX;
    if (rounded <= -9.2e18) return INT64_MIN;
    return int64_t(rounded);
}

}  // namespace

GrowthChartModel::GrowthChartModel(QObject* parent) : QObject(parent) {}

void GrowthChartModel::setScans(std::vector<KelvaneInfo> scans, ListID current) {
    // Compared before scans_ is replaced. The hover is an index, so it survives only when the same
    // ids come in the same order, for instance with refreshed figures.
    const bool otherScans = idsOf(scans) != idsOf(scans_);
    scans_ = std::move(scans);
    current_ = current;
    if (otherScans) hovered_.reset();
    emit changed();
}

void GrowthChartModel::setMeasure(InsightsMeasure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    emit changed();
}

// Passing nothing for either goes back to the current time or the current calendar.
void GrowthChartModel::setClock(std::optional<TimePoint> now, std::optional<Calendar> calendar) {
    now_ = now;
    calendar_ = std::move(calendar);
    emit changed();
}

TimePoint GrowthChartModel::now() const {
    return now_ ? *now_ : TimePoint::now();
}

Calendar GrowthChartModel::calendar() const {
    return calendar_ ? *calendar_ : Calendar::current();
}

double GrowthChartModel::value(int index) const {
    if (!isIndex(index)) return 0;
    const KelvaneInfo& scan = scans_[size_t(index)];
    return double(measuredValue(measure_, scan.rowCount, scan.totalBytes));
}

double GrowthChartModel::floorOf(double lo, double hi) {
    // The margin is the largest of 1, a quarter of the spread and 1% of the top value, and the
    // result never drops below zero. Values from 100 to 200 give 100 - 25 = 75, and ceilingOf
    // gives 200 + 15 = 215. The 1 keeps the range open when the values are equal: all zero gives 0
    // to 1.
    return std::max(0.0, lo - std::max({1.0, 0.25 * (hi - lo), 0.01 * hi}));
}

double GrowthChartModel::ceilingOf(double lo, double hi) {
    return hi + std::max({1.0, 0.15 * (hi - lo), 0.01 * hi});
}

double GrowthChartModel::floor() const {
    // Without scans the axis runs from 0 to 2, so it still has a height.
    if (scans_.empty()) return floorOf(0, 1);
    double lo = value(0), hi = lo;
    for (int i = 1; i < count(); ++i) {
        lo = std::min(lo, value(i));
        hi = std::max(hi, value(i));
    }
    return floorOf(lo, hi);
}

double GrowthChartModel::ceiling() const {
    if (scans_.empty()) return ceilingOf(0, 1);
    double lo = value(0), hi = lo;
    for (int i = 1; i < count(); ++i) {
        lo = std::min(lo, value(i));
        hi = std::max(hi, value(i));
    }
    return ceilingOf(lo, hi);
}

std::vector<double> GrowthChartModel::yTicks() const {
    const double lo = floor(), hi = ceiling();
    const double span = hi - lo;
    if (!(span > 0)) return {lo};
    // A step of 1, 2 or 5 times a power of ten (whole numbers only: bytes
    // and items), the one that gives the number of values nearest four.
    const double power = std::pow(10.0, std::floor(std::log10(span / 4)));
    // Counts the multiples of a step between lo and hi. For 75 to 215 the power is 10 and the
    // candidates 5, 10, 20, 50 and 100 give 29, 14, 7, 3 and 2 ticks; 50 is nearest four, so the
    // ticks are 100, 150 and 200.
    auto countFor = [&](double step) { return std::floor(hi / step) - std::ceil(lo / step) + 1; };
    double step = 0;
    for (double factor : {0.5, 1.0, 2.0, 5.0, 10.0}) {
        const double candidate = std::max(1.0, factor * power);
        // The strict comparison leaves a tie with the smaller step, which was tried first.
        if (step == 0 || std::abs(countFor(candidate) - 4) < std::abs(countFor(step) - 4))
            step = candidate;
    }
    std::vector<double> ticks;
    // The small allowance keeps a last tick that lies on hi from being lost to rounding in the
    // repeated addition.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
        ticks.push_back(v);
    return ticks;
}

std::vector<int> GrowthChartModel::xTicks(int n) {
    if (n <= 0) return {};
    // One sixth of n, rounded up: 20 scans give a step of 4.
    const int step = std::max(1, (n + 5) / 6);
    std::vector<int> ticks;
    for (int i = 0; i < n; i += step) ticks.push_back(i);
    if (ticks.back() != n - 1) {
        // The last scan gets a tick of its own, and a regular tick within half a step of it makes
        // way. For n = 14 the step is 3 and 12 is dropped for 13, giving 0, 3, 6, 9, 13; for n =
        // 20 both 16 and 19 stay.
        if (ticks.size() >= 2 && n - 1 - ticks.back() <= step / 2) ticks.pop_back();
        ticks.push_back(n - 1);
    }
    return ticks;
}

std::string GrowthChartModel::dayText(TimePoint date) const {
    const Calendar cal = calendar();
    if (cal.isSameDay(date, now())) return "Today";
    return relativeDayText(date, now(), cal);
}

std::optional<std::string> GrowthChartModel::xLabel(double axisValue) const {
    // Scans sit at whole numbers on the axis, so a position between two of them gets no label, and
    // neither does NaN.
    if (!(axisValue == axisValue) || axisValue != std::floor(axisValue)) return std::nullopt;
    if (axisValue < 0 || axisValue >= count()) return std::nullopt;
    return dayText(scanDate(scans_[size_t(axisValue)]));
}

std::string GrowthChartModel::yLabelText(double value) const {
    if (measure_ == InsightsMeasure::count) return compactCountText(wholeValue(value));
    const ValueFormatter& format = ValueFormatter::shared();
    const int64_t bytes = wholeValue(value);
    if (bytes != 0) return format.byteCountText(bytes);
    // The formatter writes a lone zero in kilobytes; on the axis zero takes
    // the unit of the value next to it, so "0 bytes" sits below "50 bytes".
    std::optional<double> nearest;
    for (double tick : yTicks())
        if (wholeValue(tick) != 0 && (!nearest || std::abs(tick) < std::abs(*nearest)))
            nearest = tick;
    if (!nearest) return format.byteCountText(0);
    const std::string next = format.byteCountText(wholeValue(*nearest));
    // The unit is what follows the last space of the neighbouring label; a label without a space
    // falls back to the formatter's own zero.
    const size_t space = next.rfind(' ');
    if (space == std::string::npos) return format.byteCountText(0);
    const std::string unit = next.substr(space + 1);
    return "0 " + (unit == "byte" ? std::string("bytes") : unit);
}

std::string GrowthChartModel::valueText(double value) const {
    if (measure_ == InsightsMeasure::count)
        return localeGroupedNumber(wholeValue(value)) + " items";
    return ValueFormatter::shared().byteCountText(wholeValue(value));
}

std::string GrowthChartModel::changeText(int earlier, int later) const {
    if (!isIndex(earlier) || !isIndex(later)) return {};
    const KelvaneInfo& a = scans_[size_t(earlier)];
    const KelvaneInfo& b = scans_[size_t(later)];
    if (measure_ == InsightsMeasure::bytes) return signedByteDeltaText(b.totalBytes - a.totalBytes);
    const int64_t d = b.rowCount - a.rowCount;
    if (d == 0) return std::string(kNoChangeText);
    return countChangeText(d) + " items";
}

std::string GrowthChartModel::titleText() const {
    return "Across " + localeGroupedNumber(count()) + " scans";
}

std::string GrowthChartModel::hintText() const {
    if (hovered_ && isIndex(*hovered_)) {
        if (scans_[size_t(*hovered_)].id == current_) return "This scan.";
        return "Click to see what changed between this scan and the one you are viewing.";
    }
    return "Point at a scan for its numbers; click one to see what changed between it and this "
           "scan.";
}

std::string GrowthChartModel::cardDateText(int index) const {
    if (!isIndex(index)) return {};
    return relativeDateTimeText(scanDate(scans_[size_t(index)]), now(), calendar());
}

std::string GrowthChartModel::cardFiguresText(int index) const {
    if (!isIndex(index)) return {};
    const KelvaneInfo& scan = scans_[size_t(index)];
    return localeGroupedNumber(scan.rowCount) + " items, " +
           ValueFormatter::shared().byteCountText(scan.totalBytes);
}

std::optional<std::string> GrowthChartModel::cardChangeText(int index) const {
    if (!isIndex(index) || index < 1) return std::nullopt;
    return changeText(index - 1, index) + " from the scan before";
}

std::string GrowthChartModel::accessibleLabel() const {
    return std::string("The folder\u2019s ") +
           (measure_ == InsightsMeasure::count ? "items" : "size") + " across " +
           localeGroupedNumber(count()) + " scans";
}

std::string GrowthChartModel::accessibleValue() const {
    std::string text;
    for (int i = 0; i < count(); ++i) {
        if (i > 0) text += ", ";
        text += relativeDateTimeText(scanDate(scans_[size_t(i)]), now(), calendar()) + ": " +
                valueText(value(i));
    }
    return text;
}

void GrowthChartModel::setHovered(std::optional<int> hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    emit changed();
}

void GrowthChartModel::trackHover(std::optional<double> axisValue) {
    // A missing or NaN position leaves the hover where it is; clearing it is left to endHover.
    if (!axisValue || !(*axisValue == *axisValue) || scans_.empty()) return;
    // std::round takes halves away from zero.
    const double nearest = std::round(*axisValue);
    // Clamped while still a double, so a position far outside the chart lands on the first or last
    // scan instead of overflowing the int.
    setHovered(int(std::clamp(nearest, 0.0, double(count() - 1))));
}

void GrowthChartModel::endHover() {
    setHovered(std::nullopt);
}

void GrowthChartModel::moveHover(int step) {
    if (scans_.empty()) return;
    if (!hovered_ || !isIndex(*hovered_)) {
        // With nothing hovered, the first move ignores the step and lands on the viewed scan, or
        // on the last one if the viewed scan isn't among them.
        int viewed = count() - 1;
        for (int i = 0; i < count(); ++i)
            if (scans_[size_t(i)].id == current_) viewed = i;
        setHovered(viewed);
        return;
    }
    setHovered(std::clamp(*hovered_ + step, 0, count() - 1));
}

bool GrowthChartModel::clickHovered() {
    if (!hovered_ || !isIndex(*hovered_)) return false;
    // Copied, because a reference into scans_ would dangle if the handler led to setScans.
    const KelvaneInfo scan = scans_[size_t(*hovered_)];
    // The viewed scan can't be compared with itself, so clicking it reports false, as does a click
    // with no handler set.
    if (scan.id == current_ || !select_) return false;
    select_(scan);
    return true;
}

}  // namespace kel
