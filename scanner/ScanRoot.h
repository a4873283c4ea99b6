// A chosen path turned into the root a scan walks: absolute, with symbolic
// links resolved (for a file, only those of the folders above it) and no
// trailing slash. A root that cannot be resolved is still a root; the walk
// decides what it yields.
#pragma once

#include "model/FilePath.h"

namespace kel {

struct ScanRoot {
    FilePath path;             // resolved absolute path; "/" keeps its slash
    bool isDirectory = false;  // existed and was a folder when resolved

    bool operator==(const ScanRoot&) const = default;
};

// Resolves one chosen path. A relative path is taken against the current
// directory. Never fails: a missing path or one realpath cannot resolve
// keeps its standardised form.
ScanRoot resolveScanRoot(const FilePath& chosen);

}  // namespace kel
