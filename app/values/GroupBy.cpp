/*
 * Converts each grouping to its text and back; the way back searches with the forward conversion,
 * so the two cannot disagree.
 */
#include "app/values/GroupBy.h"

namespace kel {

std::string_view rawValue(GroupBy group) {
    switch (group) {
        case GroupBy::folder:
            return "folder";
        case GroupBy::kind:
            return "kind";
        case GroupBy::yearModified:
            return "yearModified";
        case GroupBy::yearCreated:
            return "yearCreated";
        case GroupBy::fileExtension:
            return "fileExtension";
        case GroupBy::duplicateSet:
            return "duplicateSet";
    }
    // Reached only by a value outside the enum, such as one made by a cast, which then counts as
    // folder.
    return "folder";
}

std::optional<GroupBy> groupByFromRawValue(std::string_view text) {
    for (GroupBy group : kAllGroupBys)
        if (rawValue(group) == text) return group;
    return std::nullopt;
}

}  // namespace kel
