// Where the running application can be found: a private folder holding the
// lock that makes one process the instance ("app.lock") and the local
// socket it listens on ("app.socket"). The folder is
// $XDG_RUNTIME_DIR/kelvane, or /tmp/kelvane-<uid> when that variable is
// unset or empty.
//
// The folder must be ours: it is made with mode 0700, and an existing one
// that is a symbolic link, not a folder, or owned by another user is
// refused (another user could otherwise pre-create /tmp/kelvane-<uid> and
// receive our requests). A folder of ours with a looser mode is set to 0700.
#pragma once

#include <optional>
#include <string>

#include "model/FilePath.h"

namespace kel {

struct InstanceFolder {
    FilePath folder;

    FilePath lockFile() const { return folder.appending("app.lock"); }
    FilePath socketFile() const { return folder.appending("app.socket"); }

    // The folder for this user's session (not made yet).
    static InstanceFolder forSession();
    // `runtimeDir` is $XDG_RUNTIME_DIR (nothing or empty: unset).
    static InstanceFolder forRuntimeDir(const std::optional<std::string>& runtimeDir, unsigned uid);

    // Makes or checks the folder as described above. One sentence when it
    // can't be used.
    std::optional<std::string> prepare() const;
};

}  // namespace kel
