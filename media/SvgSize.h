// The size an SVG drawing gives itself: the width and height attributes of
// its root element, in pixels. Lengths in physical units convert at the
// CSS ratio of 96 pixels to the inch; a percentage or a font-relative
// length (em, ex) gives no size, nor does a missing attribute (a view box
// alone gives proportions, not a size). Only the start of the file is
// read, up to the end of the root element's start tag.
//
// Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "metadata/ImageHeader.h"

namespace kel::media {

// The first bytes an SVG's root element must start within.
inline constexpr size_t kSvgHeadBytes = 64 * 1024;

struct SvgSize {
    std::optional<int64_t> width;
    std::optional<int64_t> height;
};

// Nothing when the bytes are not an uncompressed SVG document.
std::optional<SvgSize> svgSize(const ImageBytes& bytes);

}  // namespace kel::media
