/*
 * Measures a picture in two stages: find the metadata in the file, then resolve it in memory.
 * metaBox steps over top-level boxes with small reads and copies the 'meta' body into one string.
 * BoxWalk cuts that string into nested boxes, from which heifPictureSize gathers the primary
 * item's number, the property list and the association tables. Only then can it pick the item's
 * own properties and work out the size. Each Box holds views into the string, so the string must
 * outlive them.
 */
#include "media/HeifSize.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace kel::media {
namespace {

// Top-level boxes looked at before the 'meta' box; files put it first or
// right after 'ftyp' (and sometimes after a large 'mdat', which is skipped).
constexpr int kMaxTopLevelBoxes = 64;
// Boxes walked inside one container at most.
constexpr int kMaxChildBoxes = 65536;

// The big-endian readers check no bounds: callers make sure the bytes from `at` on exist. The
// casts through uint8_t keep a byte such as 0xFF from being sign-extended and spilling into the
// higher bits.
uint32_t big16(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}
uint32_t big32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}
uint64_t big64(std::string_view b, size_t at) {
    return uint64_t(big32(b, at)) << 32 | big32(b, at + 4);
}

struct Box {
    std::string_view type;
    std::string_view body;
};

// The boxes one after another inside a container's body held in memory.
class BoxWalk {
  public:
    explicit BoxWalk(std::string_view bytes) : rest_(bytes) {}

    // A box whose size is damaged ends the walk just as the end of the container does, so callers
    // keep the boxes already returned and cannot tell the two apart.
    std::optional<Box> next() {
        if (++count_ > kMaxChildBoxes || rest_.size() < 8) return std::nullopt;
        uint64_t size = big32(rest_, 0);
        size_t header = 8;
        // Size 1 means that the real length follows the type as 64 bits, which makes the header 16
        // bytes long.
        if (size == 1) {
            if (rest_.size() < 16) return std::nullopt;
            size = big64(rest_, 8);
            header = 16;
        } else if (size == 0) {
            size = rest_.size();  // up to the end of the container
        }
        // The lower bound keeps the body length from wrapping below zero and makes every step
        // advance; the upper bound keeps remove_prefix inside the view.
        if (size < header || size > rest_.size()) return std::nullopt;
        Box box{rest_.substr(4, 4), rest_.substr(header, size_t(size) - header)};
        rest_.remove_prefix(size_t(size));
        return box;
    }

  private:
    std::string_view rest_;
    int count_ = 0;
};

// The body of the top-level 'meta' box, read whole.
std::optional<std::string> metaBox(const ImageBytes& bytes) {
    off_t offset = 0;
    for (int i = 0; i < kMaxTopLevelBoxes; ++i) {
        char header[16] = {};
        if (!bytes.read(offset, header, 8)) return std::nullopt;
        std::string_view view(header, 16);
        uint64_t size = big32(view, 0);
        size_t headerSize = 8;
        if (size == 1) {
            // `view` looks at the `header` array itself, so it sees these eight bytes as soon as
            // they are read.
            if (!bytes.read(offset + 8, header + 8, 8)) return std::nullopt;
            size = big64(view, 8);
            headerSize = 16;
        }
        // Any other first box means this is not the expected container, which rejects foreign
        // files after one short read.
        if (i == 0 && view.substr(4, 4) != "ftyp") return std::nullopt;
        // A box running to the end of the file (size 0) is the last one.
        if (size == 0 && view.substr(4, 4) != "meta") return std::nullopt;
        if (view.substr(4, 4) == "meta") {
            if (size != 0 && size < headerSize) return std::nullopt;
            uint64_t bodySize = size == 0 ? kMaxHeifMetaBytes : size - headerSize;
            if (bodySize > kMaxHeifMetaBytes) return std::nullopt;
            std::string body(size_t(bodySize), '\0');
            size_t got = bytes.readUpTo(offset + off_t(headerSize), body.data(), body.size());
            // A stated size must be there in full. With size 0 the length is unknown, so a short
            // read is normal and the body is cut to what arrived.
            if (size != 0 && got != body.size()) return std::nullopt;
            body.resize(got);
            return body;
        }
        // A size below the header's would step back into the same box, and one too large would
        // overflow the offset. Boxes passed over here are never read, however large.
        if (size < headerSize || size > uint64_t(INT64_MAX) - uint64_t(offset)) return std::nullopt;
        offset += off_t(size);
    }
    return std::nullopt;
}

// Four bytes of version and flags come first; version 0 then has a 16-bit item number, later
// versions a 32-bit one.
std::optional<uint32_t> primaryItem(std::string_view pitm) {
    if (pitm.size() < 6) return std::nullopt;
    if (pitm[0] == 0) return big16(pitm, 4);
    if (pitm.size() < 8) return std::nullopt;
    return big32(pitm, 4);
}

