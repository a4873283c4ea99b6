/*
 * Picks a fixed colour for a file kind and lightens it when the palette is dark, judged by
 * comparing the lightness of window and text.
 */
#include "app/table/widgets/FileKindColor.h"

namespace kel {

namespace {

// Hue (degrees), saturation and lightness (0–255) of each kind on a light
// palette.
struct Hsl {
    int hue;
    int saturation;
    int lightness;
};

Hsl baseColor(FileKind kind) {
    switch (kind) {
        case FileKind::other:
            return {0, 0, 142};
        case FileKind::image:
            return {187, 150, 115};
        case FileKind::video:
            return {280, 150, 130};
        case FileKind::audio:
            return {340, 200, 140};
        case FileKind::text:
            return {211, 230, 120};
        case FileKind::application:
            return {33, 255, 120};
        case FileKind::pdf:
            return {3, 210, 128};
        case FileKind::folder:
            return {30, 90, 105};
    }
    // Reached only by a value outside the enumerators, which gets the same grey as `other`.
    return {0, 0, 142};
}

}  // namespace

// Equal lightness counts as light.
bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor fileKindColor(FileKind kind, const QPalette& palette) {
    Hsl c = baseColor(kind);
    // A folder's 105 becomes 145. The highest base value, 142, reaches 182, so the cap of 200
    // matters only for lighter base colours.
    if (isDarkPalette(palette)) c.lightness = std::min(200, c.lightness + 40);
    return QColor::fromHsl(c.hue, c.saturation, c.lightness);
}

}  // namespace kel
