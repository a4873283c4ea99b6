/*
 * Combines the seconds and nanoseconds of the system's monotonic time into one count.
 */
#include "model/MonotonicClock.h"

#include <time.h>

namespace kel {

uint64_t monotonicNanoseconds() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace kel
