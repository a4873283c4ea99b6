// The audio and video properties of one media file as the extractor wants
// them: duration, the first video stream's pixel size (video reads), the
// common artist, album and title, track number, year and genre from the
// file's tag frames, and the first audio stream's format (audio reads).
// Never fails: what cannot be read stays empty.
#pragma once

#include "metadata/AVInfo.h"
#include "metadata/MediaProbe.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

namespace AVMetadataReader {

// Reads `path`; `isVideo` for items of kind video. Stops early (giving what
// it has, usually nothing) once `cancel` is set, which the media gate does
// when it abandons the read.
AVInfo read(const FilePath& path, bool isVideo, const CancellationToken& cancel = {});

// The same over an already probed file (nothing: a file that could not be
// opened, giving an empty AVInfo).
AVInfo fromProbe(const std::optional<MediaProbe>& probe, bool isVideo);

// What `read` would give from the probe the extraction of `path` has
// already made; nothing when it has made none. It never blocks.
std::optional<AVInfo> alreadyRead(const FilePath& path, bool isVideo);

}  // namespace AVMetadataReader

}  // namespace kel
