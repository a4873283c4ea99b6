// How the tour's pages move: the page change (a slide with a fade, the new
// page coming from the side the user is heading to; a fade alone with
// reduced motion), the page dots, and the entrances of the pieces that
// reveal themselves when their page appears (the hero column, a feature
// page's card and bullet points, the finish column). With reduced motion
// an entrance is complete at once.
//
// Threading: any thread; plain values.
#pragma once

#include "app/onboarding/Motion.h"
#include "app/onboarding/Track.h"

namespace kel::intro {

// The animation of a page change: a spring of response 0.55 s and damping
// fraction 0.86; ease-in-out over 0.25 s with reduced motion.
Motion pageMotion(bool reduceMotion);
// The page dots follow a change of page with a spring 0.4/0.8.
Motion dotsMotion();

// Where a page is during a change, `progress` of the way along
// (pageMotion's progress): its horizontal offset in a page area `width`
// wide and its opacity.
struct PagePlacement {
    double x = 0;
    double opacity = 1;
    bool operator==(const PagePlacement&) const = default;
};
PagePlacement enteringPage(double progress, bool forward, bool reduceMotion, double width);
PagePlacement leavingPage(double progress, bool forward, bool reduceMotion, double width);

// How far below its place a hidden hero column or card sits.
constexpr double kEntranceDrop = 10;
// The bullet points' delays: 0.3, 0.4, 0.5 s.
double pointDelay(int index);

// Each entrance's way from hidden (0; the finish column starts at 0.001,
// never quite invisible) to shown (1).
Track heroEntrance(bool reduceMotion);
Track cardEntrance(bool reduceMotion);
Track pointEntrance(double delay, bool reduceMotion);
Track finishEntrance(bool reduceMotion);

}  // namespace kel::intro
