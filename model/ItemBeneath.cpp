/*
 * Turns a path below a root folder into an open descriptor of the item's parent folder plus the
 * item's last name. open() compares the two paths as text, opens the root, then has
 * openFolderBeneath walk to the parent without following links. The resulting value closes its
 * descriptor when destroyed. The item itself is not opened, so it may be missing.
 */
#include "model/ItemBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kel {
namespace {

[[noreturn]] void throwError(int error) {
    throw std::system_error(error, std::generic_category());
}

// `relative` (no "." or "..", no leading slash) below the open folder `at`,
// no link followed; -1 with errno set on failure.
int openFolderBeneath(int at, const std::string& relative) {
    // Zeroed, because openat2 refuses a non-zero mode when nothing is created.
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, at, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return int(fd);
    // No openat2 (or a filter refused it): one component at a time.
    int current = ::fcntl(at, F_DUPFD_CLOEXEC, 0);
    for (std::string_view component : FilePath(relative).components()) {
        if (current < 0) return -1;
        const int next = ::openat(current, std::string(component).c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close() may overwrite errno, which the caller reads when openat failed.
        const int error = errno;
        ::close(current);
        errno = error;
        current = next;
    }
    return current;
}

}  // namespace

ItemBeneath ItemBeneath::open(const FilePath& root, const FilePath& path) {
    const FilePath base = root.standardized();
    const FilePath item = path.standardized();
    if (!item.isWithin(base) || item == base) throwError(EXDEV);
    const FilePath relative(std::string(item.relativeTo(base)));
    std::string name(relative.lastComponent());
    const int rootFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) throwError(errno);
    const FilePath parent = relative.parent();
    // For "/r/a.txt" under "/r" the relative path is "a.txt" and its parent ".", so the root's own
    // descriptor becomes the folder and stays open.
    if (parent.bytes() == ".") return ItemBeneath(rootFd, std::move(name));
    const int fd = openFolderBeneath(rootFd, parent.bytes());
    const int error = errno;
    ::close(rootFd);
    if (fd < 0) throwError(error == EXDEV ? EXDEV : error);
    return ItemBeneath(fd, std::move(name));
}

ItemBeneath::~ItemBeneath() {
    // A moved-from value holds -1.
    if (fd_ >= 0) ::close(fd_);
}

bool ItemBeneath::status(struct stat& st) const {
    return ::fstatat(fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace kel
