#include "metadata/AVMetadataReader.h"

#include <cstdio>

#include "metadata/MetadataValue.h"

namespace kel {

namespace AVMetadataReader {

AVInfo fromProbe(const std::optional<MediaProbe>& probe, bool isVideo) {
    AVInfo info;
    if (!probe) return info;
    info.durationSeconds = probe->durationSeconds;

    if (isVideo) {
        const MediaStreamInfo* video = probe->firstVideoStream();
        if (video && video->width > 0 && video->height > 0) {
            // The stored size: a rotation in the stream's side data is not
            // applied, so a portrait clip stored rotated reports landscape.
            double w = video->width, h = video->height;
            char text[64];
            std::snprintf(text, sizeof text, "%.f x %.f", w, h);
            info.dimensions = text;
            info.pixelWidth = w;
            info.pixelHeight = h;
        }
    }

    info.artist = probe->tag("artist");
    info.album = probe->tag("album");
    info.title = probe->tag("title");

    // The track number is read whole ("300/12" is 300), also from MP4
    // atoms whose number does not fit in one byte.
    if (auto track = probe->tag("track")) info.trackNumber = leadingInt32(*track);
    std::optional<std::string> year = probe->tag("date");
    if (!year) year = probe->tag("year");
    if (!year && !probe->isMP4Family()) year = probe->tag("TYER");
    if (year) info.year = leadingInt32(*year);
    // Genres come from tag frames only; MP4's iTunes genre atom is left to
    // the attribute source.
    if (!probe->isMP4Family()) info.genre = probe->tag("genre");

    if (!isVideo) {
        if (const MediaStreamInfo* audio = probe->firstAudioStream();
            audio && audio->sampleRate > 0) {
            info.audioSampleRate = static_cast<double>(audio->sampleRate);
            info.audioChannels = static_cast<uint32_t>(audio->channels);
            info.audioBitDepth = static_cast<uint32_t>(audio->bitsPerSample);
        }
    }
    return info;
}

AVInfo read(const FilePath& path, bool isVideo, const CancellationToken& cancel) {
    return fromProbe(probeMedia(path, cancel), isVideo);
}

std::optional<AVInfo> alreadyRead(const FilePath& path, bool isVideo) {
    auto probe = probeAlreadyMade(path);
    if (!probe) return std::nullopt;
    return fromProbe(*probe, isVideo);
}

}  // namespace AVMetadataReader

}  // namespace kel
