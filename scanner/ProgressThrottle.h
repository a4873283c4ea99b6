// Throttles a scan's progress events: the walk and the extraction share one
// throttle, so two throttled events of a scan are at least one interval
// apart on the monotonic clock.
#pragma once

#include <cstdint>

#include "model/MonotonicClock.h"

namespace kel {

struct ProgressThrottle {
    double interval = 0.2;         // seconds
    uint64_t lastNanoseconds = 0;  // 0: no event sent yet

    // True (and the tick recorded) when an event may go out at `now`.
    bool tick(uint64_t now) {
        if (lastNanoseconds != 0 && static_cast<double>(now - lastNanoseconds) / 1e9 < interval)
            return false;
        lastNanoseconds = now;
        return true;
    }
    bool tick() { return tick(monotonicNanoseconds()); }
};

}  // namespace kel
