// The motions behind the tour: the damped spring and the ease curves, the
// additive tracks built on them, the page change's placements and the
// pieces' entrances.
#include <gtest/gtest.h>

#include <cmath>

#include "app/onboarding/IntroMotions.h"
#include "app/onboarding/Motion.h"
#include "app/onboarding/Track.h"

namespace kel {
namespace {

// The list covers springs below, at and above critical damping (fractions under 1, 1.0 and 1.4),
// whose motion follows different formulas.
TEST(Motion, EveryCurveStartsAtZeroAndArrivesExactly) {
    const Motion motions[] = {Motion::immediate(),       Motion::easeOut(0.3),
                              Motion::easeInOut(2.2),    Motion::spring(0.45, 0.82),
                              Motion::spring(0.7, 0.75), Motion::spring(0.55, 0.86),
                              Motion::spring(0.5, 1.0),  Motion::spring(0.5, 1.4)};
    for (const Motion& motion : motions) {
        SCOPED_TRACE(int(motion.kind()));
        // The ends are compared exactly because Track multiplies each way by this progress and
        // adds the results: a motion that stopped slightly off 1 would leave its error in every
        // later value.
        EXPECT_EQ(motion.progress(-0.01), 0);
        EXPECT_EQ(motion.progress(motion.duration()), 1);
        EXPECT_EQ(motion.progress(motion.duration() + 5), 1);
        // Just before it arrives it is already within a thousandth.
        if (motion.duration() > 0) EXPECT_NEAR(motion.progress(motion.duration() - 1e-6), 1, 2e-3);
    }
    // An immediate motion is complete at time 0 itself, so a track step using it shows its target
    // at the very instant it starts.
    EXPECT_EQ(Motion::immediate().progress(0), 1);
    EXPECT_EQ(Motion::immediate().duration(), 0);
}

TEST(Motion, EasesTakeTheirLengthAndSpringsSettleByTheirResponse) {
    EXPECT_DOUBLE_EQ(Motion::easeOut(0.3).duration(), 0.3);
    EXPECT_DOUBLE_EQ(Motion::easeInOut(0.25).duration(), 0.25);
    // Ease-out is past the middle at its middle; ease-in-out is at it.
    EXPECT_GT(Motion::easeOut(1).progress(0.5), 0.6);
    EXPECT_NEAR(Motion::easeInOut(1).progress(0.5), 0.5, 1e-3);
    // A spring of response r and damping fraction d settles within a few
    // responses; a stiffer one sooner.
    const double quick = Motion::spring(0.4, 0.8).duration();
    const double slow = Motion::spring(0.8, 0.8).duration();
    EXPECT_GT(quick, 0.2);
    EXPECT_LT(quick, 1.0);
    // With the damping fraction unchanged, settling time is proportional to the response, so
    // doubling 0.4 to 0.8 must double the duration.
    EXPECT_NEAR(slow / quick, 2, 1e-9);
}

// For a damping fraction d below 1, a step response overshoots by exp(−πd/√(1−d²)). At 0.75 that
// is about 2.8%, which puts the peak near 1.028, inside the bounds below.
TEST(Motion, AnUnderdampedSpringOvershootsOnceAndComesBack) {
    const Motion spring = Motion::spring(0.5, 0.75);
    double peak = 0;
    for (double t = 0; t < spring.duration(); t += 0.005) peak = std::max(peak, spring.progress(t));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.05);
    // A critically damped spring approaches its target from one side, so no sample may exceed 1.
    const Motion critical = Motion::spring(0.5, 1.0);
    for (double t = 0; t < critical.duration(); t += 0.005) EXPECT_LE(critical.progress(t), 1.0);
}

// The two steps overlap: the first runs from 1 to 2 s and covers 8, the second from 1.5 to 2.5 s
// and covers 10.
TEST(Track, StepsAddTheirWaysWithoutJumps) {
    Track track(2);
    EXPECT_EQ(track.at(10), 2);
    EXPECT_EQ(track.end(), 0);
    track.to(1, 10, Motion::easeOut(1));
    track.to(1.5, 20, Motion::easeOut(1));
    EXPECT_EQ(track.at(0.5), 2);
    EXPECT_EQ(track.targetAt(0.5), 2);
    // The target switches at a step's start, not at its arrival, and the start instant itself
    // already belongs to the new step.
    EXPECT_EQ(track.targetAt(1.2), 10);
    EXPECT_EQ(track.targetAt(1.5), 20);
    // At the second step's start the value is where the first has got to.
    EXPECT_NEAR(track.at(1.5), 2 + 8 * Motion::easeOut(1).progress(0.5), 1e-12);
    EXPECT_EQ(track.at(2.5), 20);
    EXPECT_DOUBLE_EQ(track.end(), 2.5);
    // At 1.75 s the first step is still moving, yet the change describes only the second. Its from
    // is 10, the value sent before, not the blended value on show, and its progress is measured
    // from 1.5 s.
    const Track::Change change = track.changeAt(1.75);
    EXPECT_EQ(change.from, 10);
    EXPECT_EQ(change.to, 20);
    EXPECT_NEAR(change.progress, Motion::easeOut(1).progress(0.25), 1e-12);
    // Before the first step the change runs from the initial value to itself and counts as
    // complete, so nothing rolls.
    EXPECT_EQ(track.changeAt(0).progress, 1);
    EXPECT_EQ(track.changeAt(0).to, 2);
}

TEST(Track, StepsGivenOutOfOrderRunInOrderOfTheirStarts) {
    Track track;
    // If the steps stayed in the order given, the walk for 1.5 s would stop at the step starting
    // at 2 s and never reach the one at 1 s, giving 0 instead of 3.
    track.to(2, 5, Motion::immediate());
    track.to(1, 3, Motion::immediate());
    EXPECT_EQ(track.at(1.5), 3);
    EXPECT_EQ(track.at(2), 5);
}

TEST(IntroMotions, PageChangesSlideFromTheSideTheUserHeadsTo) {
    using intro::enteringPage;
    using intro::leavingPage;
    using intro::PagePlacement;
    struct Row {
        bool forward;
        bool reduce;
        PagePlacement enteringStart, leavingEnd;
    };
    // The width passed below is 920, so a full slide starts or ends one page width to the side,
    // with the sign set by the direction. Under reduced motion the first number stays 0 and only
    // the second changes.
    const Row rows[] = {
        {true, false, {920, 0}, {-920, 0}},
        {false, false, {-920, 0}, {920, 0}},
        {true, true, {0, 0}, {0, 0}},
        {false, true, {0, 0}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.forward) + std::to_string(row.reduce));
        EXPECT_EQ(enteringPage(0, row.forward, row.reduce, 920), row.enteringStart);
        // Whatever the direction or motion setting, {0, 1} is the resting placement: the entering
        // page ends there and the leaving page starts from it.
        EXPECT_EQ(enteringPage(1, row.forward, row.reduce, 920), (PagePlacement{0, 1}));
        EXPECT_EQ(leavingPage(0, row.forward, row.reduce, 920), (PagePlacement{0, 1}));
        EXPECT_EQ(leavingPage(1, row.forward, row.reduce, 920), row.leavingEnd);
    }
    // Reduced motion still takes 0.25 s here, unlike the entrances, which then finish at once.
    EXPECT_EQ(intro::pageMotion(false), Motion::spring(0.55, 0.86));
    EXPECT_EQ(intro::pageMotion(true), Motion::easeInOut(0.25));
}

