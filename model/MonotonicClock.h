// The one monotonic clock of the process: the time-out gates of metadata
// reads, the progress throttle of scans and the command line's progress line
// all read it. It does not advance while the machine sleeps. Thread-safe.
#pragma once

#include <cstdint>

namespace kel {

// Nanoseconds of CLOCK_MONOTONIC.
uint64_t monotonicNanoseconds();

}  // namespace kel
