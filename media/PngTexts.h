// The text chunks of a PNG file (tEXt, zTXt and iTXt) whose keywords are
// asked for, read from anywhere in the file: writers put them before the
// image data or after it. Compressed texts are inflated, up to
// kMaxPngTextBytes each. The texts come as stored: Latin-1 in tEXt and
// zTXt, UTF-8 in iTXt; the first chunk with a keyword gives its text.
//
// Stateless; safe on any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/ImageHeader.h"

namespace kel::media {

inline constexpr size_t kMaxPngTextBytes = 64 * 1024;

// Keyword to text; nothing for a keyword without a chunk or when the bytes
// are not a PNG file.
std::map<std::string, std::string, std::less<>> pngTexts(
    const ImageBytes& bytes, const std::vector<std::string_view>& keywords);

}  // namespace kel::media
