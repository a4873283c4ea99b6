// The shell's one table of icons: each freedesktop icon name the shell's
// windows use (What's New's cards, its rows' chevron) with the bundled SVG
// used when the theme has no such icon or there is no theme, as offscreen.
//
// Threading: main thread (QIcon).
#pragma once

#include <QIcon>

#include <string_view>

namespace kel {

struct ShellIconEntry {
    std::string_view name;
    const char* resource;
};

// Every entry, for tests.
const ShellIconEntry* shellIconTable(size_t* count);

// The theme's icon of that name, else the bundled one, else the generic
// document icon.
QIcon shellIcon(std::string_view name);

}  // namespace kel
