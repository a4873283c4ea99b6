/*
 * Reads colour model, transparency and density, and for GIF the pixel size, from the leading
 * blocks of JPEG, PNG, GIF and WebP images without decoding pixels. Each format function checks
 * its signature, then moves a HeaderReader over the blocks, reading the few it needs and skipping
 * the rest. The reader in turn takes its bytes from ImageBytes, which serves them from memory or
 * from a descriptor by position. A wrong signature gives nothing; how much a header cut short
 * still yields differs by format.
 */
#include "metadata/ImageHeader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kel {
namespace {

// A density per metre times the first, or per centimetre times the second, gives dots per inch.
constexpr double kMetresPerInch = 0.0254;
constexpr double kCentimetresPerInch = 2.54;
// A header that has not reached its image data after this many segments or
// chunks is not one we should keep walking.
constexpr int kMaxBlocks = 4096;

// Exact reads at an advancing offset; never reads past what it is asked for.
class HeaderReader {
  public:
    explicit HeaderReader(const ImageBytes& bytes) : bytes_(bytes) {}

    // All or nothing: a failed read leaves the offset where it was, though `out` may be partly
    // overwritten.
    bool read(void* out, size_t size) {
        if (!bytes_.read(offset_, out, size)) return false;
        offset_ += off_t(size);
        return true;
    }
    bool readByte(uint8_t& b) { return read(&b, 1); }
    bool readBig16(uint16_t& v) {
        uint8_t b[2];
        if (!read(b, 2)) return false;
        // Most significant byte first: 01 2C gives 300.
        v = uint16_t(b[0] << 8 | b[1]);
        return true;
    }
    bool readLittle32(uint32_t& v) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        // The bytes are widened before the shift, since a plain byte is promoted to a signed int,
        // which a high byte of 0x80 or more would overflow.
        v = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        return true;
    }
    bool readBig32(uint32_t& v) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return true;
    }
    // Touches no data, so skipping past the end succeeds and only the next read fails.
    void skip(off_t size) { offset_ += size; }

  private:
    // Held by reference: the bytes must outlive the reader.
    const ImageBytes& bytes_;
    off_t offset_ = 0;
};

bool isStartOfFrame(uint8_t marker) {
    // SOF0-SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Judged by the component count alone, so three components are "RGB" however the file encodes its
// colours.
std::optional<std::string> jpegColorModel(uint8_t components) {
    switch (components) {
        case 1:
            return "Gray";
        case 3:
            return "RGB";
        case 4:
            return "CMYK";
        default:
            return std::nullopt;
    }
}

// Unit 1 is dots per inch and is kept as a whole number; unit 2 is dots per centimetre, so 118
// becomes 299.72. With another unit, or a zero on either axis, the density stays unset.
void setDensity(ImageHeaderFacts& facts, uint8_t unit, uint16_t x, uint16_t y) {
    if (x == 0 || y == 0) return;
    if (unit == 1) {
        facts.dpiWidth = NumberValue::integer(x);
        facts.dpiHeight = NumberValue::integer(y);
    } else if (unit == 2) {
        facts.dpiWidth = NumberValue::real(x * kCentimetresPerInch);
        facts.dpiHeight = NumberValue::real(y * kCentimetresPerInch);
    }
}

}  // namespace

