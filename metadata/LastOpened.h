// Where an item's date last opened comes from, and the reader of the
// last-used-date extended attribute.
#pragma once

#include <optional>
#include <string_view>

#include "model/Json.h"

namespace kel {

enum class LastOpenedSource : uint8_t { spotlight, lastUsedDateAttribute };

std::string_view rawValue(LastOpenedSource source);
// Exact, case-sensitive.
std::optional<LastOpenedSource> lastOpenedSourceFromRawValue(std::string_view text);
Json toJson(LastOpenedSource source);
LastOpenedSource lastOpenedSourceFromJson(const Json& value);

}  // namespace kel
