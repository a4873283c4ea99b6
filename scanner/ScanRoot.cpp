#include "scanner/ScanRoot.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "model/ReachablePath.h"

namespace kel {

namespace {

FilePath absolute(const FilePath& path) {
    if (path.isAbsolute() || path.empty()) return path;
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) return path;
    return FilePath(cwd.get()).appending(path.bytes());
}

}  // namespace

ScanRoot resolveScanRoot(const FilePath& chosen) {
    // standardized() also drops a trailing slash ("/" stays "/").
    FilePath path = absolute(chosen).standardized();
    struct stat st;
    if (statPath(path, st, true) == 0 && S_ISDIR(st.st_mode)) {
        if (auto resolved = resolvedPath(path)) path = *resolved;
        return ScanRoot{path, true};
    }
    // A file (or nothing): resolve the folders above it, never the entry
    // itself, so a symbolic link stays the link.
    if (!path.isRoot() && !path.empty()) {
        if (auto parent = resolvedPath(path.parent()))
            path = parent->appending(path.lastComponent());
    }
    return ScanRoot{path, false};
}

}  // namespace kel
