/*
 * Builds PNG chunks and HEIF header boxes as byte strings, with numbers in big-endian order except
 * for the lengths inside deflate blocks. Content grows from the inside out: a body is finished
 * first, then pngChunk or isoBox measures it and puts its length in front. The results can simply
 * be concatenated, so several chunks can be joined before withPngChunks splices them into a
 * picture. Type codes are written as given, so callers pass exactly four bytes.
 */
#include "testing/PictureFiles.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kel::testing {
namespace {

void put16(std::string& s, uint32_t v) {
    s.push_back(char(v >> 8 & 0xFF));
    s.push_back(char(v & 0xFF));
}
void put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char(v >> shift & 0xFF));
}

// The table holds the remainder for each byte value and is built once, on the first call. Starting
// from all ones makes leading zero bytes change the result.
uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Both sums are reduced at each step, so neither can overflow. The single byte 97 gives a = 98 and
// b = 98, so 0x00620062; empty input gives 1.
uint32_t adler32(std::string_view bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A zlib stream holding `data` in stored (uncompressed) deflate blocks.
std::string storedZlib(std::string_view data) {
    // Read as one big-endian number, the two header bytes must be divisible by 31: 0x7801 is
    // 30721, or 31 × 991.
    std::string out("\x78\x01", 2);
    size_t at = 0;
    // The body runs at least once, so empty data still gets the final block that ends the stream.
    do {
        // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465.
        size_t n = std::min<size_t>(data.size() - at, 65535);
        bool last = at + n == data.size();
        out.push_back(last ? 1 : 0);
        // The length goes low byte first, then its complement as a check: 5 gives 05 00 FA FF.
        out.push_back(char(n & 0xFF));
        out.push_back(char(n >> 8));
        out.push_back(char(~n & 0xFF));
        out.push_back(char(~n >> 8 & 0xFF));
        out.append(data.substr(at, n));
        at += n;
    } while (at < data.size());
    put32(out, adler32(data));
    return out;
}

}  // namespace

std::string pngChunk(std::string_view type, std::string_view data) {
    std::string out;
    put32(out, uint32_t(data.size()));
    // The CRC covers the type and the data but not the length, so those two are joined first.
    std::string typed(type);
    typed.append(data);
    out += typed;
    put32(out, crc32(typed));
    return out;
}

std::string pngTextChunk(PngTextKind kind, std::string_view keyword, std::string_view text) {
    std::string data(keyword);
    data.push_back('\0');
    switch (kind) {
        case PngTextKind::plain:
            data.append(text);
            return pngChunk("tEXt", data);
        case PngTextKind::compressed:
            data.push_back('\0');  // method: zlib
            data += storedZlib(text);
            return pngChunk("zTXt", data);
        case PngTextKind::international:
            data.append(std::string("\0\0\0\0", 4));  // uncompressed, method, language, keyword
            data.append(text);
            return pngChunk("iTXt", data);
    }
    return {};
}

std::string withPngChunks(std::string png, std::string_view chunks, bool afterImageData) {
    if (afterImageData) {
        // The last match is taken, since image data may hold the same four bytes by chance. The
        // chunk starts four bytes before its type, at its length.
        size_t end = png.rfind("IEND");
        if (end == std::string::npos || end < 4) throw std::invalid_argument("no end chunk");
        png.insert(end - 4, chunks);
        return png;
    }
    // Signature (8), IHDR length and type (8), 13 bytes of data, CRC (4).
    if (png.size() < 33 || png.compare(12, 4, "IHDR") != 0)
        throw std::invalid_argument("no header chunk");
    png.insert(33, chunks);
    return png;
}

std::string isoBox(std::string_view type, std::string_view body) {
    std::string out;
    // The size counts its own four bytes and the type's four, so an empty body gives 8.
    put32(out, uint32_t(8 + body.size()));
    out.append(type);
    out.append(body);
    return out;
}

std::string isoFullBox(std::string_view type, uint8_t version, uint32_t flags,
                       std::string_view body) {
    std::string full;
    put32(full, uint32_t(version) << 24 | (flags & 0xFFFFFF));
    full.append(body);
    return isoBox(type, full);
}

std::string heifExtent(uint32_t width, uint32_t height) {
    std::string body;
    put32(body, width);
    put32(body, height);
    return isoFullBox("ispe", 0, 0, body);
}

std::string heifCleanAperture(uint32_t widthN, uint32_t widthD, uint32_t heightN,
                              uint32_t heightD) {
    std::string body;
    // The last four values are the two offsets from the centre, each the fraction 0/1.
    for (uint32_t v : {widthN, widthD, heightN, heightD, 0u, 1u, 0u, 1u}) put32(body, v);
    return isoBox("clap", body);
}

std::string heifRotation(uint8_t quarterTurns) {
    // Whole turns drop out: 5 becomes 1.
    return isoBox("irot", std::string(1, char(quarterTurns & 3)));
}

// Properties are numbered from 1 across all items, and ipma refers to them by that number: items
// with two and one properties get 1, 2 and 3. Equal properties are written again for each item.
std::string heifHeader(uint32_t primary, const std::vector<HeifItem>& items, bool wide) {
    std::string ftyp("heic", 4);
    put32(ftyp, 0);
    ftyp += "mif1heic";
    std::string handler(4, '\0');
    handler += "pict";
    handler.append(12, '\0');
    handler.push_back('\0');  // empty name
    std::string pitm;
    if (wide)
        put32(pitm, primary);
    else
        put16(pitm, primary);

    std::string ipco;
    std::string ipma;
    put32(ipma, uint32_t(items.size()));
    uint32_t index = 0;
    for (const HeifItem& item : items) {
        if (wide)
            put32(ipma, item.id);
        else
            put16(ipma, item.id);
        ipma.push_back(char(item.properties.size()));
        for (const std::string& property : item.properties) {
            ipco += property;
            ++index;
            // The top bit of an association marks a property as essential. It stays clear while
            // indexes are at most 127 in the short form, or 32767 in the wide one.
            if (wide)
                put16(ipma, index);
            else
                ipma.push_back(char(index));
        }
    }
    std::string iprp = isoBox("ipco", ipco) + isoFullBox("ipma", wide ? 1 : 0, wide ? 1 : 0, ipma);
    std::string meta = isoFullBox("hdlr", 0, 0, handler) +
                       isoFullBox("pitm", wide ? 1 : 0, 0, pitm) + isoBox("iprp", iprp);
    return isoBox("ftyp", ftyp) + isoFullBox("meta", 0, 0, meta);
}

}  // namespace kel::testing
