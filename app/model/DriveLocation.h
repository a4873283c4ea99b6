// Where a tracked folder is now: at its stored path, somewhere else (its
// drive mounted at another place, or the folder found through its
// bookmark), or nowhere to be found. Decided from the folder's stored
// volume UUID, the inode of the folder itself and its bookmark, against the
// file system's facts as a BookmarkEnvironment gives them (the identity of a
// path and the mount table), so tests use fakes.
//
// Only folders where removable volumes are mounted count as external
// (isOnRemovableVolumePath); only they are ever checked.
//
// A plain value over a reference to the environment; safe from any thread
// when the environment is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/FilePath.h"
#include "platform/Bookmark.h"
#include "store/history/TrackedFolder.h"

namespace kel {

struct DriveLocation {
    enum class Kind : uint8_t { moved, here, missing };
    Kind kind = Kind::here;
    FilePath path;  // the folder's current path, for `moved`

    static DriveLocation moved(FilePath p) { return {Kind::moved, std::move(p)}; }
    static DriveLocation here() { return {Kind::here, {}}; }
    static DriveLocation missing() { return {Kind::missing, {}}; }
    bool operator==(const DriveLocation&) const = default;
};

// "here", "missing" or "moved PATH".
std::string describe(const DriveLocation& location);

class DriveLocator {
  public:
    explicit DriveLocator(const BookmarkEnvironment& environment) : environment_(environment) {}

    static bool isExternal(const TrackedFolder& folder);

    // 1. The stored path exists on the folder's volume (or the volume can't
    //    be judged): here. 2. The folder's volume is mounted elsewhere and
    //    holds the folder: moved. 3. The bookmark finds it: here or moved.
    //    Otherwise missing.
    DriveLocation locate(const TrackedFolder& folder) const;
    // The folder's place on the mounted volume with `volumeUUID` (whole
    // file systems only, in mount-table order), when that differs from the
    // stored path. The stored path is split at its old mount point:
    // /run/media/USER/LABEL, /media/USER/LABEL (else /media/LABEL),
    // /mnt/LABEL or /Volumes/LABEL.
    std::optional<FilePath> pathOnVolume(const TrackedFolder& folder,
                                         const std::string& volumeUUID) const;
    // Whether `path` can be the folder: it exists, is not on a volume with
    // another known UUID, and (when asked) holds the folder's inode.
    bool isSameFolder(const FilePath& path, bool compareFileNumbers,
                      const TrackedFolder& folder) const;

  private:
    // The pieces of the stored path below its old mount point, in the order
    // to try; nothing when the path is not under a removable mount layout.
    static std::vector<std::string> pathsInsideVolume(const FilePath& stored);

    const BookmarkEnvironment& environment_;
};

}  // namespace kel
