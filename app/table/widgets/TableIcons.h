// The table's bundled SVG pictures, used where the icon theme has none (or
// there is no theme, as offscreen): "warning", "folder", "document",
// "image", "video", "audio", "application", "package".
//
// Threading: main thread (QIcon).
#pragma once

#include <QIcon>

namespace kel {

QIcon bundledIcon(const char* name);

// The issue marker: the theme's "dialog-warning", else the bundled one.
QIcon warningIcon();

}  // namespace kel
