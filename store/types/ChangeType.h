// What happened to one compared item (ChangeType) and which of its
// properties changed or how a move was found (ChangeDetail). Both are plain
// values; their raw forms are what JSON and the changes export carry.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "model/Json.h"

namespace kel {

// Declaration order is the order of entries with equal paths and of totals.
enum class ChangeType : uint8_t { added, removed, modified, moved, unknown, unchanged };

inline constexpr std::array<ChangeType, 6> kAllChangeTypes{
    ChangeType::added, ChangeType::removed, ChangeType::modified,
    ChangeType::moved, ChangeType::unknown, ChangeType::unchanged,
};

// "added", "removed", … (lower case).
std::string_view rawValue(ChangeType type);
// "Added", "Removed", …
std::string_view title(ChangeType type);
// Exactly one of the six raw values, letter case included; else nothing.
std::optional<ChangeType> changeTypeFromRawValue(std::string_view text);

// JSON: the raw value. Decoding anything else throws DecodingError.
Json toJson(ChangeType type);
ChangeType changeTypeFromJson(const Json& value);

// A set of change details over a signed 64-bit raw value.
struct ChangeDetail {
    enum Member : int64_t {
        size = 1,                 // sizes differ (or only one side has one)
        modificationDate = 2,     // dates differ beyond the tolerance
        content = 4,              // checksums differ, or file became folder
        touchedOnly = 8,          // date changed, checksums equal
        renamed = 16,             // a move whose name changed
        folderChanged = 32,       // a move whose parent folder changed
        matchedByIdentity = 64,   // move found through volume and file number
        matchedByContent = 128,   // move found through checksum and size
        identityChanged = 256,    // both sides have identities that differ
        sharedIdentity = 512,     // the identity occurs on several rows
        folderUnreadable = 1024,  // unknown: its folder could not be read
        scanStopped = 2048,       // unknown: the newer scan stopped first
        folder = 4096,            // the entry is a folder row
    };

    int64_t rawValue = 0;

    constexpr ChangeDetail() = default;
    constexpr explicit ChangeDetail(int64_t raw) : rawValue(raw) {}
    constexpr ChangeDetail(Member member) : rawValue(member) {}
    constexpr ChangeDetail(std::initializer_list<Member> members) {
        for (Member m : members) rawValue |= m;
    }

    constexpr bool contains(ChangeDetail other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr void insert(ChangeDetail other) { rawValue |= other.rawValue; }
    constexpr void remove(ChangeDetail other) { rawValue &= ~other.rawValue; }
    constexpr ChangeDetail unioned(ChangeDetail other) const {
        return ChangeDetail(rawValue | other.rawValue);
    }
    constexpr ChangeDetail intersected(ChangeDetail other) const {
        return ChangeDetail(rawValue & other.rawValue);
    }

    constexpr bool operator==(const ChangeDetail&) const = default;

    // JSON: the plain integer.
    Json toJson() const { return rawValue; }
    static ChangeDetail fromJson(const Json& value);
};

constexpr ChangeDetail operator|(ChangeDetail a, ChangeDetail b) {
    return a.unioned(b);
}
constexpr ChangeDetail operator&(ChangeDetail a, ChangeDetail b) {
    return a.intersected(b);
}

}  // namespace kel

template <>
struct std::hash<kel::ChangeType> {
    size_t operator()(kel::ChangeType t) const noexcept { return static_cast<size_t>(t); }
};
template <>
struct std::hash<kel::ChangeDetail> {
    size_t operator()(kel::ChangeDetail d) const noexcept {
        return std::hash<int64_t>()(d.rawValue);
    }
};
