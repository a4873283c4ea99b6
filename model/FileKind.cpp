/*
 * Turns stored numbers into FileKind and KindFilter values and back. Both enumerations go through
 * the same two templates, which rely on their numbers running from 0 without gaps; a number
 * outside that range gives nothing from the raw-value functions and throws DecodingError from the
 * JSON ones.
 */
#include "model/FileKind.h"

#include <string>
#include <string_view>

namespace kel {

namespace {

// The enumerator numbered `raw` of an enumeration numbered 0 to count - 1.
template <class Enum, size_t count>
std::optional<Enum> fromRawValue(int64_t raw) {
    // Tested on the full 64-bit number, before the cast: narrowed to uint8_t first, 256 would wrap
    // to 0 and pass as `other`.
    if (raw < 0 || raw >= static_cast<int64_t>(count)) return std::nullopt;
    return static_cast<Enum>(raw);
}

template <class Enum, size_t count>
Enum fromJson(const Json& value, std::string_view typeName) {
    int64_t raw = json::asInt64(value);
    // `typeName` serves only the error message; the range comes from `count`, which must belong to
    // `Enum`.
    if (auto e = fromRawValue<Enum, count>(raw)) return *e;
    throw DecodingError::dataCorrupted("Cannot initialize " + std::string(typeName) +
                                       " from invalid Int value " + std::to_string(raw));
}

}  // namespace

std::optional<FileKind> fileKindFromRawValue(int64_t raw) {
    return fromRawValue<FileKind, kFileKindCount>(raw);
}

Json toJson(FileKind kind) {
    return Json(rawValue(kind));
}

FileKind fileKindFromJson(const Json& value) {
    return fromJson<FileKind, kFileKindCount>(value, "FileKind");
}

std::optional<KindFilter> kindFilterFromRawValue(int64_t raw) {
    return fromRawValue<KindFilter, kKindFilterCount>(raw);
}

Json toJson(KindFilter filter) {
    return Json(rawValue(filter));
}

KindFilter kindFilterFromJson(const Json& value) {
    return fromJson<KindFilter, kKindFilterCount>(value, "KindFilter");
}

}  // namespace kel
