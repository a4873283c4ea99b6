// How the tool finds and guards the library: the user's library unless
// --library names another file, and an advisory lock on a file beside it
// held for as long as the tool writes, so that one writer at a time
// changes a library.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/FilePath.h"

namespace kel::cli {

// The library the command works on: the value of --library, else the
// user's library.
FilePath libraryPath(const std::optional<std::string>& option);

// Creates the folder that holds the library when it is missing. Throws
// std::filesystem::filesystem_error.
void ensureLibraryFolder(const FilePath& library);

// The exclusive lock of one library, released when destroyed.
class LibraryLock {
  public:
    // Nothing when another process holds the lock; throws
    // std::system_error when the lock file can't be opened.
    static std::unique_ptr<LibraryLock> tryAcquire(const FilePath& library);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    static FilePath lockPath(const FilePath& library);

  private:
    explicit LibraryLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace kel::cli
