// Reads of extended attributes by name, on the item itself (a final
// symbolic link is not followed). Linux keeps user attributes in the
// "user." namespace: the freedesktop.org attributes ("user.xdg.comment",
// "user.xdg.tags", "user.xdg.origin.url") and, on files copied from other
// systems, their attributes under "user." + the original name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilePath.h"

namespace kel {

// The attribute's bytes; nothing when it is missing, empty or unreadable.
// Within the extraction of `item`, a name the item's listing lacks is
// missing without asking the system.
std::optional<std::string> readExtendedAttribute(const FilePath& item, const std::string& name);

// The Linux name of an attribute another system stores without a namespace.
inline std::string foreignAttributeName(std::string_view name) {
    return "user." + std::string(name);
}

inline constexpr const char* kXdgCommentAttribute = "user.xdg.comment";
inline constexpr const char* kXdgTagsAttribute = "user.xdg.tags";
inline constexpr const char* kXdgOriginURLAttribute = "user.xdg.origin.url";
inline constexpr const char* kXdgReferrerURLAttribute = "user.xdg.referrer.url";

// The item's tags in their order: "user.xdg.tags" split at commas, each
// trimmed, empty ones dropped. Nothing when the attribute is missing.
std::optional<std::vector<std::string>> readTagNames(const FilePath& item);

// The item's where-from addresses: origin then referrer, those present.
std::vector<std::string> readWhereFroms(const FilePath& item);

}  // namespace kel
