// Pieces of picture files made by the tests themselves: PNG chunks (text
// chunks among them) and the header boxes of a HEIF picture, whose sizes
// the tests choose. Plain functions; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel::testing {

// ---- PNG

// One chunk: the data's length, the type, the data and its CRC.
std::string pngChunk(std::string_view type, std::string_view data);

enum class PngTextKind {
    plain,          // tEXt
    compressed,     // zTXt (a zlib stream of stored blocks)
    international,  // iTXt, uncompressed, no language
};
std::string pngTextChunk(PngTextKind kind, std::string_view keyword, std::string_view text);

// `png` with `chunks` right after its header chunk, or just before its end
// chunk (after the image data, where some writers put their texts). Throws
// std::invalid_argument when `png` has no header or end chunk there.
std::string withPngChunks(std::string png, std::string_view chunks, bool afterImageData = false);

// ---- HEIF

// One box: its size, its type and the body; a full box has a version and
// flags before the body.
std::string isoBox(std::string_view type, std::string_view body);
std::string isoFullBox(std::string_view type, uint8_t version, uint32_t flags,
                       std::string_view body);

// Item properties: the spatial extent 'ispe', the clean aperture 'clap'
// (width and height as fractions, centred), the rotation 'irot' in
// anticlockwise quarter turns.
std::string heifExtent(uint32_t width, uint32_t height);
std::string heifCleanAperture(uint32_t widthN, uint32_t widthD, uint32_t heightN, uint32_t heightD);
std::string heifRotation(uint8_t quarterTurns);

struct HeifItem {
    uint32_t id = 0;
    std::vector<std::string> properties;  // in the order they apply
};

// 'ftyp' (brand heic) and a 'meta' box: the handler, the primary item, and
// the item properties with their associations; no item locations and no
// coded data. `wide` writes the 32-bit item ids and 15-bit property
// indexes (box version 1 and flag 1) instead of the short forms.
std::string heifHeader(uint32_t primary, const std::vector<HeifItem>& items, bool wide = false);

}  // namespace kel::testing
