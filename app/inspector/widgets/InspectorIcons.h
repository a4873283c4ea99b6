// The inspector's icons: the symbols its views name that the window's
// table (WindowIcons.h) lacks, each a freedesktop theme name with a bundled
// SVG; any other symbol comes from the window's table.
//
// Threading: main thread (QIcon).
#pragma once

#include <QIcon>

#include <string_view>

#include "app/window/widgets/WindowIcons.h"

namespace kel {

QIcon inspectorIcon(std::string_view symbol);

}  // namespace kel
