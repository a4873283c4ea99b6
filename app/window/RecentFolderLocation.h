// The location shown under a recent folder's name on the welcome screen:
// for a folder at the top of the root volume or of a removable volume (a
// mount point under /media/, /run/media/ or /mnt/), the volume's label (its
// link in /dev/disk/by-label, else the mount point's last component, else,
// when neither names it, the parent's path); for any other folder its
// parent's path with the home folder written "~". Shown as lossy UTF-8.
//
// Threading: any thread; reads the label folder's links.
#pragma once

#include <string>

#include "model/FilePath.h"
#include "model/MountTable.h"

namespace kel {

struct VolumePlaces {
    MountTable mounts;
    FilePath home;
    FilePath byLabelFolder = FilePath("/dev/disk/by-label");

    // The running system's: the mount table, $HOME.
    static VolumePlaces system();
};

std::string recentFolderLocation(const FilePath& folder, const VolumePlaces& places);

// "~" for `home` itself, "~/…" below it, else the path unchanged.
FilePath abbreviatingHome(const FilePath& path, const FilePath& home);

}  // namespace kel
