// The user's folders as the XDG base-directory variables name them: the one
// place the program reads those variables. A variable counts when it is set
// and not empty; the user's folders take its value only when that is an
// absolute path, else their conventional place below $HOME ("/" standing in
// for an unset or empty HOME), as the freedesktop.org conventions ask.
// Callers that follow another reader of the same files (the desktop's MIME
// caches, the session's autostart folder) take the raw value instead.
//
// Threading: reads the environment on each call; safe from any thread while
// nothing changes the environment.
#pragma once

#include <optional>
#include <string>

#include "model/FilePath.h"

namespace kel {

enum class XdgVariable {
    dataHome,    // XDG_DATA_HOME, else ~/.local/share
    configHome,  // XDG_CONFIG_HOME, else ~/.config
    cacheHome,   // XDG_CACHE_HOME, else ~/.cache
    runtimeDir,  // XDG_RUNTIME_DIR, no default
    dataDirs,    // XDG_DATA_DIRS, a list separated by ":"
};

// The variable's value as it is, when set and not empty.
std::optional<std::string> xdgValue(XdgVariable variable);

// The user's folder of dataHome, configHome or cacheHome: the variable when
// it holds an absolute path, else $HOME/.local/share, $HOME/.config or
// $HOME/.cache. runtimeDir and dataDirs have no such folder: empty.
FilePath xdgUserFolder(XdgVariable variable);

}  // namespace kel
