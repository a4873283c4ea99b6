// The duplicates screen's icons: the symbols its views name that the
// window's table (WindowIcons.h) lacks, each a freedesktop theme name with a
// bundled SVG; any other symbol comes from the window's table.
//
// Threading: main thread (QIcon).
#pragma once

#include <QIcon>

#include <string_view>

namespace kel {

QIcon duplicatesIcon(std::string_view symbol);

}  // namespace kel
