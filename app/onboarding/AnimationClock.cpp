/*
 * Converts between seconds and Qt's whole milliseconds, rounding the length up so the clock does
 * not end before `seconds`; a negative length counts as 0.
 */
#include "app/onboarding/AnimationClock.h"

#include <algorithm>
#include <cmath>

namespace kel {

AnimationClock::AnimationClock(double seconds, QObject* parent)
    : QAbstractAnimation(parent), durationMs_(int(std::ceil(std::max(seconds, 0.0) * 1000))) {}

void AnimationClock::updateCurrentTime(int ms) {
    emit ticked(ms / 1000.0);
}

}  // namespace kel
