#include "platform/LibraryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kel {

FilePath LibraryLock::lockPath(const FilePath& library) {
    return FilePath(library.bytes() + ".lock");
}

std::unique_ptr<LibraryLock> LibraryLock::tryAcquire(const FilePath& library) {
    FilePath path = lockPath(library);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path.text());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return nullptr;
        throw std::system_error(error, std::generic_category(), path.text());
    }
    return std::unique_ptr<LibraryLock>(new LibraryLock(fd));
}

LibraryLock::~LibraryLock() {
    ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace kel
