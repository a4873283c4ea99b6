/*
 * Holds the tour's timings and the geometry of a page change. The page functions are pure: the
 * caller runs pageMotion and passes its progress to both enteringPage and leavingPage. The
 * entrances share one helper and differ in starting value, delay and length.
 */
#include "app/onboarding/IntroMotions.h"

#include <algorithm>

namespace kel::intro {

Motion pageMotion(bool reduceMotion) {
    return reduceMotion ? Motion::easeInOut(0.25) : Motion::spring(0.55, 0.86);
}

Motion dotsMotion() {
    return Motion::spring(0.4, 0.8);
}

PagePlacement enteringPage(double progress, bool forward, bool reduceMotion, double width) {
    // Only the opacity is clamped. A spring can pass 1 before it settles, and the offset follows
    // it: at progress 1.02, going forward in a width of 1000, the page sits at -20 and then
    // returns to 0.
    const double opacity = std::clamp(progress, 0.0, 1.0);
    if (reduceMotion) return {0, opacity};
    // Forward, it comes in from the trailing edge; back, from the leading.
    return {(forward ? 1 : -1) * width * (1 - progress), opacity};
}

PagePlacement leavingPage(double progress, bool forward, bool reduceMotion, double width) {
    const double opacity = 1 - std::clamp(progress, 0.0, 1.0);
    if (reduceMotion) return {0, opacity};
    // Forward, it goes out at the leading edge; back, at the trailing.
    return {(forward ? -1 : 1) * width * progress, opacity};
}

double pointDelay(int index) {
    return 0.3 + 0.1 * index;
}

namespace {

// Reduced motion drops the delay and the length but keeps the initial value.
Track entrance(double initial, double delay, double seconds, bool reduceMotion) {
    Track track(initial);
    if (reduceMotion)
        track.to(0, 1, Motion::immediate());
    else
        track.to(delay, 1, Motion::easeOut(seconds));
    return track;
}

}  // namespace

Track heroEntrance(bool reduceMotion) {
    return entrance(0, 0.1, 0.55, reduceMotion);
}

Track cardEntrance(bool reduceMotion) {
    return entrance(0, 0.08, 0.5, reduceMotion);
}

Track pointEntrance(double delay, bool reduceMotion) {
    return entrance(0, delay, 0.4, reduceMotion);
}

Track finishEntrance(bool reduceMotion) {
    return entrance(0.001, 0, 0.4, reduceMotion);
}

}  // namespace kel::intro
