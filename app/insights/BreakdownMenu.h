// The items of the settings pane's "Add Breakdown" menu, worked out each
// time the menu opens: per column group in declaration order, the columns
// offered for breakdowns (InsightSection::breakdownColumns, in that order)
// that belong to the group and have no section yet, shown or hidden, each
// titled as the current column layout titles it (a title the user gave the
// column in the table header counts). A group left without columns
// contributes nothing.
//
// Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "app/list/ColumnLayout.h"
#include "app/model/InsightSection.h"

namespace kel {

struct BreakdownMenuGroup {
    struct Item {
        ColumnID column;
        std::string title;
    };
    ColumnGroup group;
    std::string title;  // columnGroupTitle
    std::vector<Item> items;
};

std::vector<BreakdownMenuGroup> breakdownMenu(const std::vector<InsightSection>& sections,
                                              const ColumnLayout& layout);

}  // namespace kel
