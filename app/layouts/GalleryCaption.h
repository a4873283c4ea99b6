// The gallery's caption styles and the detail line under each picture.
//
// A style is stored under "GalleryCaption" as its raw word; a stored word
// that is none of the three reads as `details`, the default. Each style
// has its menu label and the height of the caption strip below a cell's
// square picture.
//
// The detail line itself is the contact sheet's CaptionFormatter.
//
// Threading: plain values; safe anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "export/contact/CaptionFormatter.h"

namespace kel {

enum class GalleryCaption : uint8_t { none, name, details };

inline constexpr std::array<GalleryCaption, 3> kAllGalleryCaptions{
    GalleryCaption::none, GalleryCaption::name, GalleryCaption::details};

std::string_view galleryCaptionRawValue(GalleryCaption caption);
// Exactly one of the raw words, else nothing.
std::optional<GalleryCaption> galleryCaptionFromRawValue(std::string_view text);
// The stored preference read as a style: anything unknown is `details`.
GalleryCaption galleryCaptionSetting(const std::optional<std::string>& stored);
// "No Captions", "Names", "Names and Details".
std::string_view galleryCaptionLabel(GalleryCaption caption);
// 4, 22 or 36 device-independent pixels: the strip whose name and detail
// lines are 16 and 14 pixels tall. The view adds what its fonts' lines
// stand taller than that.
double galleryCaptionHeight(GalleryCaption caption);

}  // namespace kel
