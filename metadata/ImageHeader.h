// Facts that live in an image file's own header rather than in its metadata
// blocks: the colour model, whether there is an alpha channel and the
// physical resolution. JPEG, PNG, GIF and WebP are read here, a few bytes at
// a time from an open descriptor and never past the first image data; TIFF
// keeps these facts in its tags, which the metadata library reads.
#pragma once

#include <optional>
#include <string>

#include "metadata/MetadataValue.h"

namespace kel {

struct ImageHeaderFacts {
    std::optional<std::string> colorModel;  // "RGB", "Gray", "CMYK"
    std::optional<bool> hasAlpha;
    std::optional<NumberValue> dpiWidth;
    std::optional<NumberValue> dpiHeight;
    // Only from readers of formats the metadata library does not open.
    std::optional<int64_t> pixelWidth;
    std::optional<int64_t> pixelHeight;
};

// JPEG: components of the frame header (1 Gray, 3 RGB, 4 CMYK), no alpha,
// and the JFIF density when its unit is inches or centimetres.
std::optional<ImageHeaderFacts> readJpegHeader(int fd);

// PNG: colour type of IHDR (grey types Gray, others RGB), alpha from the
// colour type or a tRNS chunk, and pHYs when its unit is the metre.
std::optional<ImageHeaderFacts> readPngHeader(int fd);

// GIF: the logical screen size, an RGB palette; alpha when a graphic control extension before the
// first image sets its transparency flag.
std::optional<ImageHeaderFacts> readGifHeader(int fd);

// WebP: RGB; alpha from the extended header's flag or the lossless header's
// alpha bit; a simple lossy file has none.
std::optional<ImageHeaderFacts> readWebpHeader(int fd);

}  // namespace kel
