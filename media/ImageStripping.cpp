// The legacy image checksum's rewrite: the image without its metadata, so
// that changing a caption or a keyword leaves the checksum alone. The
// metadata library copies the image data as it is and drops the EXIF,
// IPTC, XMP and comment blocks; the colour profile describes the pixels and
// stays.
#include "media/Exiv2.h"
#include "media/ImageLibrary.h"
#include "media/MediaReaders.h"

namespace kel::media {

std::optional<std::string> strippedImage(std::string_view bytes) {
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

}  // namespace kel::media
