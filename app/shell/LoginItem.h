// The login item: the desktop's autostart entry
// $XDG_CONFIG_HOME/autostart/kelvane.desktop (default ~/.config/autostart/),
// which starts `kelvane-app --login` when the user logs in; the program then
// makes its main window without showing it. The settings' "open at login"
// switch turns it on and off through this.
//
// An entry the user switched off in the desktop's own settings (Hidden=true
// or X-GNOME-Autostart-enabled=false) counts as off. Enabling writes the
// whole entry anew, through a temporary file renamed over the old one.
//
// Threading: any thread; blocking file operations.
#pragma once

#include <optional>
#include <string>

#include "model/FilePath.h"

namespace kel {

struct LoginItem {
    FilePath entry;

    // The user's entry ($XDG_CONFIG_HOME, else $HOME/.config).
    static LoginItem forUser();

    // The entry's text.
    static std::string entryText();

    bool isEnabled() const;
    // One sentence when the entry can't be written or removed.
    std::optional<std::string> enable() const;
    std::optional<std::string> disable() const;
};

}  // namespace kel
