// Steps of a window benchmark, each timed until it is done and watched for
// main-thread stalls until a little after, so that a late stall still
// counts; then printed one per line.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchEventLoop.h"

namespace kel::bench {

class BenchSteps {
  public:
    struct Step {
        std::string name;
        double doneMs = 0;
        double stallMs = 0;
    };

    // Runs `act`, turns the event loop until `done` holds, and 200 ms more.
    void measure(const std::string& name, const std::function<void()>& act,
                 const std::function<bool()>& done) {
        StallMeter meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        act();
        pumpUntil(done);
        Step step{name, double(clock.nsecsElapsed()) / 1e6, 0};
        pumpFor(200);
        meter.stop();
        step.stallMs = meter.worstMs();
        steps_.push_back(step);
    }

    const std::vector<Step>& steps() const { return steps_; }
    // The time until step `name` was done (0 when there is none).
    double doneMs(const std::string& name) const {
        for (const Step& step : steps_)
            if (step.name == name) return step.doneMs;
        return 0;
    }
    // Prints each step; the longest stall of all.
    double print() const {
        double worst = 0;
        for (const Step& step : steps_) {
            std::printf("  %-18s done after %.1f ms, longest stall %.1f ms\n", step.name.c_str(),
                        step.doneMs, step.stallMs);
            worst = std::max(worst, step.stallMs);
        }
        return worst;
    }

  private:
    std::vector<Step> steps_;
};

}  // namespace kel::bench
