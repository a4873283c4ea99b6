// The window's one table of icons: each symbol the screens name maps to a
// freedesktop icon theme name and a bundled SVG, used when the theme has no
// such icon (or there is no theme, as offscreen). Unknown symbols give the
// generic document icon.
//
// Threading: main thread (QIcon).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <span>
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

// A screen's own icons: the entry of `table` for `symbol` (its theme icon,
// else its bundled SVG; an empty theme name takes the SVG alone), else the
// window's icon for it. The screen registers its resources first.
QIcon symbolIconFrom(std::span<const WindowIconEntry> table, std::string_view symbol);

// `icon` at `size` points and pixel ratio `ratio`, every drawn pixel in
// `color` (its alpha kept): symbols on an accent or in a secondary colour.
QPixmap tintedIcon(const QIcon& icon, int size, qreal ratio, const QColor& color);

}  // namespace kel
