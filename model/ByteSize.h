// Byte counts as users type and read them: "1048576", "10MB", "1.5 GiB".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kel::ByteSize {

// Reads a number (digits and a dot; "_" separators allowed) followed by an
// optional unit: none, "b", "byte", "bytes"; decimal "k"/"kb" to "t"/"tb";
// binary "kib" to "tib" (letter case and spaces around the unit do not
// matter). The count is rounded to the nearest byte, halves away from zero.
// Nothing for other text, negative results and counts of 9.2e18 or more.
std::optional<int64_t> parse(std::string_view text);

// "0 bytes", "1 byte", "999 bytes", then decimal units up to PB: "250 MB"
// (quotients of 100 or more without decimals), "1.5 GB", "99.9 KB" (smaller
// quotients with one decimal). Independent of the process locale.
std::string format(int64_t bytes);

}  // namespace kel::ByteSize
