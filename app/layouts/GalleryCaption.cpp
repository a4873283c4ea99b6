/*
 * Converts a gallery caption choice to its stored text, label and height, and reads a stored
 * setting back, with details standing in for a missing or unrecognised one.
 */
#include "app/layouts/GalleryCaption.h"

namespace kel {

std::string_view galleryCaptionRawValue(GalleryCaption caption) {
    switch (caption) {
        case GalleryCaption::none:
            return "none";
        case GalleryCaption::name:
            return "name";
        case GalleryCaption::details:
            return "details";
    }
    // Reached only when the value matches no enumerator, such as one cast from an integer.
    return "details";
}

std::optional<GalleryCaption> galleryCaptionFromRawValue(std::string_view text) {
    // Comparing against galleryCaptionRawValue keeps both directions in step; the match is exact,
    // so "Name" yields nullopt.
    for (GalleryCaption caption : kAllGalleryCaptions)
        if (galleryCaptionRawValue(caption) == text) return caption;
    return std::nullopt;
}

GalleryCaption galleryCaptionSetting(const std::optional<std::string>& stored) {
    if (!stored) return GalleryCaption::details;
    // A stored "none" is a real choice and stays none; only unknown text falls back.
    return galleryCaptionFromRawValue(*stored).value_or(GalleryCaption::details);
}

std::string_view galleryCaptionLabel(GalleryCaption caption) {
    switch (caption) {
        case GalleryCaption::none:
            return "No Captions";
        case GalleryCaption::name:
            return "Names";
        case GalleryCaption::details:
            return "Names and Details";
    }
    return "Names and Details";
}

double galleryCaptionHeight(GalleryCaption caption) {
    switch (caption) {
        case GalleryCaption::none:
            // Not zero, even without a caption.
            return 4;
        case GalleryCaption::name:
            return 22;
        case GalleryCaption::details:
            return 36;
    }
    return 36;
}

}  // namespace kel
