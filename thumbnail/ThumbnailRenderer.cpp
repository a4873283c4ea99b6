// The default picture maker. The pictures themselves are made in the media
// module (images through Qt's image readers, PDFs through poppler's page
// renderer, videos through FFmpeg's first decodable frame), so programs
// that never show one don't load Qt's image libraries. Everything runs
// without a display.
#include <algorithm>
#include <cmath>

#include "metadata/MediaModule.h"
#include "metadata/RegularFile.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {

ThumbnailBytes renderThumbnail(const FilePath& file, double width, double height, double scale,
                               ThumbnailFormat format) {
    // The target box in pixels; nothing when it is empty or absurd.
    const double w = width * scale, h = height * scale;
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 16384 || h > 16384)
        return std::nullopt;

    // Only regular files (never FIFOs or devices); images and PDFs are read
    // whole only up to this size.
    std::optional<RegularFile> opened = RegularFile::openIfRegular(file);
    if (!opened) return std::nullopt;
    constexpr int64_t kInMemoryLimit = int64_t(256) << 20;
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    const int jpegQuality =
        format.type == ThumbnailFormat::Type::png
            ? -1
            : std::clamp(static_cast<int>(std::lround(format.quality * 100)), 0, 100);
    return module->thumbnail(opened->fd(), opened->size(), file.bytes(),
                             static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)),
                             jpegQuality, kInMemoryLimit);
}

}  // namespace kel
