// Where an item's date last opened comes from, and the reader of the
// last-used-date extended attribute.
#pragma once

#include <optional>
#include <string_view>

#include "model/FilePath.h"
#include "model/Json.h"
#include "model/TimePoint.h"

namespace kel {

enum class LastOpenedSource : uint8_t { spotlight, lastUsedDateAttribute };

std::string_view rawValue(LastOpenedSource source);
// Exact, case-sensitive.
std::optional<LastOpenedSource> lastOpenedSourceFromRawValue(std::string_view text);
Json toJson(LastOpenedSource source);
LastOpenedSource lastOpenedSourceFromJson(const Json& value);

namespace LastOpened {

// The attribute another system keeps the date last used in: 16 bytes,
// seconds then nanoseconds since 1970, each a little-endian signed 64-bit
// number. On Linux it arrives in the user namespace.
inline constexpr const char* kAttributeName = "com.apple.lastuseddate#PS";

// The date of the item's last-used attribute (a final symbolic link is not
// followed); nothing when it is missing, shorter than 16 bytes, or holds no
// positive time.
std::optional<TimePoint> lastUsedDate(const FilePath& item);

// The 16-byte value decoded as above.
std::optional<TimePoint> decodeLastUsedDate(std::string_view bytes);

}  // namespace LastOpened

}  // namespace kel
