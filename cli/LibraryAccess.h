// How the tool finds and guards the library: the user's library unless
// --library names another file, opened by its resolved path, and the
// library's lock (platform/LibraryLock.h) held for as long as the tool
// writes, so that one writer at a time changes a library.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "model/FilePath.h"
#include "platform/LibraryLock.h"
#include "store/types/StoreTypes.h"

namespace kel {
class FileStore;
}  // namespace kel

namespace kel::cli {

// The library the command works on: the value of --library, else the
// user's library.
FilePath libraryPath(const std::optional<std::string>& option);

// Creates the folder that holds the library when it is missing. Throws
// std::filesystem::filesystem_error.
void ensureLibraryFolder(const FilePath& library);

// "The library … is read-only, so it can’t be changed."
std::string readOnlySentence(const FilePath& library);
// Whether making the library's folder or its lock file failed because the
// place can't be written (std::system_error of a refused permission or a
// read-only file system).
bool isReadOnlyPlace(const std::exception& e);

// Opens the locked library by its resolved path and, since the lock holder
// knows no other writer runs, removes the lists other writers left scanning
// when they died. Throws what FileStore::open throws.
std::shared_ptr<FileStore> openLockedLibrary(const LibraryLock& lock);

// The library of a command that only reads it, opened without the lock by
// its resolved path and without writing it (FileStore::openToRead), so a
// read-only library can be read. When the file does not exist yet:
// nothing, or with `mustExist` the notFound sentence (a LIST or FOLDER can't
// be in a library that isn't there). A library of an earlier build is first
// updated under the lock, as openLibraryToWrite does; when it can't be, that
// is said. Other failures throw CommandError.
std::shared_ptr<FileStore> openLibraryToRead(const CommonOptions& options, bool mustExist);

// A library opened for a command that writes it, with its lock held for as
// long as this lives.
struct LibraryWriteAccess {
    std::unique_ptr<LibraryLock> lock;
    std::shared_ptr<FileStore> store;
};

// Creates the library when it is missing. Throws CommandError when the
// library can't be opened, can't be written (a read-only file or folder) or
// another kelvane command is writing to it.
LibraryWriteAccess openLibraryToWrite(const CommonOptions& options);

}  // namespace kel::cli
