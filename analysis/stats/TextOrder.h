// The ordinary text order of the analyses: texts compare by their Unicode
// scalar values after canonical composition, case-sensitively, without
// locale collation. UTF-8 byte order equals scalar order, so only texts
// that are not plain ASCII pay for the composition. Pure; any thread.
#pragma once

#include <string_view>

namespace kel {

// True when `a` comes before `b`.
bool textPrecedes(std::string_view a, std::string_view b);

}  // namespace kel
