// Whose own column layout an entry is: a list, or a tracked folder (all
// scans of one folder share its layout). Stored under a key text: "l" or
// "f" followed by the identifier in decimal. A plain value.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/types/StoreIdentifiers.h"

namespace kel {

struct ColumnLayoutOwner {
    enum class Kind : uint8_t { list, folder };

    Kind kind = Kind::list;
    int64_t id = 0;

    static ColumnLayoutOwner list(ListID list) { return {Kind::list, list.rawValue}; }
    static ColumnLayoutOwner folder(TrackedFolderID folder) {
        return {Kind::folder, folder.rawValue};
    }

    // "l42", "f-3".
    std::string key() const;
    // A lower-case "l" or "f", then an optional sign and digits within 64
    // bits; anything else ("L5", "l 5", "l5x", "l", an overflowing number)
    // is no owner.
    static std::optional<ColumnLayoutOwner> fromKey(std::string_view key);

    bool operator==(const ColumnLayoutOwner&) const = default;
    auto operator<=>(const ColumnLayoutOwner&) const = default;
};

}  // namespace kel
