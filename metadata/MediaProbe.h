// What FFmpeg's demuxers tell about one media file without decoding it:
// the container, its duration and tags, and each stream's codec and format.
// The file is opened only when it is a regular file, read through its own
// descriptor, and the read stops as soon as `cancel` is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

struct MediaStreamInfo {
    enum class Type { video, audio, other };
    Type type = Type::other;
    bool attachedPicture = false;  // cover art stored as a video stream
    std::string codecName;         // FFmpeg's short codec name, e.g. "h264"
    int64_t bitRate = 0;           // bits per second, 0 when unknown
    int width = 0, height = 0;
    int sampleRate = 0;
    int channels = 0;
    // Bits per sample of uncompressed audio (and of lossless formats that
    // declare it); 0 for compressed audio.
    int bitsPerSample = 0;
    std::vector<std::pair<std::string, std::string>> tags;
};

struct MediaProbe {
    std::string formatName;  // e.g. "mp3", "mov,mp4,m4a,3gp,3g2,mj2"
    // Seconds; NaN when the container does not know its duration.
    double durationSeconds = 0;
    int64_t bitRate = 0;
    std::vector<std::pair<std::string, std::string>>
        tags;  // container tags, keys as FFmpeg names them
    std::vector<MediaStreamInfo> streams;

    // The container's iTunes-style metadata (MP4 family) as opposed to
    // ID3-like tag frames.
    bool isMP4Family() const;
    // The container tag `key` (case-insensitive), then the first audio
    // stream's (Ogg keeps its comments there).
    std::optional<std::string> tag(std::string_view key) const;
    const MediaStreamInfo* firstVideoStream() const;  // not an attached picture
    const MediaStreamInfo* firstAudioStream() const;
};

// Nothing when the file is not a regular file, cannot be read, is not a
// media file FFmpeg recognises, or the read was cancelled.
std::optional<MediaProbe> probeMedia(const FilePath& path, const CancellationToken& cancel = {});

// What `probeMedia` gave for `path` in the extraction of that item (for the
// revision the extraction found), without touching the file; empty when
// the item is not in scope or not probed yet. It never blocks.
std::optional<std::optional<MediaProbe>> probeAlreadyMade(const FilePath& path);

}  // namespace kel
