/*
 * Answers which volume a file lies on, looking in the mount table once a device is not yet
 * remembered and keeping the answer under its device number.
 */
#include "scanner/VolumeCache.h"

#include <sys/stat.h>

#include "model/MountTable.h"
#include "model/ReachablePath.h"

namespace kel {

VolumeCache::VolumeCache(FilePath mountInfo, FilePath byUUIDFolder)
    : mountInfo_(std::move(mountInfo)), byUUIDFolder_(std::move(byUUIDFolder)) {}

FileIdentity VolumeCache::identity(uint64_t fileID, dev_t device, const FilePath& path) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = state_.find(device);
        if (found != state_.end())
            return FileIdentity{fileID, found->second.uuid, found->second.isLocal};
    }
    // The lock is not held during the lookup, so slow file reads do not block other threads. Two
    // threads may look up the same new device, and the later result replaces the earlier.
    Volume volume = lookUpVolume(device, path);
    return FileIdentity{fileID, std::move(volume.uuid), volume.isLocal};
}

VolumeCache::Volume VolumeCache::lookUpVolume(dev_t device, const FilePath& path) {
    FilePath where = path;
    struct stat st;
    // For a symbolic link the folder holding it is matched against the mounts, not the link's own
    // path.
    if (statPath(path, st, false) == 0 && S_ISLNK(st.st_mode)) where = path.parent();

    MountTable table = MountTable::read(mountInfo_);
    const MountEntry* mount = table.forFile(device, where);
    // No entry holds the path (a chroot whose root is no mount point, some
    // containers): an unknown local volume without a UUID.
    Volume volume{std::nullopt, true};
    if (mount) {
        volume.isLocal = !isNetworkFileSystem(mount->fsType);
        volume.uuid = volumeUUID(device, mount, byUUIDFolder_);
    }
    std::lock_guard<std::mutex> guard(lock_);
    state_[device] = volume;
    return volume;
}

// Works without the cache and reads the mount table on each call; nothing is returned when the
// path cannot be examined.
std::optional<bool> volumeIsLocal(const FilePath& path) {
    struct stat st;
    if (statPath(path, st, true) != 0) return std::nullopt;
    MountTable table = MountTable::read();
    const MountEntry* mount = table.forFile(st.st_dev, path);
    if (!mount) return true;  // an unknown local volume
    return !isNetworkFileSystem(mount->fsType);
}

}  // namespace kel
