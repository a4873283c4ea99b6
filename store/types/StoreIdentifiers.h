// The store's typed identifiers. Each wraps one signed 64-bit raw value and
// none converts into another. A file row or folder identifier is its list's
// identifier shifted left by 32 bits plus a number within the list, so all
// rows (and all folders) of list L are the closed range L·2^32 … L·2^32 +
// 4294967295, and a list's rows are selected by `id BETWEEN` two bounds.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include "model/Json.h"

namespace kel {

struct ListID {
    int64_t rawValue = 0;

    constexpr ListID() = default;
    constexpr explicit ListID(int64_t raw) : rawValue(raw) {}

    // The closed range of the raw values of this list's rows and folders.
    constexpr int64_t firstMemberRawValue() const { return composeMember(0); }
    constexpr int64_t lastMemberRawValue() const { return composeMember(0xFFFFFFFFu); }

    // "list 7"
    std::string description() const;

    constexpr auto operator<=>(const ListID&) const = default;

    Json toJson() const { return rawValue; }
    static ListID fromJson(const Json& value);

    // Shifting as unsigned keeps a negative or huge list identifier from
    // being undefined behaviour; the bits are those of list·2^32 + number.
    constexpr int64_t composeMember(uint32_t number) const {
        return static_cast<int64_t>((static_cast<uint64_t>(rawValue) << 32) | number);
    }
};

// A row of the `file` table: one listed item of one list.
struct RowID {
    int64_t rawValue = 0;

    constexpr RowID() = default;
    constexpr explicit RowID(int64_t raw) : rawValue(raw) {}
    constexpr RowID(ListID list, uint32_t record) : rawValue(list.composeMember(record)) {}

    // The list part: the raw value shifted right by 32 bits (arithmetic).
    constexpr ListID list() const { return ListID(rawValue >> 32); }
    // The record number: the low 32 bits, unsigned.
    constexpr uint32_t record() const { return static_cast<uint32_t>(rawValue & 0xFFFFFFFF); }

    // A record number as the scan numbered it, refused with
    // FileStoreError::invalidRecordID unless it lies in 0..<2^32.
    static RowID checked(ListID list, int64_t record);

    // "7:12"
    std::string description() const;

    constexpr auto operator<=>(const RowID&) const = default;

    Json toJson() const { return rawValue; }
    static RowID fromJson(const Json& value);
};

// A row of the `folder` table: one folder of one list.
struct FolderID {
    int64_t rawValue = 0;

    constexpr FolderID() = default;
    constexpr explicit FolderID(int64_t raw) : rawValue(raw) {}
    constexpr FolderID(ListID list, uint32_t number) : rawValue(list.composeMember(number)) {}

    constexpr ListID list() const { return ListID(rawValue >> 32); }
    constexpr uint32_t number() const { return static_cast<uint32_t>(rawValue & 0xFFFFFFFF); }

    // "folder 7:3"
    std::string description() const;

    constexpr auto operator<=>(const FolderID&) const = default;

    Json toJson() const { return rawValue; }
    static FolderID fromJson(const Json& value);
};

// A row of the `tracked_folder` table.
struct TrackedFolderID {
    int64_t rawValue = 0;

    constexpr TrackedFolderID() = default;
    constexpr explicit TrackedFolderID(int64_t raw) : rawValue(raw) {}

    // "tracked folder 5"
    std::string description() const;

    constexpr auto operator<=>(const TrackedFolderID&) const = default;

    Json toJson() const { return rawValue; }
    static TrackedFolderID fromJson(const Json& value);
};

}  // namespace kel

template <>
struct std::hash<kel::ListID> {
    size_t operator()(kel::ListID v) const noexcept { return std::hash<int64_t>()(v.rawValue); }
};
template <>
struct std::hash<kel::RowID> {
    size_t operator()(kel::RowID v) const noexcept { return std::hash<int64_t>()(v.rawValue); }
};
template <>
struct std::hash<kel::FolderID> {
    size_t operator()(kel::FolderID v) const noexcept { return std::hash<int64_t>()(v.rawValue); }
};
template <>
struct std::hash<kel::TrackedFolderID> {
    size_t operator()(kel::TrackedFolderID v) const noexcept {
        return std::hash<int64_t>()(v.rawValue);
    }
};
