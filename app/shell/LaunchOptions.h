// What `kelvane-app` is told when it starts: its arguments (only --login,
// which the autostart entry passes) and whether the session has a display
// at all. Both are decided before any Qt application object exists, so that
// a start without a display ends with one sentence of ours instead of Qt's
// abort.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kel {

struct LaunchOptions {
    // Started by the desktop's autostart entry: the main window is made but
    // not shown.
    bool atLogin = false;
};

// The arguments after the program name. Nothing for an unknown argument.
std::optional<LaunchOptions> parseLaunchArguments(const std::vector<std::string>& arguments);

inline constexpr const char* kLaunchUsage = "Usage: kelvane-app [--login]";
inline constexpr const char* kNoDisplay = "Kelvane needs a graphical display, and none was found.";

// True when a Qt platform is named or an X11 or Wayland display is set
// (non-empty). `environment` answers a variable's value, nothing when unset.
bool hasGraphicalDisplay(const std::function<std::optional<std::string>(const char*)>& environment);
// The same for this process's environment.
bool hasGraphicalDisplay();

}  // namespace kel
