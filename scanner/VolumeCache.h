// The volume facts of a scan's records, read once per device and scan: the
// file-system UUID and whether the volume is local. Shared by the scan's
// concurrent record workers; the map is touched only under its lock and the
// slow read happens outside it (two workers meeting a new device at once
// may both read it; the values are the same).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "model/FilePath.h"
#include "model/FileRecord.h"

namespace kel {

class VolumeCache {
  public:
    struct Volume {
        std::optional<std::string> uuid;
        bool isLocal = false;
        bool operator==(const Volume&) const = default;
    };

    // The system's mount table and UUID links, or others for tests.
    VolumeCache(FilePath mountInfo = FilePath("/proc/self/mountinfo"),
                FilePath byUUIDFolder = FilePath("/dev/disk/by-uuid"));

    // The identity of one entry: its file number with the cached facts of
    // its device, read from `path` on the device's first use.
    FileIdentity identity(uint64_t fileID, dev_t device, const FilePath& path);

    // Reads the facts of `device` (found through the entry at `path`; a
    // symbolic link counts as the folder holding it), stores them and
    // returns them. A path that no mount-table entry holds is on an unknown
    // local volume without a UUID.
    Volume lookUpVolume(dev_t device, const FilePath& path);

  private:
    FilePath mountInfo_;
    FilePath byUUIDFolder_;
    std::mutex lock_;
    std::unordered_map<dev_t, Volume> state_;
};

// Whether the volume holding `path` is local (a volume the mount table
// doesn't know counts as local); nothing when the path can't be examined.
std::optional<bool> volumeIsLocal(const FilePath& path);

}  // namespace kel
