#include "store/history/FolderIdentity.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "model/MountTable.h"
#include "store/format/StorePath.h"

namespace kel {

FilePath canonicalFolderPath(const FilePath& url) {
    std::string stripped = storepath::stripTrailingSlashes(url.standardized().bytes());
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(stripped.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return FilePath(stripped);
    return FilePath(storepath::stripTrailingSlashes(resolved.get()));
}

std::optional<FolderIdentity> folderIdentity(const FilePath& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    MountTable mounts = MountTable::read();
    return FolderIdentity{volumeUUID(st.st_dev, mounts.forFile(st.st_dev, path)),
                          static_cast<uint64_t>(st.st_ino)};
}

bool isOnRemovableVolumePath(const FilePath& path) {
    const std::string& bytes = path.bytes();
    for (std::string_view prefix : {"/Volumes/", "/media/", "/run/media/", "/mnt/"})
        if (bytes.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace kel
