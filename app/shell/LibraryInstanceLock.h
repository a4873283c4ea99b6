// The library's instance claim, taken by every start after the instance
// folder's claim: a start whose instance folder differs from the running
// one's (another XDG_RUNTIME_DIR, or none usable) can't reach the running
// instance, but it must never become a second writer of the library. The
// instance is whoever holds the lock file beside the library's real
// file, "Library.sqlite.instance" (the library's path resolved as its
// writers' lock resolves it, so every spelling meets one lock); a start
// that can't take it says that Kelvane is already running and ends.
//
// Threading: any thread; meant for the start.
#pragma once

#include <memory>

#include "app/shell/InstanceClaim.h"
#include "model/FilePath.h"

namespace kel {

inline constexpr const char* kInstanceRunningUnreachable =
    "Kelvane is already running, and this start can\u2019t reach it to show its window.";

// The lock file of `library`'s instance.
FilePath libraryInstanceLockPath(const FilePath& library);

// Takes the lock, making the library's folder (0700) when it is missing;
// nothing when another process holds it. Throws std::system_error or
// std::runtime_error (a library name the library lock refuses).
std::unique_ptr<InstanceLock> claimInstanceByLibrary(const FilePath& library);

}  // namespace kel
