/*
 * Keeps the steps sorted by start, so each query at a time t walks them from the front and stops
 * at the first that starts later. at() adds up the partial ways of all started steps, while
 * targetAt() and changeAt() keep only the latest one.
 */
#include "app/onboarding/Track.h"

#include <algorithm>

namespace kel {

void Track::to(double start, double target, Motion motion) {
    // Kept in order of their starts; equal starts in the order given.
    auto at = std::upper_bound(steps_.begin(), steps_.end(), start,
                               [](double s, const Step& step) { return s < step.start; });
    steps_.insert(at, Step{start, target, motion});
}

double Track::at(double t) const {
    double value = initial_;
    double before = initial_;
    for (const Step& step : steps_) {
        if (step.start > t) break;
        // From 2 to 10 and then to 20 the ways are 8 and 10; once both motions report 1, the sum
        // is 2 + 8 + 10 = 20.
        value += (step.target - before) * step.motion.progress(t - step.start);
        before = step.target;
    }
    return value;
}

double Track::targetAt(double t) const {
    double value = initial_;
    for (const Step& step : steps_) {
        if (step.start > t) break;
        value = step.target;
    }
    return value;
}

double Track::end() const {
    double end = 0;
    // The maximum runs over all steps because an early step with a long motion can arrive after a
    // later, shorter one.
    for (const Step& step : steps_) end = std::max(end, step.start + step.motion.duration());
    return end;
}

Track::Change Track::changeAt(double t) const {
    Change change{initial_, initial_, 1};
    for (const Step& step : steps_) {
        if (step.start > t) break;
        change = {change.to, step.target, step.motion.progress(t - step.start)};
    }
    return change;
}

}  // namespace kel
