// One animated number over time, as the tour's pictures drive them: it
// starts at a value and is sent to new ones at given instants, each along
// its own Motion. A step that starts while an earlier one still moves adds
// its own way on top (to − the value sent before) instead of cutting the
// earlier one short, so overlapping springs blend without a jump.
//
// Times are seconds from the moment the sequence started; the value is a
// pure function of the time, so a frame can be asked for at any instant in
// any order (tests ask for the end state at once).
//
// Threading: any thread; plain values.
#pragma once

#include <vector>

#include "app/onboarding/Motion.h"

namespace kel {

class Track {
  public:
    explicit Track(double initial = 0) : initial_(initial) {}

    // From `start` seconds on, the value heads for `target` along `motion`.
    void to(double start, double target, Motion motion);

    // The value shown at `t`.
    double at(double t) const;
    // The value last sent by `t` (where the value is going).
    double targetAt(double t) const;
    // When the last step has arrived; 0 without steps.
    double end() const;

    // The latest step started by `t`: the value sent before it, the value
    // it sends, and how far along it is (1 once it arrived, and when no
    // step has started). What a number that rolls its digits shows.
    struct Change {
        double from = 0;
        double to = 0;
        double progress = 1;
    };
    Change changeAt(double t) const;

  private:
    struct Step {
        double start;
        double target;
        Motion motion;
    };

    double initial_;
    std::vector<Step> steps_;  // in order of their starts
};

}  // namespace kel
