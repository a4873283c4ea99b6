// What `kelvane-app` is told when it starts: its arguments (--login, which
// the autostart entry passes, or the folders a file manager's "Open With"
// hands over, %F) and whether the session has a display
// at all. Both are decided before any Qt application object exists, so that
// a start without a display ends with one sentence of ours instead of Qt's
// abort.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/FilePath.h"

namespace kel {

struct LaunchOptions {
    // Started by the desktop's autostart entry: the main window is made but
    // not shown.
    bool atLogin = false;
    // Folders (or files) to scan or open as a drop on the window does,
    // absolute, in the order given.
    std::vector<FilePath> paths;
};

// The arguments after the program name: "--login", then paths (after "--"
// every argument is a path, even one starting with "-"); a relative path
// is taken from `currentFolder`. Nothing for an unknown option, or for
// paths with --login (a login start shows no window to open them in).
std::optional<LaunchOptions> parseLaunchArguments(const std::vector<std::string>& arguments,
                                                  const FilePath& currentFolder = FilePath("/"));

inline constexpr const char* kLaunchUsage = "Usage: kelvane-app [--login | FOLDER...]";
inline constexpr const char* kNoDisplay = "Kelvane needs a graphical display, and none was found.";

// True when a Qt platform is named or an X11 or Wayland display is set
// (non-empty). `environment` answers a variable's value, nothing when unset.
bool hasGraphicalDisplay(const std::function<std::optional<std::string>(const char*)>& environment);
// The same for this process's environment.
bool hasGraphicalDisplay();

}  // namespace kel
