// The coarse kind of a listed item, and the kind filter of a scan. The
// numbers are the persisted form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/Json.h"

namespace kel {

enum class FileKind : uint8_t {
    other = 0,
    image = 1,
    video = 2,
    audio = 3,
    text = 4,
    application = 5,
    pdf = 6,
    folder = 7
};
inline constexpr size_t kFileKindCount = 8;

inline constexpr std::array<FileKind, kFileKindCount> kAllFileKinds{
    FileKind::other, FileKind::image,       FileKind::video, FileKind::audio,
    FileKind::text,  FileKind::application, FileKind::pdf,   FileKind::folder};

inline constexpr int64_t rawValue(FileKind kind) {
    return static_cast<int64_t>(kind);
}
std::optional<FileKind> fileKindFromRawValue(int64_t raw);

// JSON form: the number; any other number is dataCorrupted.
Json toJson(FileKind kind);
FileKind fileKindFromJson(const Json& value);

// The kind a scan is limited to: every kind (`any`, numbered where FileKind
// has `other`) or one FileKind, with FileKind's numbers.
enum class KindFilter : uint8_t { any, image, video, audio, text, application, pdf, folder };
inline constexpr size_t kKindFilterCount = kFileKindCount;
static_assert(static_cast<int>(KindFilter::folder) == static_cast<int>(FileKind::folder));

inline constexpr int64_t rawValue(KindFilter f) {
    return static_cast<int64_t>(f);
}
std::optional<KindFilter> kindFilterFromRawValue(int64_t raw);
Json toJson(KindFilter filter);
KindFilter kindFilterFromJson(const Json& value);

}  // namespace kel
