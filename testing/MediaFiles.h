// Small media and document files made by the tests themselves, and the
// extended attributes tests set on them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "model/FilePath.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel::testing {

// 16-bit PCM WAV with an INFO list of the given RIFF tags (INAM, IART, ...).
std::string makeWav(int sampleRate, int channels, double seconds,
                    const std::map<std::string, std::string>& info = {});

// An MP3 file of silent MPEG-1 Layer III frames (mono, 44.1 kHz, 128 kbit/s)
// behind an ID3v2.3 tag with the given text frames (TIT2, TRCK, ...).
std::string makeMp3(int frames, const std::map<std::string, std::string>& id3 = {});

// A PDF with `pages` empty pages and the given Info entries.
std::string makePdf(int pages, const std::map<std::string, std::string>& info = {});

// The APP1 "Exif" segment of a JPEG whose EXIF holds a GPS position and
// nothing else: the two references (N or S, E or W) and the two
// coordinates, each stored as one rational of degrees with six decimals
// (so it reads back as written).
std::string exifGpsSegment(double latitude, double longitude);

// `jpeg` with exifGpsSegment(latitude, longitude) right after its
// start-of-image marker; throws std::invalid_argument when `jpeg` does not
// start with one.
std::string withExifGps(std::string jpeg, double latitude, double longitude);

// Encodes one second with FFmpeg's own encoders into `path`: AAC audio
// (when audio) and MPEG-4 video of width x height (when width > 0), with
// container metadata. Returns false when this FFmpeg lacks what it needs.
bool encodeMedia(const FilePath& path, const char* muxer, bool audio, int width, int height,
                 const std::map<std::string, std::string>& metadata = {});

// Whether the folder's file system keeps user extended attributes.
bool supportsUserAttributes(const FilePath& folder);
bool setAttribute(const FilePath& path, const std::string& name, const std::string& value);

// A last-used date attribute's value: seconds, then nanoseconds, each as
// eight little-endian bytes.
std::string lastUsedBytes(int64_t seconds, int64_t nanoseconds);

}  // namespace kel::testing
