/*
 * Resolves a library path to its real file and holds an flock on a neighbouring lock file for the
 * life of the object. Resolving comes first, so that different spellings lead to the same lock
 * file. The lock file is left on disk after release: were it removed, two holders could lock
 * different files under one name.
 */
#include "platform/LibraryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kel {

namespace {

// `path` with its symbolic links resolved; nothing when it doesn't exist.
std::optional<FilePath> existingRealPath(const FilePath& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    FilePath result(resolved);
    std::free(resolved);
    return result;
}

}  // namespace

FilePath LibraryLock::resolvedPath(const FilePath& library) {
    if (library.empty()) throw std::runtime_error("The library needs a file name.");
    struct stat st;
    if (::stat(library.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) throw std::runtime_error("The library is not a regular file.");
        // stat follows symbolic links and these don't add to the count, so only further hard links
        // raise it above 1.
        if (st.st_nlink > 1)
            throw std::runtime_error("The library file has " + std::to_string(st.st_nlink) +
                                     " hard links; keep one name for it (use a symbolic link "
                                     "for another).");
        if (std::optional<FilePath> resolved = existingRealPath(library)) return *resolved;
        return library;
    }
    // Not there yet: the folder it will be made in, resolved.
    FilePath folder = library.parent();
    // A bare file name has no parent part, so the current folder is resolved in its place.
    std::optional<FilePath> resolvedFolder =
        existingRealPath(folder.empty() ? FilePath(".") : folder);
    if (!resolvedFolder) return library;
    return resolvedFolder->appending(library.lastComponent());
}

FilePath LibraryLock::lockPath(const FilePath& library) {
    return FilePath(resolvedPath(library).bytes() + ".lock");
}

std::unique_ptr<LibraryLock> LibraryLock::tryAcquire(const FilePath& library) {
    FilePath resolved = resolvedPath(library);
    FilePath path(resolved.bytes() + ".lock");
    // O_NOFOLLOW refuses a symbolic link in the lock's place, and O_CLOEXEC keeps a program
    // started later from inheriting the descriptor and with it the lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path.text());
    // flock belongs to the open file, so a second attempt within this same process is turned away
    // too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may overwrite errno.
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return nullptr;
        throw std::system_error(error, std::generic_category(), path.text());
    }
    return std::unique_ptr<LibraryLock>(new LibraryLock(fd, std::move(resolved)));
}

LibraryLock::~LibraryLock() {
    ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace kel
