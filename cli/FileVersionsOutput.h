// `kelvane history FOLDER --versions PATH`: the versions of one file of a
// tracked folder, oldest scan first, with the change since the scan before,
// its size and its path in each scan.
#pragma once

#include <string>

#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"

namespace kel {
class FileStore;
}  // namespace kel

namespace kel::cli {

// PATH is absolute (inside the folder) or relative to the folder. The
// file's row is taken from the newest scan that lists it; its versions are
// then followed by identity where the record allows, else by path. Throws
// CommandError when the path is outside the folder or no scan lists it.
int printFileVersions(FileStore& store, const TrackedFolder& folder, const std::string& path,
                      bool json);

}  // namespace kel::cli
