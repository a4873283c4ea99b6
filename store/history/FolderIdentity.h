// How a tracked folder is recognised: by its canonical path, and on a
// removable volume also by the volume's UUID and the folder's inode, which
// survive a move within the volume and a mount under another name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/FilePath.h"

namespace kel {

struct FolderIdentity {
    std::optional<std::string> volumeUUID;  // absent when the volume has none
    uint64_t fileID = 0;                    // the folder's inode

    bool operator==(const FolderIdentity&) const = default;
};

// The standardized path without trailing slashes, resolved as the real-path
// call resolves it (links followed), at any depth, when the path is absolute
// and the folder exists; a relative or unresolvable path keeps its stripped
// form (callers pass absolute paths). Never fails.
FilePath canonicalFolderPath(const FilePath& url);

// The inode of the existing item at `path` (links followed) and the UUID of
// its volume; absent when the path can't be examined. Never fails.
std::optional<FolderIdentity> folderIdentity(const FilePath& path);

// Whether `path` lies where removable volumes are mounted (/media/,
// /run/media/, /mnt/, and /Volumes/ of libraries made elsewhere): only
// there is a folder looked up by its identity as well as by its path. A
// folder on the system volume that moved is a new folder.
bool isOnRemovableVolumePath(const FilePath& path);

}  // namespace kel
