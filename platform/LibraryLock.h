// The exclusive advisory lock of one library: a flock(2) on a file beside
// the real library file, named like it with ".lock" appended
// ("Library.sqlite.lock"). Whoever writes the library holds it (a kelvane
// command, the application's scans and launch clean-up), so one writer at a
// time changes a library.
//
// The lock follows the file, not the name it was given: the library's path
// is resolved through symbolic links first, so every spelling of one
// library meets the same lock, and callers open the database by that
// resolved path (`library()`), so SQLite keeps one log beside the real
// file. A library file with more than one hard link is refused: through
// another link SQLite would keep a second log and could lose lists.
//
// The lock is a file of its own rather than the database itself: closing a
// second descriptor on the database would drop the POSIX locks SQLite holds
// on it in this process. Released when the object is destroyed. Safe from
// any thread; one object per holder.
#pragma once

#include <memory>

#include "model/FilePath.h"

namespace kel {

class LibraryLock {
  public:
    // Nothing when another holder has the lock. Throws std::system_error
    // when the lock file can't be opened, and std::runtime_error (one
    // sentence) for a library name that is empty, or a library file that is
    // no regular file or has several hard links.
    static std::unique_ptr<LibraryLock> tryAcquire(const FilePath& library);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    // The library's path with every symbolic link resolved: the path to
    // open the database by.
    const FilePath& library() const { return library_; }

    // The library's resolved path (the folder's, when the file does not
    // exist yet), refusing what tryAcquire refuses.
    static FilePath resolvedPath(const FilePath& library);
    static FilePath lockPath(const FilePath& library);

  private:
    LibraryLock(int fd, FilePath library) : fd_(fd), library_(std::move(library)) {}
    int fd_;
    FilePath library_;
};

}  // namespace kel
