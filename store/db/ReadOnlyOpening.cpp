#include "store/db/ReadOnlyOpening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel::db {

namespace {

bool exists(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// With the effective user's rights, as the open calls will be made.
bool writable(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

ReadOnlyMode readOnlyModeFor(const FilePath& database) {
    const std::string& file = database.bytes();
    const FilePath parent = database.parent();
    const std::string folder = parent.empty() ? std::string(".") : parent.bytes();
    if (writable(file) && writable(folder)) return ReadOnlyMode::queryOnly;
    // With a log, only the shared mode reads what was committed to it; a
    // log whose index is missing and can't be made fails there with
    // SQLite's error rather than being read past.
    if (exists(file + "-wal")) return ReadOnlyMode::shared;
    return ReadOnlyMode::immutable;
}

ReadOnlyMode readOnlyModeCreatingNothing(const FilePath& database) {
    struct stat log;
    const std::string wal = database.bytes() + "-wal";
    if (::lstat(wal.c_str(), &log) == 0 && log.st_size > 0) return ReadOnlyMode::shared;
    return ReadOnlyMode::immutable;
}

}  // namespace kel::db
