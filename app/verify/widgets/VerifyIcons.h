// The Verify Files window's icons: the symbols its views name that the
// window's table (WindowIcons.h) lacks, each with a bundled SVG (the
// status symbols are always the bundled ones, drawn in the status colours);
// any other symbol comes from the window's table.
//
// Threading: main thread (QIcon).
#pragma once

#include <QIcon>

#include <string_view>

namespace kel {

QIcon verifyIcon(std::string_view symbol);

}  // namespace kel
