#include "metadata/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "metadata/ExtractionScope.h"
#include "model/ReachablePath.h"

namespace kel {

static_assert(kNotRegularFileError == EINVAL && kFolderError == EISDIR);

std::variant<RegularFile, RegularFile::Failure> RegularFile::open(const FilePath& path,
                                                                  bool followLinks) {
    // Look before opening: opening some devices has effects of its own
    // (rewinding a tape, raising a modem line). The status is checked again
    // on the open descriptor in case the item was swapped meanwhile. An
    // extraction that has just found a regular file there has looked already.
    // A path too long for one call is opened relative to its folder.
    const ReachablePath reach(path);
    if (!reach.reached()) return Failure{Failure::Step::open, reach.error()};
    const auto known = knownStatus(path);
    if (!known || !known->isRegularFile()) {
        struct stat before {};
        const int statResult =
            ::fstatat(reach.folder(), reach.name(), &before, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
        if (statResult != 0) return Failure{Failure::Step::open, errno};
        if (!S_ISREG(before.st_mode)) {
            if (!followLinks && S_ISLNK(before.st_mode)) return Failure{Failure::Step::open, ELOOP};
            return Failure{Failure::Step::open,
                           S_ISDIR(before.st_mode) ? kFolderError : kNotRegularFileError};
        }
    }

    // Reading never moves the file's access time, which backup and clean-up
    // tools (and the last-opened date) rely on. The kernel grants O_NOATIME
    // only to the file's owner or a process allowed to act as any owner;
    // for anyone else the file is opened again without it.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!followLinks) flags |= O_NOFOLLOW;
    const auto openWith = [&](int how) {
        int opened;
        do {
            opened = ::openat(reach.folder(), reach.name(), how);
        } while (opened < 0 && errno == EINTR);
        return opened;
    };
    int fd = openWith(flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = openWith(flags);
    if (fd < 0) return Failure{Failure::Step::open, errno};

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return Failure{Failure::Step::status, error};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure{Failure::Step::open,
                       S_ISDIR(st.st_mode) ? kFolderError : kNotRegularFileError};
    }
    return RegularFile(fd, st);
}

std::optional<RegularFile> RegularFile::openIfRegular(const FilePath& path) {
    auto opened = open(path);
    if (auto* file = std::get_if<RegularFile>(&opened)) return std::move(*file);
    return std::nullopt;
}

std::optional<std::string> RegularFile::readWhole(int64_t limit) const {
    if (size() <= 0 || size() > limit) return std::nullopt;
    // Asking for one byte more than announced tells a file that grew; once
    // the announced size is read, no call is spent to meet the end.
    const size_t announced = size_t(size());
    std::string bytes(announced + 1, '\0');
    size_t done = 0;
    while (done < announced) {
        ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += size_t(n);
    }
    if (done == bytes.size()) return std::nullopt;
    bytes.resize(done);
    return bytes;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool RegularFile::keepsAccessTime() const {
    const int flags = ::fcntl(fd_, F_GETFL);
    return flags >= 0 && (flags & O_NOATIME) != 0;
}

}  // namespace kel
