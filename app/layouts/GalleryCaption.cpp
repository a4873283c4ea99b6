#include "app/layouts/GalleryCaption.h"

#include <cmath>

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
    return "details";
}

std::optional<GalleryCaption> galleryCaptionFromRawValue(std::string_view text) {
    for (GalleryCaption caption : kAllGalleryCaptions)
        if (galleryCaptionRawValue(caption) == text) return caption;
    return std::nullopt;
}

GalleryCaption galleryCaptionSetting(const std::optional<std::string>& stored) {
    if (!stored) return GalleryCaption::details;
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
            return 4;
        case GalleryCaption::name:
            return 22;
        case GalleryCaption::details:
            return 36;
    }
    return 36;
}

namespace {

// "0:07", "12:30", "1:02:03".
std::string galleryDurationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return {};
    const auto total = int64_t(std::llround(seconds));
    const int64_t hours = total / 3600;
    const int64_t minutes = (total / 60) % 60;
    const int64_t rest = total % 60;
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (hours > 0) return std::to_string(hours) + ":" + two(minutes) + ":" + two(rest);
    return std::to_string(minutes) + ":" + two(rest);
}

}  // namespace

CaptionFormatter::CaptionFormatter(SizeUnit unit) : bytes_(ByteCountText::forLocale(unit, "")) {
    bytes_.zeroInWords = false;
}

std::string CaptionFormatter::caption(const FileRecord& record) const {
    std::string text;
    auto add = [&text](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += ", ";
        text += part;
    };
    const bool plainFolder = record.isDirectory && !record.isPackage;
    if (!plainFolder)
        if (std::optional<int64_t> size = record.size()) add(bytes_.string(*size));
    const std::optional<CellValue> width = record.value(ColumnID::pixelWidth);
    const std::optional<CellValue> height = record.value(ColumnID::pixelHeight);
    if (width && height) {
        const std::optional<int64_t> w = width->intValue();
        const std::optional<int64_t> h = height->intValue();
        if (w && h && *w > 0 && *h > 0) add(std::to_string(*w) + " \u00d7 " + std::to_string(*h));
    }
    if (std::optional<CellValue> duration = record.value(ColumnID::duration))
        if (std::optional<double> seconds = duration->doubleValue())
            add(galleryDurationText(*seconds));
    return text;
}

}  // namespace kel
