// The legacy image checksum: the image rewritten without its metadata, then
// hashed, so that changing a caption or a keyword leaves the checksum alone.
// The rewrite is done by the metadata library, which copies the image data
// as it is and drops the EXIF, IPTC, XMP and comment blocks; the colour
// profile describes the pixels and stays.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "metadata/Exiv2.h"
#include "metadata/FileHasher.h"
#include "metadata/ImageLibrary.h"
#include "metadata/ImageMetadataReader.h"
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
    initializeImageLibrary();
    if (bytes.empty()) return std::nullopt;
    Exiv2::Image::AutoPtr image;
    try {
        image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                          long(bytes.size()));
        if (!image.get()) return std::nullopt;
        image->readMetadata();
    } catch (...) {
        return std::nullopt;  // not an image the library can read
    }
    try {
        image->clearExifData();
        image->clearIptcData();
        image->clearXmpPacket();
        image->clearXmpData();
        image->clearComment();
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        std::string out(size_t(io.size()), '\0');
        io.seek(0, Exiv2::BasicIo::beg);
        if (!out.empty() && io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size())) !=
                                long(out.size()))
            return std::string();
        return out;
    } catch (...) {
        return std::string();  // a format the library cannot write
    }
}

std::string legacyImageMD5(const FilePath& path) {
    std::optional<std::string> bytes = readRegularFile(path);
    if (!bytes) return FileHasher::md5OfData(std::nullopt);
    std::optional<std::string> stripped = strippedImageData(*bytes);
    if (!stripped) return FileHasher::md5OfData(std::nullopt);
    return FileHasher::md5OfData(std::string_view(*stripped));
}

}  // namespace kel::ImageMetadataReader
