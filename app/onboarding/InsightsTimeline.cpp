/*
 * Turns fixed fractions into bar sizes in points and drives each bar with its own track, while the
 * two counters climb through a chain of small steps. All the scheduling happens in the
 * constructor; at() and end() only read the tracks. Bars are sampled as plain numbers, but the
 * counters are handed on as Track::Change values. The two free functions turn counter values into
 * text.
 */
#include "app/onboarding/InsightsTimeline.h"

#include <algorithm>
#include <cmath>

#include "app/model/LocaleNumber.h"

namespace kel {

const std::array<InsightsPictureYear, InsightsTimeline::kYears>& InsightsTimeline::years() {
    static const std::array<InsightsPictureYear, kYears> years = {{
        {"2019", 0.25},
        {"2020", 0.4},
        {"2021", 0.35},
        {"2022", 0.6},
        {"2023", 0.5},
        {"2024", 0.8},
        {"2025", 0.95},
        {"2026", 0.7},
    }};
    return years;
}

const std::array<InsightsPictureKind, InsightsTimeline::kKinds>& InsightsTimeline::kinds() {
    static const std::array<InsightsPictureKind, kKinds> kinds = {{
        {"Videos", PictureTint::purple, 1.0},
        {"Images", PictureTint::cyan, 0.62},
        {"Documents", PictureTint::blue, 0.3},
        {"Audio", PictureTint::pink, 0.18},
    }};
    return kinds;
}

int64_t InsightsTimeline::filesAfterStep(int k) {
    return 12846 * int64_t(k);
}

int64_t InsightsTimeline::gigabytesAfterStep(int k) {
    // Cuts the fraction off rather than rounding: step 3 is 123.6 and gives 123.
    return int64_t(std::floor(41.2 * k));
}

InsightsTimeline::InsightsTimeline(bool reduceMotion) : files_(0), gigabytes_(0) {
    for (int i = 0; i < kYears; ++i) {
        // Gives the bar its starting height before any motion is added; assigning a new track
        // after to() would throw the motion away.
        years_[i] = Track(kYearBarStart);
        // The bars start from left to right: the last one, 2026, begins at 0.25 + 0.07 × 7 = 0.74
        // s and grows to 0.7 × 90 = 63 points.
        years_[i].to(reduceMotion ? 0 : 0.25 + 0.07 * i, years()[i].fraction * kYearBarHeight,
                     reduceMotion ? Motion::immediate() : Motion::spring(0.7, 0.75));
    }
    for (int i = 0; i < kKinds; ++i) {
        kinds_[i] = Track(kKindBarStart);
        // The fraction is of the full width, so "Audio" starts at 0.9 s and reaches 0.18 × 220 =
        // 39.6 points.
        kinds_[i].to(reduceMotion ? 0 : 0.6 + 0.1 * i, kinds()[i].fraction * kKindBarWidth,
                     reduceMotion ? Motion::immediate() : Motion::spring(0.8, 0.8));
    }
    if (reduceMotion) {
        files_.to(0, 128406, Motion::immediate());
        gigabytes_.to(0, 412, Motion::immediate());
        // Leaves before the counting steps are added, so each counter has a single change with
        // reduced motion.
        return;
    }
    // Steps start 0.12 s apart, from 0.32 s to 1.4 s. That is shorter than the springs' 0.5 s
    // response, so a step begins while the one before is still moving. Both counters share each
    // start and so climb together.
    for (int k = 1; k <= kSteps; ++k) {
        const double start = 0.2 + 0.12 * k;
        files_.to(start, double(filesAfterStep(k)), Motion::spring(0.5, 0.85));
        gigabytes_.to(start, double(gigabytesAfterStep(k)), Motion::spring(0.5, 0.85));
    }
}

InsightsTimeline::Frame InsightsTimeline::at(double seconds) const {
    Frame frame;
    for (int i = 0; i < kYears; ++i) frame.yearHeights[i] = years_[i].at(seconds);
    for (int i = 0; i < kKinds; ++i) frame.kindWidths[i] = kinds_[i].at(seconds);
    frame.files = files_.changeAt(seconds);
    frame.gigabytes = gigabytes_.changeAt(seconds);
    return frame;
}

double InsightsTimeline::end() const {
    // The counters and both sets of bars overlap in time, so each track is asked for its end.
    double end = std::max(files_.end(), gigabytes_.end());
    for (const Track& t : years_) end = std::max(end, t.end());
    for (const Track& t : kinds_) end = std::max(end, t.end());
    return end;
}

std::string insightsFilesText(int64_t files) {
    return localeGroupedNumber(files);
}

std::string insightsGigabytesText(int64_t gigabytes) {
    return std::to_string(gigabytes) + " GB";
}

}  // namespace kel
