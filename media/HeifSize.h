// The size of a HEIF picture (HEIC, AVIF) as it is shown: the spatial
// extent ('ispe') of the file's primary item, with the clean aperture
// ('clap') and the rotation ('irot') associated with that item applied in
// the order the item lists them. Encoders give the coded tiles extents of
// their own, padded to whole coding blocks (70 x 64 for a 70 x 46 picture),
// so the largest extent in the file is not the picture's.
//
// Only the boxes of the top-level 'meta' box are read (at most
// kMaxHeifMetaBytes of it), never the coded data. Stateless; safe on any
// thread.
#pragma once

#include <cstdint>
#include <optional>

#include "metadata/ImageHeader.h"

namespace kel::media {

inline constexpr uint64_t kMaxHeifMetaBytes = 4 * 1024 * 1024;

struct PictureSize {
    int64_t width = 0;
    int64_t height = 0;
};

// Nothing when the bytes are no ISO base media file with a 'meta' box
// whose primary item has a spatial extent, or when the boxes are damaged.
std::optional<PictureSize> heifPictureSize(const ImageBytes& bytes);

}  // namespace kel::media
