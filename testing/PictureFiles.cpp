#include "testing/PictureFiles.h"

namespace kel::testing {
namespace {

void put16(std::string& s, uint32_t v) {
    s.push_back(char(v >> 8 & 0xFF));
    s.push_back(char(v & 0xFF));
}
void put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char(v >> shift & 0xFF));
}

}  // namespace

std::string isoBox(std::string_view type, std::string_view body) {
    std::string out;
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
    for (uint32_t v : {widthN, widthD, heightN, heightD, 0u, 1u, 0u, 1u}) put32(body, v);
    return isoBox("clap", body);
}

std::string heifRotation(uint8_t quarterTurns) {
    return isoBox("irot", std::string(1, char(quarterTurns & 3)));
}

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
