// Numbers as the tool prints them for people: digits grouped by thousands
// with commas (groupedDigits of model/NumberText.h, included here: 1234567
// → "1,234,567"), byte counts as the rest of the system shows them.
#pragma once

#include <cstdint>
#include <string>

#include "model/NumberText.h"

namespace kel {
struct NumberTexts;
}

namespace kel::cli {

// The system's byte-size text (model/ByteSize.h, ByteSize::format): 0 →
// "0 bytes", 1 → "1 byte", 999 → "999 bytes", 56700000 → "56.7 MB",
// 250000000 → "250 MB"; KB, MB, GB, TB, PB (powers of 1000).
std::string byteCountText(int64_t bytes);

// The tool's numbers for the shared report sentences: groupedDigits and
// byteCountText.
const NumberTexts& toolNumbers();

// "1 item", "1,234 items".
std::string countText(int64_t count, const char* singular, const char* plural);

}  // namespace kel::cli
