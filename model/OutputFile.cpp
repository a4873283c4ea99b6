#include "model/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "model/Uuid.h"
#include "model/WriteAll.h"

namespace kel {
namespace {

// Longest file name Linux file systems accept, in bytes.
constexpr size_t kNameMax = 255;
// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;
constexpr std::string_view kSuffix = ".partial";
constexpr size_t kRandomDigits = 8;
constexpr useconds_t kReaderPollMicroseconds = 50000;

[[noreturn]] void throwError(int error) {
    throw std::system_error(error, std::generic_category());
}

// The item `path` names once every symbolic link of its last component is
// followed; the item need not exist.
FilePath followLinks(FilePath path) {
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            throwError(errno);
        }
        if (!S_ISLNK(st.st_mode)) return path;
        if (hops == kMaxLinks) throwError(ELOOP);
        std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            if (n < 0) throwError(errno);
            if (size_t(n) < target.size()) {
                target.resize(size_t(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.empty()) throwError(ENOENT);
        // A descriptor link of /proc (/dev/stdout, /proc/self/fd/1) names a
        // pipe or socket by a text that is no path: it is opened as it is.
        if (target[0] != '/' && path.isWithin(FilePath("/proc"))) return path;
        path = target[0] == '/' ? FilePath(target) : path.parent().appending(target);
    }
}

std::string temporaryName(std::string_view name) {
    const size_t room = kNameMax - 2 - kRandomDigits - kSuffix.size();
    return "." + std::string(name.substr(0, room)) + "." +
           Uuid::random().text().substr(0, kRandomDigits) + std::string(kSuffix);
}

// Creates and locks a new temporary file in `folder`; its name in `name`.
// Where the file system has O_TMPFILE the file is locked before it gets a
// name, so no other run ever sees it unlocked.
int createLockedTemporary(const FilePath& folder, std::string_view targetName, FilePath& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder.appending(temporaryName(targetName));
        int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            lockTemporary(fd);
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return fd;
            const int error = errno;
            ::close(fd);
            if (error == EEXIST) continue;
            if (error != ENOENT && error != EPERM && error != EXDEV && error != EOPNOTSUPP)
                throwError(error);
            // No /proc, or linking refused: create the file by name below.
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throwError(errno);
        }
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            lockTemporary(fd);
            return fd;
        }
        if (errno != EEXIST) throwError(errno);
    }
    throwError(EEXIST);
}

