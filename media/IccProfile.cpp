/*
 * Opens a profile held in memory with Little CMS and extracts two independent facts, its
 * description and its colour model. The engine gives the description as wide characters, which are
 * turned into UTF-8 one by one. The profile handle lives only inside readIccProfile, and the
 * returned facts own their text.
 */
#include "media/IccProfile.h"

#include <lcms2.h>

#include <memory>
#include <vector>

namespace kel {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};

// Surrogates and values past U+10FFFF have no UTF-8 form and become U+FFFD. U+00E9, for example,
// gives the bytes C3 A9.
void appendUtf8(std::string& out, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The profile's description in English (the engine falls back to the first
// language the profile has), as UTF-8.
std::optional<std::string> description(cmsHPROFILE profile) {
    cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (bytes == 0) return std::nullopt;
    // The first call only asked for the length in bytes. The extra zeroed element leaves room for
    // a terminator.
    std::vector<wchar_t> wide(bytes / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", wide.data(),
                      cmsUInt32Number(wide.size() * sizeof(wchar_t)));
    std::string text;
    for (wchar_t c : wide) {
        if (c == L'\0') break;
        appendUtf8(text, uint32_t(c));
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> colorModel(cmsHPROFILE profile) {
    switch (cmsGetColorSpace(profile)) {
        case cmsSigRgbData:
            return "RGB";
        case cmsSigGrayData:
            return "Gray";
        case cmsSigCmykData:
            return "CMYK";
        case cmsSigLabData:
            return "Lab";
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<IccProfileFacts> readIccProfile(std::string_view bytes) {
    // An ICC header alone takes 128 bytes, and the engine takes the length as 32 bits, so a larger
    // one would be cut by the cast.
    if (bytes.size() < 128 || bytes.size() > 0xFFFFFFFFu) return std::nullopt;
    std::unique_ptr<void, ProfileCloser> profile(
        cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
    if (!profile) return std::nullopt;
    // Either fact may be missing while the profile itself still counts as read.
    return IccProfileFacts{description(profile.get()), colorModel(profile.get())};
}

}  // namespace kel
