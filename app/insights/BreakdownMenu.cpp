/*
 * Walks the column groups and, within each, the breakdown columns, so the order of the menu never
 * depends on the order of the sections.
 */
#include "app/insights/BreakdownMenu.h"

#include <algorithm>

namespace kel {

std::vector<BreakdownMenuGroup> breakdownMenu(const std::vector<InsightSection>& sections,
                                              const ColumnLayout& layout) {
    // Looks only at the section's column, not at whether it is shown, so a hidden section also
    // keeps its column out of the menu.
    auto hasSection = [&sections](ColumnID column) {
        return std::any_of(sections.begin(), sections.end(),
                           [column](const InsightSection& s) { return s.kind.column() == column; });
    };
    std::vector<BreakdownMenuGroup> menu;
    for (ColumnGroup group : ColumnRegistry::allGroups()) {
        BreakdownMenuGroup entry{group, std::string(columnGroupTitle(group)), {}};
        for (ColumnID column : InsightSection::breakdownColumns())
            if (ColumnRegistry::group(column) == group && !hasSection(column))
                entry.items.push_back({column, layout.columnTitle(column)});
        if (!entry.items.empty()) menu.push_back(std::move(entry));
    }
    return menu;
}

}  // namespace kel
