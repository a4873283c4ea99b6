// The window's one table of icons: each symbol the screens name maps to a
// freedesktop icon theme name and a bundled SVG, used when the theme has no
// such icon (or there is no theme, as offscreen). Unknown symbols give the
// generic document icon.
//
// Threading: main thread (QIcon).
#pragma once

#include <QIcon>

#include <string_view>

namespace kel {

struct WindowIconEntry {
    std::string_view symbol;
    const char* themeName;
    const char* resource;
};

// Every entry, for tests and tools.
const WindowIconEntry* symbolIconTable(size_t* count);

QIcon symbolIcon(std::string_view symbol);

}  // namespace kel
