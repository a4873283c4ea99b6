// The column header menu as plain data, built fresh from the column layout
// store each time the menu opens: Rename and Hide for the column under the
// mouse, a submenu per column group, Check Column, the Column Sets submenu,
// the owner section and Reset Columns. Each acting item carries the command
// it runs with the values captured when the menu was built; a disabled item
// carries none.
//
// Threading: main thread (it reads the store).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"

namespace kel {

struct HeaderMenuCommand {
    enum class Kind : uint8_t {
        renameColumn,      // column
        hideColumn,        // column
        toggleColumn,      // column, anchor
        setCheckColumn,    // on
        chooseColumnSet,   // setName
        saveColumnSet,     //
        deleteColumnSet,   // setName
        useAppColumns,     //
        useColumnsForAll,  //
        resetColumns,      //
    };
    Kind kind = Kind::resetColumns;
    std::optional<ColumnID> column;
    std::optional<ColumnID> anchor;
    bool on = false;
    std::string setName;

    bool operator==(const HeaderMenuCommand&) const = default;
};

struct HeaderMenuItem {
    enum class Kind : uint8_t { action, separator, submenu };
    Kind kind = Kind::action;
    std::string title;
    std::string toolTip;
    // Shows an on or off state (`checked`); the others show none.
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    std::optional<HeaderMenuCommand> command;
    // A submenu's items; its title is the item's.
    std::vector<HeaderMenuItem> items;

    bool operator==(const HeaderMenuItem&) const = default;
};

// The saved set names in the file browser's order: name sort keys first,
// then the bytes of the names.
std::vector<std::string> savedSetNamesInBrowserOrder(const ColumnLayoutStore& store);

// The whole menu. `underMouse` is the data column whose header was clicked,
// none over a fixed column or away from every column.
std::vector<HeaderMenuItem> buildHeaderMenu(const ColumnLayoutStore& store, TableColumnsMode mode,
                                            std::optional<ColumnID> underMouse);

// The "Column Sets" item with its submenu.
HeaderMenuItem columnSetsMenuItem(const ColumnLayoutStore& store);

}  // namespace kel
