/*
 * Works out what a tracked folder is recognised by: a canonical path, and the volume UUID with the
 * inode for folders under a removable mount point. The functions keep no state and report failure
 * through their results.
 */
#include "store/history/FolderIdentity.h"

#include <sys/stat.h>

#include "model/MountTable.h"
#include "model/ReachablePath.h"
#include "store/format/StorePath.h"

namespace kel {

FilePath canonicalFolderPath(const FilePath& url) {
    std::string stripped = storepath::stripTrailingSlashes(url.standardized().bytes());
    const std::optional<FilePath> resolved = resolvedPath(FilePath(stripped));
    // A path that can't be resolved, such as that of an unmounted drive, still gets a usable form.
    if (!resolved) return FilePath(stripped);
    return FilePath(storepath::stripTrailingSlashes(resolved->bytes()));
}

std::optional<FolderIdentity> folderIdentity(const FilePath& path) {
    struct stat st;
    if (statPath(path, st, true) != 0) return std::nullopt;
    MountTable mounts = MountTable::read();
    return FolderIdentity{volumeUUID(st.st_dev, mounts.forFile(st.st_dev, path)),
                          static_cast<uint64_t>(st.st_ino)};
}

bool isOnRemovableVolumePath(const FilePath& path) {
    const std::string& bytes = path.bytes();
    // The closing slashes keep "/mnt" itself and "/mnt2/x" from matching.
    for (std::string_view prefix : {"/Volumes/", "/media/", "/run/media/", "/mnt/"})
        if (bytes.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace kel