bool ImageBytes::read(off_t offset, void* out, size_t size) const {
    if (size == 0) return true;
    if (offset < 0) return false;
    if (inMemory_) {
        // Comparing with the bytes left avoids a sum that could wrap. With 10 bytes in memory and
        // offset 8, two bytes are left, so a size of 3 is refused.
        if (size_t(offset) > memory_.size() || size > memory_.size() - size_t(offset)) return false;
        std::memcpy(out, memory_.data() + offset, size);
        return true;
    }
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        ssize_t n = ::pread(fd_, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        // The end of the data counts as failure here, since the caller asked for exactly `size`
        // bytes.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// Unlike read(), returns what there is: 5 bytes asked for at offset 8 of 10 give 2. On a
// descriptor, an error ends the read just as the end of the file does.
size_t ImageBytes::readUpTo(off_t offset, void* out, size_t size) const {
    if (offset < 0) return 0;
    if (inMemory_) {
        if (size_t(offset) >= memory_.size()) return 0;
        size = std::min(size, memory_.size() - size_t(offset));
        std::memcpy(out, memory_.data() + offset, size);
        return size;
    }
    auto* p = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, p + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

std::optional<ImageHeaderFacts> readJpegHeader(const ImageBytes& bytes) {
    HeaderReader in(bytes);
    uint8_t soi[2];
    if (!in.read(soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return std::nullopt;
    ImageHeaderFacts facts;
    // JPEG has no alpha channel, so this is known without looking further.
    facts.hasAlpha = false;
    bool sawJfif = false;
    for (int block = 0; block < kMaxBlocks; ++block) {
        uint8_t byte;
        if (!in.readByte(byte) || byte != 0xFF) return std::nullopt;
        uint8_t marker;
        do {
            if (!in.readByte(marker)) return std::nullopt;
        } while (marker == 0xFF);                                            // fill bytes
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        // Reaching the scan without a frame header still returns the density found so far, with no
        // colour model.
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
        uint16_t length;
        // The length counts its own two bytes; a smaller value would make `body` wrap around.
        if (!in.readBig16(length) || length < 2) return std::nullopt;
        uint16_t body = length - 2;
        // The 12 bytes are the identifier (5), version (2), unit (1) and the two densities (2
        // each). A usual segment of length 16 has a body of 14, so 2 bytes remain to skip. Another
        // kind of APP0 segment fails the comparison and is skipped the same way.
        if (marker == 0xE0 && !sawJfif && body >= 12) {
            uint8_t jfif[12];
            if (!in.read(jfif, 12)) return std::nullopt;
            if (std::memcmp(jfif, "JFIF\0", 5) == 0) {
                sawJfif = true;
                setDensity(facts, jfif[7], uint16_t(jfif[8] << 8 | jfif[9]),
                           uint16_t(jfif[10] << 8 | jfif[11]));
            }
            in.skip(body - 12);
        } else if (isStartOfFrame(marker) && body >= 6) {
            // Precision (1), height (2) and width (2) come before the component count at index 5.
            // The walk ends here, so later segments are not looked at.
            uint8_t frame[6];
            if (!in.read(frame, 6)) return std::nullopt;
            facts.colorModel = jpegColorModel(frame[5]);
            return facts;
        } else {
            in.skip(body);
        }
    }
    return facts;
}

std::optional<ImageHeaderFacts> readPngHeader(const ImageBytes& bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    HeaderReader in(bytes);
    unsigned char signature[8];
    if (!in.read(signature, 8) || std::memcmp(signature, kSignature, 8) != 0) return std::nullopt;
    ImageHeaderFacts facts;
    bool sawHeader = false;
    for (int block = 0; block < kMaxBlocks; ++block) {
        uint32_t length;
        char type[4];
        // Stops without failing: once IHDR has been read, a file cut short later still returns its
        // facts. PNG limits a chunk length to 0x7FFFFFFF.
        if (!in.readBig32(length) || !in.read(type, 4) || length > 0x7FFFFFFF) break;
        std::string_view kind(type, 4);
        if (kind == "IHDR" && length >= 13) {
            unsigned char ihdr[13];
            if (!in.read(ihdr, 13)) return std::nullopt;
            // Width, height and bit depth take the first 9 bytes. Types 0 and 4 are grey, 2 and 6
            // true colour and 3 a palette of RGB entries; 4 and 6 carry an alpha channel.
            uint8_t colorType = ihdr[9];
            if (colorType == 0 || colorType == 4)
                facts.colorModel = "Gray";
            else if (colorType == 2 || colorType == 3 || colorType == 6)
                facts.colorModel = "RGB";
            facts.hasAlpha = colorType == 4 || colorType == 6;
            sawHeader = true;
            // The length leaves out the 4-byte checksum after the data, so the usual IHDR of 13
            // bytes leaves 4 to skip.
            in.skip(off_t(length) - 13 + 4);
        } else if (kind == "pHYs" && length >= 9) {
            unsigned char phys[9];
            if (!in.read(phys, 9)) break;
            uint32_t x = uint32_t(phys[0]) << 24 | uint32_t(phys[1]) << 16 |
                         uint32_t(phys[2]) << 8 | phys[3];
            uint32_t y = uint32_t(phys[4]) << 24 | uint32_t(phys[5]) << 16 |
                         uint32_t(phys[6]) << 8 | phys[7];
            // Unit 1 means pixels per metre: 2835 becomes about 72 dpi. Unit 0 gives only a ratio,
            // so the density stays unset.
            if (phys[8] == 1 && x > 0 && y > 0) {
                facts.dpiWidth = NumberValue::real(x * kMetresPerInch);
                facts.dpiHeight = NumberValue::real(y * kMetresPerInch);
            }
            in.skip(off_t(length) - 9 + 4);
        } else if (kind == "tRNS") {
            // Counts only after IHDR, which sets hasAlpha itself and would overwrite an earlier
            // value.
            if (sawHeader) facts.hasAlpha = true;
            in.skip(off_t(length) + 4);
        } else if (kind == "IDAT" || kind == "IEND") {
            // PNG places pHYs and tRNS before the image data, so nothing wanted here follows.
            break;
        } else {
            in.skip(off_t(length) + 4);
        }
    }
    if (!sawHeader) return std::nullopt;
    return facts;
}

std::optional<ImageHeaderFacts> readGifHeader(const ImageBytes& bytes) {
    HeaderReader in(bytes);
    unsigned char header[13];
    if (!in.read(header, 13) ||
        (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0))
        return std::nullopt;
    ImageHeaderFacts facts;
    facts.colorModel = "RGB";  // indexed colour from an RGB palette
    facts.hasAlpha = false;
    // Least significant byte first: 40 01 gives 320.
    facts.pixelWidth = header[6] | header[7] << 8;
    facts.pixelHeight = header[8] | header[9] << 8;
    uint8_t packed = header[10];
    // The table holds 2^(n+1) colours of 3 bytes each, n being the low three bits: n = 7 skips 3
    // << 8 = 768 bytes.
    if (packed & 0x80) in.skip(off_t(3) << ((packed & 0x07) + 1));  // global colour table
    // Extensions up to the first image: a graphic control extension with its
    // transparency flag set makes the first frame transparent.
    for (int block = 0; block < kMaxBlocks; ++block) {
        uint8_t introducer;
        if (!in.readByte(introducer) || introducer != 0x21) break;  // 0x2C image, 0x3B trailer
        uint8_t label;
        if (!in.readByte(label)) break;
        bool control = label == 0xF9;
        bool first = true;
        for (int sub = 0; sub < kMaxBlocks; ++sub) {
            uint8_t size;
            // The size and colour model are already known, so a file that ends here still returns
            // them.
            if (!in.readByte(size)) return facts;
            if (size == 0) break;
            // The flags are the first byte of the control extension's first sub-block. That byte
            // has been read by the time of the skip, hence size - 1.
            if (control && first && size >= 4) {
                uint8_t fields;
                if (!in.readByte(fields)) return facts;
                if (fields & 0x01) facts.hasAlpha = true;
                in.skip(size - 1);
            } else {
                in.skip(size);
            }
            first = false;
        }
    }
    return facts;
}

std::optional<ImageHeaderFacts> readWebpHeader(const ImageBytes& bytes) {
    HeaderReader in(bytes);
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WEBP", 4) != 0)
        return std::nullopt;
    char kind[4];
    // Read only to step over the field; its value is not used.
    uint32_t size;
    if (!in.read(kind, 4) || !in.readLittle32(size)) return std::nullopt;
    ImageHeaderFacts facts;
    facts.colorModel = "RGB";
    // Only the first chunk is looked at, and its type decides where the alpha flag lies. The space
    // in "VP8 " is part of the name.
    std::string_view chunk(kind, 4);
    if (chunk == "VP8X") {
        uint8_t flags;
        if (!in.readByte(flags)) return std::nullopt;
        facts.hasAlpha = (flags & 0x10) != 0;
    } else if (chunk == "VP8L") {
        uint8_t signature;
        uint32_t bits;
        if (!in.readByte(signature) || signature != 0x2F || !in.readLittle32(bits))
            return std::nullopt;
        facts.hasAlpha = (bits >> 28 & 1) != 0;  // after 14 bits of width and 14 of height
    } else if (chunk == "VP8 ") {
        facts.hasAlpha = false;  // simple lossy: no alpha
    } else {
        return std::nullopt;
    }
    return facts;
}

}  // namespace kel
