// The kernel's table of mounts (/proc/self/mountinfo), and the facts about
// a volume that scans, drives and tracked folders need: its file-system UUID (from the links
// in /dev/disk/by-uuid), whether it is local (not a network file system) and
// whether it is removable (mounted under /media, /run/media or /mnt).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilePath.h"

namespace kel {

struct MountEntry {
    int64_t mountID = 0;
    int64_t parentID = 0;
    dev_t device = 0;  // st_dev of the files on this mount
    FilePath root;     // the part of the file system mounted here
    FilePath mountPoint;
    std::string fsType;  // "ext4", "nfs4", "fuse.sshfs" ...
    std::string source;  // "/dev/sda1", "server:/export" ...

    bool operator==(const MountEntry&) const = default;
};

class MountTable {
  public:
    static constexpr const char* kDefaultPath = "/proc/self/mountinfo";

    // Reads the table; an unreadable file gives an empty table.
    static MountTable read(const FilePath& file = FilePath(kDefaultPath));
    // Parses mountinfo text; malformed lines are skipped.
    static MountTable parse(std::string_view text);

    const std::vector<MountEntry>& entries() const { return entries_; }

    // The mount whose files carry `device`, preferring one that mounts the
    // file system's own root over a bind mount of a part of it.
    const MountEntry* forDevice(dev_t device) const;
    // The mount that holds `path` by name: the longest mount point that
    // contains it, the later of two equal ones (it hides the earlier).
    const MountEntry* containing(const FilePath& path) const;
    // The mount of a file whose st_dev is `device`, found at `path`: by its
    // device, else by the name of the path (a device that no mount names,
    // such as a btrfs subvolume's).
    const MountEntry* forFile(dev_t device, const FilePath& path) const;

  private:
    std::vector<MountEntry> entries_;
};

// Network file systems: their volumes are not local.
bool isNetworkFileSystem(std::string_view fsType);

// Removable locations are mounts under /media/, /run/media/ and /mnt/.
bool isRemovableMountPoint(const FilePath& mountPoint);

// The UUID of the block device `device` (or of the mount's source device)
// as named by a link in `byUUIDFolder`; nothing when no link names it.
std::optional<std::string> volumeUUID(dev_t device, const MountEntry* mount,
                                      const FilePath& byUUIDFolder = FilePath("/dev/disk/by-uuid"));

// Whether `path` lies on a local volume that has no UUID (where no scan
// records file identities): not on a network file system, and no link of
// `byUUIDFolder` names its volume. False when `path` can't be looked at. A
// mount point of a network file system above `path` answers before `path`
// is looked at, so a network mount that stopped answering isn't waited on.
bool isOnLocalVolumeWithoutUUID(const FilePath& path, const MountTable& mounts,
                                const FilePath& byUUIDFolder = FilePath("/dev/disk/by-uuid"));

}  // namespace kel
