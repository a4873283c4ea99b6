// What an embedded ICC colour profile says about itself: its description
// (the name users know it by, such as "sRGB IEC61966-2.1") and the colour
// space of the data it describes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel {

struct IccProfileFacts {
    std::optional<std::string> description;
    std::optional<std::string> colorModel;  // "RGB", "Gray", "CMYK", "Lab"
};

// Nothing when the bytes are not a profile the colour engine can open.
std::optional<IccProfileFacts> readIccProfile(std::string_view bytes);

}  // namespace kel
