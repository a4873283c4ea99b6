/*
 * Lays the folders above the scope and the scope folder itself out as one flat row, with a chevron
 * ahead of each name so that none is left dangling.
 */
#include "app/window/BreadcrumbItems.h"

#include "model/Text.h"

namespace kel {

std::vector<BreadcrumbItem> breadcrumbItems(const std::vector<FolderNode>& ancestors,
                                            const std::optional<FolderNode>& scopeFolder) {
    using Kind = BreadcrumbItem::Kind;
    std::vector<BreadcrumbItem> items;
    items.push_back({Kind::home, {}, std::nullopt});
    for (const FolderNode& folder : ancestors) {
        items.push_back({Kind::chevron, {}, std::nullopt});
        items.push_back({Kind::ancestor, lossyUtf8(folder.name), folder.id});
    }
    if (scopeFolder) {
        items.push_back({Kind::chevron, {}, std::nullopt});
        // Carries no id, since there is no scope to change to.
        items.push_back({Kind::current, lossyUtf8(scopeFolder->name), std::nullopt});
    }
    return items;
}

}  // namespace kel
