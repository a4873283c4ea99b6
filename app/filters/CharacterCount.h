// The length of a text as a reader counts it: user-perceived characters
// (extended grapheme clusters), so "é" written as e and a combining accent
// counts once. Used where a filter text is cut off by its length.
#pragma once

#include <cstddef>
#include <string_view>

namespace kel {

size_t characterCount(std::string_view utf8);

}  // namespace kel
