// The background of the intro tour and of What's New, by colour scheme:
// sRGB (0.086, 0.086, 0.090) on a dark palette, (0.961, 0.953, 0.937) on a
// light one. `windowLightness` is the palette's window colour's HSL
// lightness, 0–255; below the middle is dark.
//
// Threading: any thread; plain values.
#pragma once

namespace kel {

struct SrgbColor {
    double red = 0, green = 0, blue = 0;
    bool operator==(const SrgbColor&) const = default;
};

bool isDarkLightness(int windowLightness);
SrgbColor introBackgroundColor(int windowLightness);

}  // namespace kel
