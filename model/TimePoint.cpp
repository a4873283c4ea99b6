/*
 * Reads the system's wall clock, so a later reading can be smaller after the clock is set back.
 */
#include "model/TimePoint.h"

#include <chrono>

namespace kel {

TimePoint TimePoint::now() {
    using namespace std::chrono;
    auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return TimePoint::fromUnixSeconds(static_cast<double>(since) / 1e9);
}

}  // namespace kel
