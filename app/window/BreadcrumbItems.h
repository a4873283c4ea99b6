// What the breadcrumb row shows while the open list is scoped to a folder,
// left to right: the home button (the whole list), then for each folder
// above the scope folder, outermost first, a chevron and a button with the
// folder's name, then a chevron and the scope folder's name as plain text.
// A scope folder that couldn't be read leaves its chevron and name out, so
// a scope that vanished shows the home button alone. Names are the stored
// bytes as lossy UTF-8.
//
// Pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {

struct BreadcrumbItem {
    enum class Kind { home, chevron, ancestor, current };
    Kind kind = Kind::home;
    // The folder's name for an ancestor or the current folder.
    std::string title;
    // The scope an ancestor's button sets.
    std::optional<FolderID> folder;

    bool operator==(const BreadcrumbItem&) const = default;
};

inline constexpr const char* kBreadcrumbHomeHelp = "Show the whole list";

// `ancestors` as the open list reads them (outermost first, without the
// scope folder), `scopeFolder` none when it couldn't be read.
std::vector<BreadcrumbItem> breadcrumbItems(const std::vector<FolderNode>& ancestors,
                                            const std::optional<FolderNode>& scopeFolder);

}  // namespace kel
