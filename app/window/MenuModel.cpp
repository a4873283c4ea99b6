/*
 * Searches depth first in menu order, so an item inside a submenu is found before an entry that
 * follows that submenu.
 */
#include "app/window/MenuModel.h"

namespace kel {

const MenuEntry* findMenuEntry(const MenuModel& menu, const std::string& title) {
    for (const MenuEntry& entry : menu) {
        if (entry.kind != MenuEntry::Kind::separator && entry.title == title) return &entry;
        if (const MenuEntry* inner = findMenuEntry(entry.children, title)) return inner;
    }
    return nullptr;
}

}  // namespace kel