TEST(IntroMotions, EntrancesPlayAfterTheirDelaysOrAtOnce) {
    struct Row {
        const char* name;
        Track entrance;
        double delay;
        double seconds;
        double hidden;
    };
    // The points take their delay as an argument: pointDelay gives 0.3 s for index 0 and 0.5 s for
    // index 2. The finish entrance has no delay and starts from 0.001 rather than 0.
    const Row rows[] = {
        {"hero", intro::heroEntrance(false), 0.1, 0.55, 0},
        {"card", intro::cardEntrance(false), 0.08, 0.5, 0},
        {"point 0", intro::pointEntrance(intro::pointDelay(0), false), 0.3, 0.4, 0},
        {"point 2", intro::pointEntrance(intro::pointDelay(2), false), 0.5, 0.4, 0},
        {"finish", intro::finishEntrance(false), 0, 0.4, 0.001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.entrance.at(0), row.hidden);
        // At the delay itself the step has started but its progress is still 0, so the hidden
        // value must hold exactly.
        EXPECT_EQ(row.entrance.at(row.delay), row.hidden);
        // Halfway through its time each entrance is past the middle but not yet complete, so it
        // moves faster early on.
        EXPECT_GT(row.entrance.at(row.delay + row.seconds / 2), 0.5);
        EXPECT_LT(row.entrance.at(row.delay + row.seconds / 2), 1);
        EXPECT_EQ(row.entrance.at(row.delay + row.seconds), 1);
        EXPECT_NEAR(row.entrance.end(), row.delay + row.seconds, 1e-12);
    }
    for (const Track& reduced : {intro::heroEntrance(true), intro::cardEntrance(true),
                                 intro::pointEntrance(0.5, true), intro::finishEntrance(true)}) {
        // Complete at 0 with an end of 0 means that reduced motion drops the delay too, even the
        // 0.5 s passed to pointEntrance.
        EXPECT_EQ(reduced.at(0), 1);
        EXPECT_EQ(reduced.end(), 0);
    }
}

}  // namespace
}  // namespace kel
