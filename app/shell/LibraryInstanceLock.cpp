/*
 * Names the lock file after the resolved library path and takes an InstanceLock on it once its
 * folder exists.
 */
#include "app/shell/LibraryInstanceLock.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/LibraryLock.h"

namespace kel {

FilePath libraryInstanceLockPath(const FilePath& library) {
    return FilePath(LibraryLock::resolvedPath(library).bytes() + ".instance");
}

std::unique_ptr<InstanceLock> claimInstanceByLibrary(const FilePath& library) {
    const std::filesystem::path folder(library.parent().bytes());
    // Only a folder made here gets its permissions set; an existing one keeps its mode.
    if (!folder.empty() && !std::filesystem::is_directory(folder)) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    return InstanceLock::tryAcquire(libraryInstanceLockPath(library));
}

}  // namespace kel
