/*
 * Pairs icon names with bundled SVGs and builds icons that prefer the desktop theme's own. The
 * first icon asked for also registers the bundled resources.
 */
#include "app/shell/widgets/ShellIcons.h"

#include <iterator>

// The bundled SVGs live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerShellIcons() {
    // The macro declares a function of its own, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(ShellIcons);
}

namespace kel {
namespace {

constexpr ShellIconEntry kShellIcons[] = {
    {"preferences-desktop-theme", ":/kelvane/shell/design.svg"},
    {"system-run", ":/kelvane/shell/bolt.svg"},
    {"document-open-recent", ":/kelvane/shell/history.svg"},
    {"view-statistics", ":/kelvane/icons/layout-insights.svg"},
    {"edit-copy", ":/kelvane/icons/duplicates.svg"},
    {"security-high", ":/kelvane/icons/audit.svg"},
    {"appointment-new", ":/kelvane/shell/calendar.svg"},
    {"x-office-spreadsheet", ":/kelvane/shell/table.svg"},
    {"edit-undo", ":/kelvane/shell/undo.svg"},
    {"channel-secure", ":/kelvane/shell/lock.svg"},
    {"view-app-grid", ":/kelvane/icons/layout-gallery.svg"},
    {"go-next", ":/kelvane/shell/chevron.svg"},
    {"kelvane", ":/kelvane/shell/kelvane.svg"},
};

}  // namespace

const ShellIconEntry* shellIconTable(size_t* count) {
    *count = std::size(kShellIcons);
    return kShellIcons;
}

QIcon shellIcon(std::string_view name) {
    // A static initialiser runs once, on the first call, before a bundled path is handed to QIcon.
    static const bool registered = (registerShellIcons(), true);
    (void)registered;
    const char* resource = ":/kelvane/icons/document.svg";
    // A name that isn't in the table keeps the document icon.
    for (const ShellIconEntry& entry : kShellIcons)
        if (entry.name == name) resource = entry.resource;
    // The length is passed because a string_view need not end in a null character.
    return QIcon::fromTheme(QString::fromUtf8(name.data(), qsizetype(name.size())),
                            QIcon(QString::fromLatin1(resource)));
}

}  // namespace kel
