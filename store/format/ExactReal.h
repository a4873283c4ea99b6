// The largest integer a double holds exactly. Stored totals read back through
// SQLite's floating-point arithmetic are trusted only below it.
#pragma once

#include <cstdint>

namespace kel {

inline constexpr int64_t kLargestExactReal = int64_t(1) << 53;

}  // namespace kel
