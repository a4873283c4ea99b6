#include "cli/LibraryAccess.h"

#include <sys/stat.h>

#include <filesystem>

#include "store/lists/InterruptedScans.h"

namespace kel::cli {

FilePath libraryPath(const std::optional<std::string>& option) {
    if (option) return FilePath(*option);
    return FileStore::defaultLibraryPath();
}

void ensureLibraryFolder(const FilePath& library) {
    FilePath folder = library.parent();
    if (!folder.empty()) std::filesystem::create_directories(folder.bytes());
}

std::shared_ptr<FileStore> openLockedLibrary(const LibraryLock& lock) {
    std::shared_ptr<FileStore> store =
        FileStore::open(lock.library(), FileStore::applicationOptions());
    discardInterruptedScans(*store);
    return store;
}

std::shared_ptr<FileStore> openLibraryToRead(const CommonOptions& options, bool mustExist) {
    const FilePath library = libraryPath(options.library);
    struct stat st;
    // A library that does not exist yet holds nothing; it is not created here.
    if (::stat(library.c_str(), &st) != 0) {
        if (!mustExist) return nullptr;
        throw CommandError(AutomationError::notFound().message(),
                           "There is no library at " + shownPath(library) + ".");
    }
    try {
        return FileStore::open(LibraryLock::resolvedPath(library),
                               FileStore::applicationOptions());
    } catch (const std::exception& e) {
        throw CommandError("The library " + shownPath(library) + " couldn’t be opened.", e.what());
    }
}

LibraryWriteAccess openLibraryToWrite(const CommonOptions& options) {
    const FilePath library = libraryPath(options.library);
    LibraryWriteAccess access;
    try {
        ensureLibraryFolder(library);
        access.lock = LibraryLock::tryAcquire(library);
    } catch (const std::exception& e) {
        throw CommandError("The library " + shownPath(library) + " can’t be used.", e.what());
    }
    if (!access.lock)
        throw CommandError("Another kelvane command is writing to the library " +
                           shownPath(library) + "; try again when it has finished.");
    try {
        access.store = openLockedLibrary(*access.lock);
    } catch (const std::exception& e) {
        throw CommandError("The library " + shownPath(library) + " couldn’t be opened.", e.what());
    }
    return access;
}

}  // namespace kel::cli
