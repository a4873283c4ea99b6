// One entry that the walk of a scan root decided to list. Reading its
// metadata is a later step of the scan; the walk only knows what the
// directory listing and the file name tell.
#pragma once

#include <cstdint>

#include "model/FileKind.h"
#include "model/FilePath.h"

namespace kel {

struct CollectedItem {
    FilePath path;  // absolute, no trailing slash, the listing's own bytes
    bool isDirectory = false;
    bool isPackage = false;  // a folder presented as one file; false for non-folders
    FileKind kind = FileKind::other;
    int64_t rootIndex = 0;  // position of the root it was found under

    bool operator==(const CollectedItem&) const = default;
};

}  // namespace kel
