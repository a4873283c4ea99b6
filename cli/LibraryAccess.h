// How the tool finds and guards the library: the user's library unless
// --library names another file, and an advisory lock on a file beside it
// held for as long as the tool writes, so that one writer at a time
// changes a library.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "model/FilePath.h"
#include "store/FileStore.h"

namespace kel::cli {

// The library the command works on: the value of --library, else the
// user's library.
FilePath libraryPath(const std::optional<std::string>& option);

// Creates the folder that holds the library when it is missing. Throws
// std::filesystem::filesystem_error.
void ensureLibraryFolder(const FilePath& library);

// The exclusive lock of one library, released when destroyed. The lock is
// taken on the library file itself (created empty when missing), reached
// through its resolved path, so every spelling of the library (a symbolic
// link, a relative path) meets the same lock, and the database is opened by
// that path so SQLite keeps one log beside the real file. A library file
// with more than one hard link is refused: through another link SQLite
// would keep a second log and lose or corrupt lists.
class LibraryLock {
  public:
    // Nothing when another process holds the lock; throws
    // std::system_error when the library file can't be opened or locked,
    // and std::runtime_error (one sentence) for a file that is no library
    // file (a folder, a device) or has several hard links.
    static std::unique_ptr<LibraryLock> tryAcquire(const FilePath& library);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    // The library's path with every symbolic link resolved.
    const FilePath& library() const { return library_; }

  private:
    LibraryLock(int fd, FilePath library) : fd_(fd), library_(std::move(library)) {}
    int fd_;
    FilePath library_;
};

// Opens the locked library by its resolved path and, since the lock holder
// knows no other writer runs, removes the lists other writers left scanning
// when they died. Throws what FileStore::open throws.
std::shared_ptr<FileStore> openLockedLibrary(const LibraryLock& lock);

// The library file by its resolved path (symbolic links followed) when it
// exists; refuses, as tryAcquire does, one with several hard links.
FilePath resolvedLibraryPath(const FilePath& library);

// The library of a command that only reads it, opened without the lock.
// When the file does not exist yet: nothing, or with `mustExist` the
// notFound sentence (a LIST or FOLDER can't be in a library that isn't
// there). Other failures throw CommandError.
std::shared_ptr<FileStore> openLibraryToRead(const CommonOptions& options, bool mustExist);

// A library opened for a command that writes it, with its lock held for as
// long as this lives.
struct LibraryWriteAccess {
    std::unique_ptr<LibraryLock> lock;
    std::shared_ptr<FileStore> store;
};

// Creates the library when it is missing. Throws CommandError when the
// library can't be opened or another kelvane command is writing to it.
LibraryWriteAccess openLibraryToWrite(const CommonOptions& options);

}  // namespace kel::cli
