/*
 * Converts change types to and from text and JSON. The switch in rawValue is the single source of
 * the stored names: decoding searches kAllChangeTypes for the value whose raw name matches, so
 * both directions agree. Titles are separate and are never decoded.
 */
#include "store/types/ChangeType.h"

namespace kel {

std::string_view rawValue(ChangeType type) {
    switch (type) {
        case ChangeType::added:
            return "added";
        case ChangeType::removed:
            return "removed";
        case ChangeType::modified:
            return "modified";
        case ChangeType::moved:
            return "moved";
        case ChangeType::unknown:
            return "unknown";
        case ChangeType::unchanged:
            return "unchanged";
    }
    // Reached only by a number outside the enumeration, such as a cast from 9.
    return "unknown";
}

std::string_view title(ChangeType type) {
    switch (type) {
        case ChangeType::added:
            return "Added";
        case ChangeType::removed:
            return "Removed";
        case ChangeType::modified:
            return "Modified";
        case ChangeType::moved:
            return "Moved";
        case ChangeType::unknown:
            return "Unknown";
        case ChangeType::unchanged:
            return "Unchanged";
    }
    return "Unknown";
}

std::optional<ChangeType> changeTypeFromRawValue(std::string_view text) {
    // A type missing from kAllChangeTypes could be written but not read back.
    for (ChangeType type : kAllChangeTypes)
        if (rawValue(type) == text) return type;
    return std::nullopt;
}

Json toJson(ChangeType type) {
    return std::string(rawValue(type));
}

ChangeType changeTypeFromJson(const Json& value) {
    std::string text = json::asString(value);
    if (std::optional<ChangeType> type = changeTypeFromRawValue(text)) return *type;
    throw DecodingError::dataCorrupted("Cannot initialize ChangeType from invalid String value " +
                                       text);
}

ChangeDetail ChangeDetail::fromJson(const Json& value) {
    // Bits that no member names, such as 8192, are kept.
    return ChangeDetail(json::asInt64(value));
}

}  // namespace kel
