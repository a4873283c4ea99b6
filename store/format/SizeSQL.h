// A row's size as the store's statements read it from `c_size`: integers
// as they are, reals rounded to the nearest integer, every other stored
// form (text, tagged blob, NULL) as NULL, so such sizes add nothing.
#pragma once

#include <string_view>

namespace kel {

// The form byte totals sum (SQLite's CAST clamps a huge real to the 64-bit
// limits, and the summing saturates anyway).
inline constexpr std::string_view kRoundedSizeSQL =
    "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN CAST(round(c_size) AS "
    "INTEGER) END)";

// The form sizes are compared and recounted by: a real too large for 64
// bits is no size at all, so it can never pair up with the largest integer.
inline constexpr std::string_view kBoundedSizeSQL =
    "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN (CASE WHEN abs(c_size) < "
    "9223372036854775807.0 THEN CAST(round(c_size) AS INTEGER) END) END)";

}  // namespace kel
