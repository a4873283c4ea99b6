// The audio and video properties of one media file; every field optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kel {

struct AVInfo {
    std::optional<double> durationSeconds;  // may be NaN for an indefinite duration
    // The first video track (video reads); the three come together.
    std::optional<std::string> dimensions;  // "1920 x 1080"
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> title;
    std::optional<int32_t> trackNumber;
    std::optional<int32_t> year;
    std::optional<std::string> genre;
    // The first audio track (audio reads); the three come together.
    std::optional<uint32_t> audioChannels;
    std::optional<double> audioSampleRate;
    std::optional<uint32_t> audioBitDepth;

    // Field-wise; doubles compare as numbers, so a NaN duration equals nothing.
    bool operator==(const AVInfo&) const = default;
    uint64_t hash() const;
};

}  // namespace kel
