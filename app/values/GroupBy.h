// How the grouped layout groups the open list's rows. The raw values are
// the case names; the open list starts grouped by folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kel {

enum class GroupBy : uint8_t {
    folder,
    kind,
    yearModified,
    yearCreated,
    fileExtension,
    duplicateSet
};

inline constexpr std::array<GroupBy, 6> kAllGroupBys{GroupBy::folder,        GroupBy::kind,
                                                     GroupBy::yearModified,  GroupBy::yearCreated,
                                                     GroupBy::fileExtension, GroupBy::duplicateSet};

std::string_view rawValue(GroupBy group);
// Exactly one of the raw values, else nothing.
std::optional<GroupBy> groupByFromRawValue(std::string_view text);

}  // namespace kel
