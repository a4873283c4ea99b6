// Facts that live in an image file's own header rather than in its metadata
// blocks: the colour model, whether there is an alpha channel and the
// physical resolution. JPEG, PNG, GIF and WebP are read here, a few bytes at
// a time and never past the first image data; TIFF keeps these facts in its
// tags, which the metadata library reads.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "metadata/MetadataValue.h"

namespace kel {

// An image file's bytes as the header readers get them: from memory when
// the file was read whole, else from its open descriptor, in place.
class ImageBytes {
  public:
    explicit ImageBytes(int fd) : fd_(fd) {}
    explicit ImageBytes(std::string_view memory) : memory_(memory), inMemory_(true) {}

    // Exactly `size` bytes from `offset` on; false when the file has fewer.
    bool read(off_t offset, void* out, size_t size) const;
    // Up to `size` bytes from `offset` on: fewer at the end of the file, 0
    // past it or when the read fails.
    size_t readUpTo(off_t offset, void* out, size_t size) const;

  private:
    int fd_ = -1;
    std::string_view memory_;
    bool inMemory_ = false;
};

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
std::optional<ImageHeaderFacts> readJpegHeader(const ImageBytes& bytes);

// PNG: colour type of IHDR (grey types Gray, others RGB), alpha from the
// colour type or a tRNS chunk, and pHYs when its unit is the metre.
std::optional<ImageHeaderFacts> readPngHeader(const ImageBytes& bytes);

// GIF: the logical screen size, an RGB palette; alpha when a graphic control extension before the
// first image sets its transparency flag.
std::optional<ImageHeaderFacts> readGifHeader(const ImageBytes& bytes);

// WebP: RGB; alpha from the extended header's flag or the lossless header's
// alpha bit; a simple lossy file has none.
std::optional<ImageHeaderFacts> readWebpHeader(const ImageBytes& bytes);

}  // namespace kel
