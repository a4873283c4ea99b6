// The legacy image checksum: the image rewritten without its metadata, then
// hashed, so that changing a caption or a keyword leaves the checksum alone.
// The rewrite is done by the media module (media/ImageStripping.cpp), which
// holds the metadata library; without the module no image is rewritten.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "metadata/FileHasher.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/MediaModule.h"
#include "metadata/RegularFile.h"

namespace kel::ImageMetadataReader {
namespace {

// The whole regular file, or nothing when it cannot be read as one.
std::optional<std::string> readRegularFile(const FilePath& path) {
    auto opened = RegularFile::open(path);
    auto* file = std::get_if<RegularFile>(&opened);
    if (!file) return std::nullopt;
    std::string bytes;
    bytes.reserve(size_t(std::max<int64_t>(file->size(), 0)));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(file->fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

}  // namespace

std::optional<std::string> strippedImageData(std::string_view bytes) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    return module->strippedImage(bytes);
}

std::string legacyImageMD5(const FilePath& path) {
    std::optional<std::string> bytes = readRegularFile(path);
    if (!bytes) return FileHasher::md5OfData(std::nullopt);
    std::optional<std::string> stripped = strippedImageData(*bytes);
    if (!stripped) return FileHasher::md5OfData(std::nullopt);
    return FileHasher::md5OfData(std::string_view(*stripped));
}

}  // namespace kel::ImageMetadataReader
