#include "model/FileKind.h"

namespace kel {

std::optional<FileKind> fileKindFromRawValue(int64_t raw) {
    if (raw < 0 || raw >= static_cast<int64_t>(kFileKindCount)) return std::nullopt;
    return static_cast<FileKind>(raw);
}

Json toJson(FileKind kind) {
    return Json(rawValue(kind));
}

FileKind fileKindFromJson(const Json& value) {
    int64_t raw = json::asInt64(value);
    if (auto kind = fileKindFromRawValue(raw)) return *kind;
    throw DecodingError::dataCorrupted("Cannot initialize FileKind from invalid Int value " +
                                       std::to_string(raw));
}

}  // namespace kel