// The 1-based property indexes an 'ipma' box associates with `item`, in
// its order.
void associations(std::string_view ipma, uint32_t item, std::vector<uint32_t>& out) {
    if (ipma.size() < 8) return;
    const uint8_t version = uint8_t(ipma[0]);
    const bool wideIndexes = (uint8_t(ipma[3]) & 1) != 0;
    const uint32_t entries = big32(ipma, 4);
    size_t at = 8;
    // `entries` comes from the file and is not trusted to fit: the length checks below end the
    // loop when the bytes run out, keeping what was already found.
    for (uint32_t e = 0; e < entries; ++e) {
        const size_t idSize = version < 1 ? 2 : 4;
        if (ipma.size() - at < idSize + 1) return;
        const uint32_t id = version < 1 ? big16(ipma, at) : big32(ipma, at);
        at += idSize;
        const uint32_t count = uint8_t(ipma[at++]);
        const size_t indexSize = wideIndexes ? 2 : 1;
        if (ipma.size() - at < count * indexSize) return;
        for (uint32_t k = 0; k < count; ++k, at += indexSize) {
            if (id != item) continue;
            // The top bit says whether the property is essential.
            uint32_t index = wideIndexes ? big16(ipma, at) & 0x7FFF : uint8_t(ipma[at]) & 0x7F;
            // Index 0 stands for no property. Dropping it here lets the caller subtract 1 without
            // wrapping.
            if (index != 0) out.push_back(index);
        }
    }
}

// A clean-aperture length: a positive fraction, rounded to whole pixels.
std::optional<int64_t> apertureLength(uint32_t numerator, uint32_t denominator) {
    // For example 91/2 is 45.5 and gives 46, while 1/3 rounds to 0 and gives nothing.
    if (denominator == 0 || numerator == 0) return std::nullopt;
    auto length = int64_t(std::floor(double(numerator) / double(denominator) + 0.5));
    if (length <= 0) return std::nullopt;
    return length;
}

}  // namespace

std::optional<PictureSize> heifPictureSize(const ImageBytes& bytes) {
    std::optional<std::string> meta = metaBox(bytes);
    if (!meta || meta->size() < 4) return std::nullopt;
    std::optional<uint32_t> primary;
    std::vector<Box> properties;
    std::vector<uint32_t> associated;
    std::vector<std::string_view> maps;
    BoxWalk walk(std::string_view(*meta).substr(4));  // after version and flags
    while (auto box = walk.next()) {
        if (box->type == "pitm") {
            primary = primaryItem(box->body);
        } else if (box->type == "iprp") {
            BoxWalk inner(box->body);
            while (auto child = inner.next()) {
                if (child->type == "ipco") {
                    BoxWalk items(child->body);
                    while (auto property = items.next()) properties.push_back(*property);
                } else if (child->type == "ipma") {
                    maps.push_back(child->body);
                }
            }
        }
    }
    if (!primary) return std::nullopt;
    // The tables wait until the walk is over because 'iprp' may come before 'pitm', when the
    // item's number is not yet known.
    for (std::string_view ipma : maps) associations(ipma, *primary, associated);

    std::optional<PictureSize> size;
    // The extent gets a pass of its own, since the crop and the rotation below need a size to work
    // on wherever 'ispe' stands in the list. The first one counts.
    for (uint32_t index : associated) {
        if (index > properties.size()) continue;
        const Box& property = properties[index - 1];
        if (property.type == "ispe" && !size) {
            if (property.body.size() < 12) return std::nullopt;
            PictureSize extent{big32(property.body, 4), big32(property.body, 8)};
            if (extent.width <= 0 || extent.height <= 0) return std::nullopt;
            size = extent;
        }
    }
    if (!size) return std::nullopt;
    // The transformations, in the order the item lists them.
    for (uint32_t index : associated) {
        if (index > properties.size()) continue;
        const Box& property = properties[index - 1];
        if (property.type == "clap" && property.body.size() >= 16) {
            auto width = apertureLength(big32(property.body, 0), big32(property.body, 4));
            auto height = apertureLength(big32(property.body, 8), big32(property.body, 12));
            // A crop larger than the current size is ignored. Order matters: 70 x 64 cropped to 70
            // x 46 and then turned once gives 46 x 70, but turned first it is 64 x 70 and the crop
            // no longer fits.
            if (width && height && *width <= size->width && *height <= size->height)
                *size = PictureSize{*width, *height};
        } else if (property.type == "irot" && !property.body.empty()) {
            const uint8_t quarterTurns = uint8_t(property.body[0]) & 3;
            if (quarterTurns % 2 == 1) std::swap(size->width, size->height);
        }
    }
    return size;
}

}  // namespace kel::media
