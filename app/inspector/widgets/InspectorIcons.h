// The inspector's icons: the symbols its views name that the window's
// table (WindowIcons.h) lacks, each a freedesktop theme name with a bundled
// SVG; any other symbol comes from the window's table.
//
// Threading: main thread (QIcon).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace kel {

QIcon inspectorIcon(std::string_view symbol);

// The icon drawn at `size` device-independent pixels for `ratio`, its
// shape filled with `color` (symbols take the colour of their role).
QPixmap tintedIcon(const QIcon& icon, int size, qreal ratio, const QColor& color);

}  // namespace kel
