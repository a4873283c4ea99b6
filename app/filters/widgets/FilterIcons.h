// The filter screens' icons: a freedesktop theme name, with the bundled SVG
// of the same name when the theme has none (or there is no theme).
//
// Threading: main thread (QIcon).
#pragma once

#include <QIcon>

#include <string_view>

namespace kel {

QIcon filterIcon(std::string_view themeName);

}  // namespace kel
