/*
 * Builds the header menu as a tree of plain items from one reading of the layout store. Small
 * helpers make the items and commands; buildHeaderMenu sets the sections in order, and
 * columnSetsMenuItem fills the submenu of presets and saved sets. Items keep copies of the columns
 * and names they act on, so nothing in the menu points back into the store. Enabling follows two
 * rules: the last shown column can't be removed, and in a tree the name column can't be hidden or
 * toggled.
 */
#include "app/list/HeaderMenuModel.h"

#include <algorithm>
#include <set>

#include "store/format/NameSortKey.h"

namespace kel {

namespace {

using Command = HeaderMenuCommand;
using Item = HeaderMenuItem;

Item separator() {
    Item item;
    item.kind = Item::Kind::separator;
    return item;
}

// An item that acts when `enabled`; a disabled one gets no command.
Item actionItem(std::string title, bool enabled, Command command) {
    Item item;
    item.title = std::move(title);
    item.enabled = enabled;
    if (enabled) item.command = std::move(command);
    return item;
}

// An item with an on or off state.
Item stateItem(std::string title, bool enabled, Command command, bool checked) {
    Item item;
    item.title = std::move(title);
    item.enabled = enabled;
    item.checkable = true;
    item.checked = checked;
    if (enabled) item.command = std::move(command);
    return item;
}

// Leaves the command empty even when enabled, so the item only shows text.
Item plainItem(std::string title, bool enabled = true) {
    Item item;
    item.title = std::move(title);
    item.enabled = enabled;
    return item;
}

// The items are kept whatever `enabled` says, so a caller with nothing to list has to pass false
// itself.
Item submenu(std::string title, std::vector<Item> items, bool enabled = true) {
    Item item;
    item.kind = Item::Kind::submenu;
    item.title = std::move(title);
    item.enabled = enabled;
    item.items = std::move(items);
    return item;
}

Command commandOf(Command::Kind kind) {
    Command command;
    command.kind = kind;
    return command;
}

// Without an anchor the field stays empty; buildHeaderMenu passes one only for toggle commands.
Command columnCommand(Command::Kind kind, ColumnID column,
                      std::optional<ColumnID> anchor = std::nullopt) {
    Command command = commandOf(kind);
    command.column = column;
    command.anchor = anchor;
    return command;
}

Command setCommand(Command::Kind kind, const std::string& name) {
    Command command = commandOf(kind);
    command.setName = name;
    return command;
}

}  // namespace

std::vector<std::string> savedSetNamesInBrowserOrder(const ColumnLayoutStore& store) {
    // Each sort key is made once per name here, instead of twice in every comparison of the sort.
    std::vector<std::pair<NameSortKey::Bytes, std::string>> keyed;
    for (const auto& entry : store.savedSets())
        keyed.emplace_back(NameSortKey::v2Key(entry.first), entry.first);
    // Pairs compare the key, then the name's bytes: a strict total order.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> names;
    names.reserve(keyed.size());
    // The names can be moved out because the keyed pairs are not used after this loop.
    for (auto& entry : keyed) names.push_back(std::move(entry.second));
    return names;
}

HeaderMenuItem columnSetsMenuItem(const ColumnLayoutStore& store) {
    const std::optional<std::string> matching = store.matchingSetName();
    const std::vector<std::string> saved = savedSetNamesInBrowserOrder(store);
    std::vector<Item> items;
    // An empty `matching` equals no name, so when the layout fits no set, neither a preset nor a
    // saved set is checked.
    for (const auto& [name, layout] : ColumnLayout::presets())
        items.push_back(stateItem(name, true, setCommand(Command::Kind::chooseColumnSet, name),
                                  name == matching));
    if (!saved.empty()) {
        items.push_back(separator());
        for (const std::string& name : saved)
            items.push_back(stateItem(name, true, setCommand(Command::Kind::chooseColumnSet, name),
                                      name == matching));
    }
    items.push_back(separator());
    items.push_back(
        actionItem("Save Column Set\u2026", true, commandOf(Command::Kind::saveColumnSet)));
    std::vector<Item> deletions;
    // Only saved names are offered for deletion; the presets never get such a command.
    for (const std::string& name : saved)
        deletions.push_back(
            actionItem(name, true, setCommand(Command::Kind::deleteColumnSet, name)));
    // With no saved sets the submenu still appears, empty and disabled, so the menu keeps its
    // shape.
    items.push_back(submenu("Delete Column Set", std::move(deletions), !saved.empty()));
    return submenu("Column Sets", std::move(items));
}

std::vector<HeaderMenuItem> buildHeaderMenu(const ColumnLayoutStore& store, TableColumnsMode mode,
                                            std::optional<ColumnID> underMouse) {
    // One copy serves the titles, the shown columns and the check state, so all parts of the menu
    // agree with each other.
    const ColumnLayout layout = store.currentLayout();
    const std::vector<ColumnID> ids = layout.columnIDs();
    const std::set<ColumnID> shown(ids.begin(), ids.end());
    const bool tree = mode == TableColumnsMode::tree;
    std::vector<Item> menu;

    // Without a column under the mouse the menu starts with the column groups, and their toggle
    // commands carry no anchor.
    if (underMouse) {
        const ColumnID c = *underMouse;
        const std::string title = layout.columnTitle(c);
        menu.push_back(actionItem("Rename \u201C" + title + "\u201D\u2026", true,
                                  columnCommand(Command::Kind::renameColumn, c)));
        // Counted by distinct columns: a column held twice is still the
        // only one, and removing it would leave the layout empty.
        const bool canHide = shown.size() >= 2 && shown.count(c) && !(tree && c == ColumnID::name);
        // In a tree, a click on the name column's header gives this item disabled and without a
        // command, however many columns are shown.
        menu.push_back(actionItem("Hide \u201C" + title + "\u201D", canHide,
                                  columnCommand(Command::Kind::hideColumn, c)));
        menu.push_back(separator());
    }

    for (ColumnGroup group : ColumnRegistry::allGroups()) {
        std::vector<Item> items;
        // Goes through the whole registry for each group, so the items of a submenu keep the
        // registry's order.
        for (const ColumnDescriptor& d : ColumnRegistry::all()) {
            if (d.group != group) continue;
            const bool isShown = shown.count(d.id) > 0;
            // If path is the only shown column, its item is disabled so the layout can't become
            // empty, while the hidden columns stay enabled because toggling one adds it.
            const bool onlyColumn = isShown && shown.size() == 1;
            const bool enabled = !onlyColumn && !(tree && d.id == ColumnID::name);
            items.push_back(stateItem(layout.columnTitle(d.id), enabled,
                                      columnCommand(Command::Kind::toggleColumn, d.id, underMouse),
                                      isShown));
        }
        // A group without columns gets no submenu at all.
        if (items.empty()) continue;
        std::string title(columnGroupTitle(group));
        menu.push_back(submenu(title, std::move(items)));
    }

    menu.push_back(separator());
    // A layout that never set the flag counts as off.
    const bool checkShown = layout.checkColumn.value_or(false);
    Command check = commandOf(Command::Kind::setCheckColumn);
    // The command carries the target state and not a plain "toggle": built while the column is off
    // it holds true, so running it again leaves the column on.
    check.on = !checkShown;
    Item checkItem = stateItem("Check Column", true, check, checkShown);
    checkItem.toolTip = "Mark files to export or copy later. Marks don't change your files.";
    menu.push_back(std::move(checkItem));
    menu.push_back(columnSetsMenuItem(store));

    // This section appears only for an active owner that has its own layout. The owner is tested
    // before it is dereferenced.
    if (const auto& owner = store.activeOwner(); owner && store.hasOwnLayout(*owner)) {
        const bool list = owner->kind == ColumnLayoutOwner::Kind::list;
        menu.push_back(separator());
        // A disabled line that serves as the heading of the two actions below it.
        menu.push_back(plainItem(list ? "This List Has Its Own Columns"
                                      : "This Folder\u2019s Scans Have Their Own Columns",
                                 false));
        menu.push_back(
            actionItem(list ? "Use App Columns for This List" : "Use App Columns for This Folder",
                       true, commandOf(Command::Kind::useAppColumns)));
        menu.push_back(actionItem("Use These Columns for All Lists", true,
                                  commandOf(Command::Kind::useColumnsForAll)));
    }
    menu.push_back(actionItem("Reset Columns", true, commandOf(Command::Kind::resetColumns)));
    return menu;
}

}  // namespace kel
