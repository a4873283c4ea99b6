// The exclusive advisory lock of one library: a flock(2) on a file beside
// it, named like the library with ".lock" appended ("Library.sqlite.lock").
// Whoever writes the library holds it (a kelvane command, the application's
// launch clean-up), so one writer at a time changes a library. Released when
// the lock object is destroyed. Safe from any thread; one object per holder.
#pragma once

#include <memory>

#include "model/FilePath.h"

namespace kel {

class LibraryLock {
  public:
    // Nothing when another holder has the lock; throws std::system_error
    // when the lock file can't be opened.
    static std::unique_ptr<LibraryLock> tryAcquire(const FilePath& library);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    static FilePath lockPath(const FilePath& library);

  private:
    explicit LibraryLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace kel