int openStream(const FilePath& target, const struct stat& seen, const CancellationToken& cancel) {
    if (S_ISSOCK(seen.st_mode)) throwError(ENXIO);
    int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A FIFO without a reader: looked at again until one comes, never
    // blocking in open(2), which nothing could interrupt.
    while (fd < 0 && errno == ENXIO && S_ISFIFO(seen.st_mode)) {
        if (cancel.isCancelled()) throw CancellationError();
        ::usleep(kReaderPollMicroseconds);
        fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) throwError(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        ::close(fd);
        throwError(EAGAIN);  // replaced meanwhile: let the user try again
    }
    // A FIFO stays non-blocking: its writers wait with their token. Other
    // streams (terminals, devices) block as they always did.
    if (!S_ISFIFO(st.st_mode)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool lockTemporary(int fd) noexcept {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool isAbandonedTemporary(int folderFd, const char* name) noexcept {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool abandoned =
        ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && lockTemporary(fd);
    ::close(fd);
    return abandoned;
}

OutputFile OutputFile::open(const FilePath& target, const CancellationToken& cancel) {
    if (target.lastComponent().empty() || target.bytes().back() == '/') throwError(EISDIR);
    OutputFile output;
    output.target_ = followLinks(target);
    struct stat st;
    if (::stat(output.target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throwError(EISDIR);
        if (!S_ISREG(st.st_mode)) {
            output.fd_ = openStream(output.target_, st, cancel);
            output.isStream_ = true;
            return output;
        }
        output.replacesFile_ = true;
        output.replacedMode_ = st.st_mode & 07777;
        output.replacedOwner_ = st.st_uid;
        output.replacedGroup_ = st.st_gid;
    } else if (errno != ENOENT) {
        throwError(errno);
    }
    removeStaleTemporaries(output.target_.parent());
    output.fd_ = createLockedTemporary(output.target_.parent(), output.target_.lastComponent(),
                                       output.temporary_);
    return output;
}

OutputFile::OutputFile(OutputFile&& o) noexcept
    : target_(std::move(o.target_)),
      temporary_(std::move(o.temporary_)),
      fd_(o.fd_),
      isStream_(o.isStream_),
      committed_(o.committed_),
      replacesFile_(o.replacesFile_),
      replacedMode_(o.replacedMode_),
      replacedOwner_(o.replacedOwner_),
      replacedGroup_(o.replacedGroup_) {
    o.fd_ = -1;
    o.temporary_ = FilePath();
}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() noexcept {
    // Removed while still locked, so no other run takes it for abandoned.
    if (!committed_ && !isStream_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    temporary_ = FilePath();
}

void OutputFile::commit(const std::function<int(int fd)>& sync) {
    if (fd_ < 0) throwError(EBADF);
    if (isStream_) {
        const int closed = ::close(fd_);
        fd_ = -1;
        committed_ = true;
        if (closed != 0 && errno != EINTR) throwError(errno);
        return;
    }
    auto fail = [&](int error) {
        discard();
        throwError(error ? error : EIO);
    };
    if (replacesFile_) {
        // The owner first: changing it clears the set-user-ID bits.
        if (::fchown(fd_, replacedOwner_, replacedGroup_) != 0 && errno != EPERM) fail(errno);
        if (::fchmod(fd_, replacedMode_) != 0) fail(errno);
    }
    if ((sync ? sync(fd_) : ::fsync(fd_)) != 0) fail(errno);
    // Renamed while still locked, then closed: the name never holds an
    // unlocked temporary.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
}

FilePath OutputFile::temporaryPathBeside(const FilePath& target) {
    return target.parent().appending(temporaryName(target.lastComponent()));
}

bool OutputFile::isTemporaryName(std::string_view name) {
    const size_t tail = 1 + kRandomDigits + kSuffix.size();
    if (name.size() < 2 + tail || name[0] != '.') return false;
    if (name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
    const std::string_view digits =
        name.substr(name.size() - kSuffix.size() - kRandomDigits, kRandomDigits);
    if (name[name.size() - tail] != '.') return false;
    for (char c : digits)
        if (!isHexDigit(c)) return false;
    return true;
}

void OutputFile::removeStaleTemporaries(const FilePath& folder) noexcept {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> stale;
    if (DIR* dir = ::fdopendir(::dup(fd))) {
        while (struct dirent* entry = ::readdir(dir)) {
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
            if (isTemporaryName(entry->d_name)) stale.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    for (const std::string& name : stale) {
        // Only regular files of our own user: a folder of that name is
        // nobody's temporary, another user's file not ours to remove.
        const int item = ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (item < 0) continue;
        struct stat st;
        if (::fstat(item, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            lockTemporary(item))
            ::unlinkat(fd, name.c_str(), 0);  // still locked by us while it goes
        ::close(item);
    }
    ::close(fd);
}

void writeOutputFile(const FilePath& target, std::string_view contents,
                     const CancellationToken& cancel) {
    writeOutputFileInPieces(
        target, [&](const OutputPieceWriter& write) { write(contents); }, cancel);
}

void writeOutputFileInPieces(const FilePath& target,
                             const std::function<void(const OutputPieceWriter& write)>& produce,
                             const CancellationToken& cancel) {
    auto fail = [](int error, const std::string& what) {
        throw std::system_error(error ? error : EIO, std::generic_category(), what);
    };
    std::optional<OutputFile> output;
    try {
        output.emplace(OutputFile::open(target, cancel));
    } catch (const std::system_error& e) {
        fail(e.code().value(), "can't create a file beside " + target.text());
    }
    produce([&](std::string_view piece) {
        if (!writeAll(output->fd(), piece, cancel)) {
            if (errno == ECANCELED && cancel.isCancelled()) throw CancellationError();
            fail(errno, "can't write " + target.text());
        }
    });
    try {
        output->commit();
    } catch (const std::system_error& e) {
        fail(e.code().value(), "can't replace " + target.text());
    }
}

}  // namespace kel
