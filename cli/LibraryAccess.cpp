#include "cli/LibraryAccess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "store/FileStore.h"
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

namespace {

// Refuses what can't be a library: a folder, a device, a file reached by
// several hard links.
void checkLibraryFile(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) throw std::runtime_error("The library is not a regular file.");
    if (st.st_nlink > 1)
        throw std::runtime_error(
            "The library file has " + std::to_string(st.st_nlink) +
            " hard links; keep one name for it (use a symbolic link for another).");
}

FilePath realPath(const FilePath& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) throw std::system_error(errno, std::generic_category(), shownPath(path));
    FilePath result(resolved);
    std::free(resolved);
    return result;
}

}  // namespace

FilePath resolvedLibraryPath(const FilePath& library) {
    if (library.empty()) throw std::runtime_error("The library needs a file name.");
    struct stat st;
    if (::stat(library.c_str(), &st) != 0) return library;
    checkLibraryFile(st);
    return realPath(library);
}

std::unique_ptr<LibraryLock> LibraryLock::tryAcquire(const FilePath& library) {
    if (library.empty()) throw std::runtime_error("The library needs a file name.");
    // Opening follows symbolic links, so the lock is on the real file.
    int fd = ::open(library.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), shownPath(library));
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0) throw std::system_error(errno, std::generic_category());
        checkLibraryFile(st);
        FilePath resolved = realPath(library);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                ::close(fd);
                return nullptr;
            }
            throw std::system_error(errno, std::generic_category(), shownPath(library));
        }
        return std::unique_ptr<LibraryLock>(new LibraryLock(fd, std::move(resolved)));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

LibraryLock::~LibraryLock() {
    ::close(fd_);  // closing the last descriptor releases the lock
}

std::shared_ptr<FileStore> openLockedLibrary(const LibraryLock& lock) {
    std::shared_ptr<FileStore> store =
        FileStore::open(lock.library(), FileStore::applicationOptions());
    discardInterruptedScans(*store);
    return store;
}

}  // namespace kel::cli

namespace kel::cli {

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
        return FileStore::open(resolvedLibraryPath(library), FileStore::applicationOptions());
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
