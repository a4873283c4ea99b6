// Reaching an item by a path of any length. The system takes at most
// PATH_MAX (4,096) bytes in one call, yet folders nest deeper than that.
// A shorter path is used as it is, without a system call. A longer one is
// reached in steps: the folders above the item are opened a leg at a time,
// each leg a run of whole components shorter than the limit, and the item
// is then named relative to the last folder opened. Each leg is resolved
// by the system exactly as within one long call (symbolic links among the
// folders followed, search permission needed on each), so a deep path
// reaches what a short path with the same components would.
//
// For calls that take descriptor and name, use folder() and name(); for
// libraries that only take a path, c_str() is a short name of the same item
// through /proc/self/fd. Both stay valid while the object lives.
//
// Threading: a value used by one thread at a time; distinct values are
// independent.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "model/FilePath.h"

namespace kel {

class ReachablePath {
  public:
    explicit ReachablePath(const FilePath& path);
    ReachablePath(ReachablePath&& other) noexcept;
    ReachablePath& operator=(ReachablePath&& other) noexcept;
    ReachablePath(const ReachablePath&) = delete;
    ReachablePath& operator=(const ReachablePath&) = delete;
    ~ReachablePath();

    // 0, or the errno with which a folder above the item could not be
    // opened; the item can't be reached then and every call through this
    // object fails with that error.
    int error() const { return error_; }
    bool reached() const { return error_ == 0; }

    // AT_FDCWD for a short path; else a descriptor of the folder that
    // holds the rest of the path.
    int folder() const { return folder_; }
    // The path relative to folder() (the whole path when it is AT_FDCWD).
    const char* name() const;
    // A path of the item short enough for any call.
    const char* c_str() const;

    // Whether `path` needs more than one system call to reach.
    static bool isLong(const FilePath& path);

  private:
    void close();

    std::string path_;
    std::string rest_;      // relative to folder_ when it is a descriptor
    std::string procName_;  // "/proc/self/fd/N/" + rest_
    int folder_ = -100;     // AT_FDCWD
    int error_ = 0;
};

// The canonical form of the absolute `path` (every symbolic link resolved,
// no "." or ".." left), as realpath gives it, for a path of any length;
// nothing, with errno set, when an item on the way is missing or can't be
// examined, or for a relative path.
std::optional<FilePath> resolvedPath(const FilePath& path);

// lstat (or stat, following a final link) through a ReachablePath: 0 or -1
// with errno set, like the system call.
int statPath(const FilePath& path, struct stat& out, bool followLinks);

}  // namespace kel
