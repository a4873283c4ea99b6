// A context menu as values, built at the moment it opens: items with their
// title, enabled state, role and handler, separators and submenus. The
// widgets turn it into a QMenu; tests read it. Handlers act on the values
// of the moment the menu was built and hold their owner weakly.
//
// Threading: main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kel {

struct MenuEntry {
    enum class Kind { action, separator, submenu };

    Kind kind = Kind::action;
    std::string title;
    bool enabled = true;
    // Drawn and spoken as an action that deletes.
    bool destructive = false;
    // A toggle, and whether it is on.
    bool checkable = false;
    bool checked = false;
    std::string toolTip;
    // The key that runs it while the menu is closed, as
    // QKeySequence::PortableText ("Ctrl+Shift+F"); "" for none. Keys that
    // also run it follow the first, each after "; " ("Ctrl+Up; Alt+Up"): the
    // menu shows the first.
    std::string shortcut;
    std::function<void()> run;
    // A submenu's items.
    std::vector<MenuEntry> children;

    static MenuEntry action(std::string title, std::function<void()> run, bool enabled = true) {
        MenuEntry entry;
        entry.title = std::move(title);
        entry.run = std::move(run);
        entry.enabled = enabled;
        return entry;
    }
    static MenuEntry separator() {
        MenuEntry entry;
        entry.kind = Kind::separator;
        return entry;
    }
    static MenuEntry submenu(std::string title, std::vector<MenuEntry> children) {
        MenuEntry entry;
        entry.kind = Kind::submenu;
        entry.title = std::move(title);
        entry.children = std::move(children);
        return entry;
    }
};

using MenuModel = std::vector<MenuEntry>;

// The entry titled `title` (submenus searched too), or null.
const MenuEntry* findMenuEntry(const MenuModel& menu, const std::string& title);

}  // namespace kel
