// A signed change of a byte count as the history and changes screens show
// it: the magnitude in the formatter's byte text, "+" before a gain, "−"
// (U+2212 minus sign, not a hyphen) before a loss, no sign for zero. The
// smallest 64-bit delta is written as the largest magnitude.
//
// Threading: the formatter's thread (the shared one is the main thread's).
#pragma once

#include <cstdint>
#include <string>

namespace kel {

class ValueFormatter;

std::string sizeChangeText(int64_t delta, const ValueFormatter& formatter);

}  // namespace kel
