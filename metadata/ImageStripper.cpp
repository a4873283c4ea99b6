// The legacy image checksum: the image rewritten without its metadata, then
// hashed, so that changing a caption or a keyword leaves the checksum alone.
// The rewrite is done by the metadata library, which copies the image data
// as it is and drops the EXIF, IPTC, XMP and comment blocks; the colour
// profile describes the pixels and stays.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "metadata/Exiv2.h"
#include "metadata/ImageLibrary.h"
#include "metadata/ImageMetadataReader.h"

namespace kel::ImageMetadataReader {
namespace {

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) size = 0;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 0xF];
    }
    return out;
}

// The whole regular file, or nothing when it cannot be read as one.
std::optional<std::string> readRegularFile(const FilePath& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::string bytes;
    bytes.reserve(size_t(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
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
    if (!bytes) return md5Hex({});
    std::optional<std::string> stripped = strippedImageData(*bytes);
    return md5Hex(stripped ? *stripped : std::string_view());
}

}  // namespace kel::ImageMetadataReader
