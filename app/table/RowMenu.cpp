/*
 * Decides the row menu from plain facts, in two passes. rowMenuItems builds the full fixed
 * sequence and marks rows as hidden or disabled instead of leaving them out; shownRowMenuItems
 * then picks what appears and tidies the separators. Neither pass keeps state or sets an action.
 */
#include "app/table/RowMenu.h"

#include "app/model/LocaleNumber.h"

namespace kel {

namespace {

RowMenuItem rowMenuItem(RowCommand command, std::string title, bool shown, bool enabled,
                        std::string key = {}) {
    RowMenuItem item;
    item.command = command;
    item.title = std::move(title);
    item.key = std::move(key);
    item.shown = shown;
    item.enabled = enabled;
    return item;
}

// The command stays at its default, separator, which is what isSeparator() tests.
RowMenuItem rowMenuSeparator(bool shown = true) {
    RowMenuItem item;
    item.shown = shown;
    item.enabled = false;
    return item;
}

}  // namespace

std::vector<RowMenuItem> rowMenuItems(const RowMenuFacts& f) {
    std::vector<RowMenuItem> items;
    if (f.count == 0) return items;
    const bool one = f.count == 1;
    // Removal and the Trash stop for a scan and for a read-only list; the new-list rows below test
    // scanning alone, as they leave this list's rows in place.
    const bool locked = f.scanning || f.readOnly;
    const bool anyChecked = f.checkedCount > 0;
    const std::string n = localeGroupedNumber(int64_t(f.checkedCount));
    items.reserve(21);
    items.push_back(rowMenuItem(RowCommand::open, "Open", true, true));
    items.push_back(rowMenuItem(RowCommand::reveal, "Show in File Manager", true, true));
    items.push_back(rowMenuItem(RowCommand::revealInTree, "Reveal in Tree",
                                one && !f.treeLayout && f.onlyTargetHasRow, true));
    items.push_back(rowMenuItem(RowCommand::preview, "Preview", true, true, "Space"));
    items.push_back(rowMenuSeparator());
    items.push_back(
        rowMenuItem(RowCommand::copyNames, one ? "Copy Name" : "Copy Names", true, true));
    items.push_back(
        rowMenuItem(RowCommand::copyPaths, one ? "Copy Path" : "Copy Paths", true, true));
    items.push_back(
        rowMenuItem(RowCommand::copyFiles, one ? "Copy File" : "Copy Files", true, true));
    items.push_back(rowMenuSeparator());
    // Check and Uncheck share one slot, so the number of rows is the same either way.
    if (f.allChecked)
        items.push_back(rowMenuItem(RowCommand::uncheck, "Uncheck", true, f.anyRow));
    else
        items.push_back(rowMenuItem(RowCommand::check, "Check", true, f.anyRow));
    items.push_back(rowMenuItem(RowCommand::checkAll, "Check All", true, true));
    items.push_back(rowMenuItem(RowCommand::uncheckAll, "Uncheck All", true, anyChecked));
    items.push_back(rowMenuSeparator());
    // Removal needs a target that has a row, while the Trash entry below is open to targets
    // without one, such as a folder.
    items.push_back(rowMenuItem(RowCommand::remove, "Remove from List", true, f.anyRow && !locked,
                                "Backspace"));
    items.push_back(
        rowMenuItem(RowCommand::moveToBin, "Move to Trash\u2026", true, !locked, "Ctrl+Backspace"));
    items.push_back(rowMenuSeparator());
    items.push_back(
        rowMenuItem(RowCommand::newList,
                    one ? "New List with This Item\u2026" : "New List from Selection\u2026", true,
                    !f.scanning));
    items.push_back(rowMenuItem(RowCommand::newListFromChecked,
                                "New List from " + n + " Checked\u2026", anyChecked, !f.scanning));
    // Hidden together with the checked-rows entries it introduces.
    items.push_back(rowMenuSeparator(anyChecked));
    items.push_back(rowMenuItem(RowCommand::removeChecked, "Remove " + n + " Checked from List",
                                anyChecked, !locked));
    items.push_back(rowMenuItem(RowCommand::moveCheckedToBin,
                                "Move " + n + " Checked to Trash\u2026", anyChecked, !locked));
    return items;
}

// The pointers refer into `items`, which must outlive the result and stay unchanged. A separator
// is kept only after a shown row that isn't one, and trailing ones are popped at the end: Open,
// separator, hidden row, separator, hidden row comes out as Open alone.
std::vector<const RowMenuItem*> shownRowMenuItems(const std::vector<RowMenuItem>& items) {
    std::vector<const RowMenuItem*> shown;
    for (const RowMenuItem& item : items) {
        if (!item.shown) continue;
        if (item.isSeparator() && (shown.empty() || shown.back()->isSeparator())) continue;
        shown.push_back(&item);
    }
    while (!shown.empty() && shown.back()->isSeparator()) shown.pop_back();
    return shown;
}

}  // namespace kel
