// The row menu as values: the 21 rows of the context menu of the file
// layouts, each with its title, the key shown beside it (QKeySequence's
// portable text, e.g. "Ctrl+Backspace"; empty for none), whether it is
// shown, whether it is enabled and what it runs. rowMenuItems decides the
// rows from plain facts, so tests read the decisions without a list;
// RowActions::buildRowMenu fills in the actions, and the widgets turn the
// shown rows into a QMenu.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kel {

enum class RowCommand {
    separator,
    open,
    reveal,
    revealInTree,
    preview,
    copyNames,
    copyPaths,
    copyFiles,
    check,
    uncheck,
    checkAll,
    uncheckAll,
    remove,
    moveToBin,
    newList,
    newListFromChecked,
    removeChecked,
    moveCheckedToBin,
};

struct RowMenuItem {
    RowCommand command = RowCommand::separator;
    std::string title;
    std::string key;
    bool shown = true;
    bool enabled = true;
    // Empty for a separator and for a disabled item.
    std::function<void()> action;

    bool isSeparator() const { return command == RowCommand::separator; }
};

// What the menu depends on at the moment it opens.
struct RowMenuFacts {
    size_t count = 0;               // targets
    bool anyRow = false;            // some target has a row
    bool allChecked = false;        // every target has a row that is checked
    bool onlyTargetHasRow = false;  // count is 1 and that target has a row
    bool treeLayout = false;
    bool scanning = false;
    bool readOnly = false;
    size_t checkedCount = 0;
};

// The 21 rows in order; none for no targets. Actions are left empty.
std::vector<RowMenuItem> rowMenuItems(const RowMenuFacts& facts);

// The shown rows, with separators that would lead, trail or double dropped.
std::vector<const RowMenuItem*> shownRowMenuItems(const std::vector<RowMenuItem>& items);

}  // namespace kel
