/*
 * Copies files, folders and links into open folders, and renames, replaces and removes items
 * there. copyItem picks how the source is reached and hands over to the recursive copyAt, which
 * creates the new item and passes its descriptor back to be kept in held_; moveToFreeName or
 * replace can then give the copy its final name. Names are resolved against a FolderHandle, so the
 * work stays in the same folder even if its path changes meanwhile. A failed copy or rename throws
 * std::system_error with the errno value, while removal is silent.
 */
#include "export/copy/CopyFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "model/ItemBeneath.h"
#include "model/OutputFile.h"
#include "model/ScannedItem.h"

namespace kel {
namespace {

// Large enough to keep copy_file_range efficient, small enough that a
// cancellation is noticed quickly.
constexpr size_t kChunkBytes = size_t(8) << 20;

[[noreturn]] void throwError(int error) {
    throw std::system_error(error, std::generic_category());
}
[[noreturn]] void throwErrno() {
    throwError(errno);
}

int checked(int result) {
    if (result < 0) throwErrno();
    return result;
}

bool isDotName(std::string_view name) {
    return name.empty() || name == "." || name == "..";
}

// Copies the "user." attributes of `from` onto `to`. File systems that keep
// no user attributes are skipped silently; other failures throw.
void copyUserAttributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) return;  // none, or the source's file system keeps none
    std::string names(size_t(size), '\0');
    size = ::flistxattr(from, names.data(), names.size());
    if (size <= 0) return;
    names.resize(size_t(size));
    for (size_t at = 0; at < names.size();) {
        // The list holds names ended by NUL: "user.a" and "user.b" take 14 bytes, and `at` goes
        // from 0 to 7 to 14, where the loop ends.
        std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.rfind("user.", 0) != 0) continue;
        ssize_t length = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (length < 0) continue;  // removed meanwhile
        std::string value(size_t(length), '\0');
        length = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (length < 0) continue;
        value.resize(size_t(length));
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) < 0) {
            // The target keeps no user attributes, so the remaining ones would fail in the same
            // way.
            if (errno == ENOTSUP || errno == EOPNOTSUPP) return;
            throwErrno();
        }
    }
}

void copyModeAndTimes(int to, const struct stat& st) {
    // The mask keeps the permission, set-id and sticky bits and drops the file type, which st_mode
    // also holds.
    checked(::fchmod(to, st.st_mode & 07777));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    checked(::futimens(to, times));
}

void copyContents(int from, int to, const CancellationToken& cancel) {
    bool useCopyRange = true;
    std::vector<char> buffer;
    for (;;) {
        cancel.throwIfCancelled();
        if (useCopyRange) {
            // Null offsets make the call advance both descriptors' own positions. The loop can
            // therefore just repeat it, and the fallback below continues where it stopped, even
            // after part of the file was copied.
            ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kChunkBytes, 0);
            if (n > 0) continue;
            if (n == 0) return;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                errno != EBADF)
                throwErrno();
            useCopyRange = false;  // the pair of file systems can't: copy by hand
        }
        if (buffer.empty()) buffer.resize(size_t(1) << 20);
        size_t total = 0;
        // Reads of at most 1 MiB are repeated until 8 MiB are done, then the outer loop looks at
        // the cancellation again. A write may take fewer bytes than offered, so the inner loop
        // carries on from `done`.
        while (total < kChunkBytes) {
            ssize_t n = ::read(from, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throwErrno();
            if (n == 0) return;
            for (ssize_t done = 0; done < n;) {
                ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) throwErrno();
                done += w;
            }
            total += size_t(n);
        }
    }
}

// Owns one descriptor and closes it on each way out, exceptions included. release hands it to the
// caller and leaves -1, which the destructor ignores.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// The names in the open folder `fd`, "." and ".." left out.
std::vector<std::string> entryNames(int fd) {
    // closedir closes the descriptor it was given, so the listing works on a duplicate and the
    // caller can go on using `fd`. The two share one read position, which is why the listing is
    // rewound first: a folder read before would otherwise seem empty.
    int copy = checked(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        int error = errno;
        ::close(copy);
        throwError(error);
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        if (!isDotName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    // Saved before closedir can change it.
    int error = errno;
    ::closedir(dir);
    if (error) throwError(error);
    return names;
}

// Copies the item `fromName` of folder `fromFolder` to the new item
// `toName` of `toFolder` (fromFolder may be AT_FDCWD with a whole path).
// With `held`, a new file or folder is locked as a temporary (lockTemporary)
// from its creation on, and its descriptor is left open in *held.
void copyAt(int fromFolder, const char* fromName, int toFolder, const char* toName,
            const CancellationToken& cancel, int* held = nullptr) {
    cancel.throwIfCancelled();
    struct stat st;
    checked(::fstatat(fromFolder, fromName, &st, AT_SYMLINK_NOFOLLOW));
    if (S_ISLNK(st.st_mode)) {
        // One byte more than the expected length, because readlinkat cuts a longer target without
        // an error and a full buffer is ambiguous. A 10-byte target gets 11 bytes and fits at
        // once; had it grown to 20, the full 11 would be doubled to 22. A size of 0 starts with
        // 256.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            ssize_t n = ::readlinkat(fromFolder, fromName, target.data(), target.size());
            if (n < 0) throwErrno();
            if (size_t(n) < target.size()) {
                target.resize(size_t(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        checked(::symlinkat(target.c_str(), toFolder, toName));
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        checked(::utimensat(toFolder, toName, times, AT_SYMLINK_NOFOLLOW));
        return;
    }
    if (S_ISREG(st.st_mode)) {
        // The item may have been replaced since the look above: O_NOFOLLOW refuses a link, and
        // O_NONBLOCK keeps the open from waiting on a FIFO.
        Descriptor from(::openat(fromFolder, fromName,
                                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        if (from.get() < 0) throwErrno();
        struct stat opened;
        checked(::fstat(from.get(), &opened));
        if (!S_ISREG(opened.st_mode)) throwError(EINVAL);  // replaced meanwhile
        // O_EXCL makes an existing name fail instead of being overwritten. Others get no access
        // until the source's mode is set at the end.
        Descriptor to(
            ::openat(toFolder, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (to.get() < 0) throwErrno();
        if (held) lockTemporary(to.get());
        copyContents(from.get(), to.get(), cancel);
        // Attributes go before the mode, since setting them needs write permission, which a source
        // mode such as 0444 takes away. Times go last because writing changes them.
        copyUserAttributes(from.get(), to.get());
        copyModeAndTimes(to.get(), opened);
        if (held) *held = to.release();
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        Descriptor from(
            ::openat(fromFolder, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (from.get() < 0) throwErrno();
        // The owner needs write access to create the entries, so a read-only source folder's mode
        // can be applied only after they are copied.
        checked(::mkdirat(toFolder, toName, 0700));
        Descriptor to(::openat(toFolder, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (to.get() < 0) throwErrno();
        if (held) lockTemporary(to.get());
        // `held` isn't passed on: only the outermost item is locked and kept open.
        for (const std::string& entry : entryNames(from.get()))
            copyAt(from.get(), entry.c_str(), to.get(), entry.c_str(), cancel);
        copyUserAttributes(from.get(), to.get());
        struct stat opened;
        checked(::fstat(from.get(), &opened));
        copyModeAndTimes(to.get(), opened);  // last, so the entries don't touch the times
        if (held) *held = to.release();
        return;
    }
    throwError(EINVAL);  // FIFOs, sockets and devices are never copied
}

void removeAt(int folder, const char* name) noexcept {
    // A folder can't be unlinked this way and gives EISDIR, or EPERM as POSIX has it. Any other
    // failure ends the attempt. With EPERM on something else, the O_DIRECTORY open below fails and
    // nothing more is done.
    if (::unlinkat(folder, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    Descriptor inner(fd);
    try {
        for (const std::string& entry : entryNames(fd)) removeAt(fd, entry.c_str());
    } catch (...) {
    }
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

}  // namespace

FolderHandle& FolderHandle::operator=(FolderHandle&& o) noexcept {
    // Moving a handle onto itself must not close its descriptor. The old one is closed here, which
    // lets the folder walks below drop each step's folder by assignment.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FolderHandle CopyFileSystem::openFolder(const FilePath& folder) {
    // Without O_NOFOLLOW, so the folder itself may be given through a link, unlike the components
    // in enterSubfolder.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throwErrno();
    return FolderHandle(fd);
}

void CopyFileSystem::createFolders(const FilePath& folder) {
    const std::string& path = folder.bytes();
    // Makes each prefix in turn: "/a/b" gives "/a" and then "/a/b". Starting at 1 skips the
    // leading slash, and folders already there pass as EEXIST.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0777) < 0 && errno != EEXIST) throwErrno();
    }
}

FolderHandle CopyFileSystem::enterSubfolder(const FolderHandle& folder,
                                            std::string_view relativePath) {
    FolderHandle current;
    int at = folder.fd();
    size_t start = 0;
    while (start <= relativePath.size()) {
        // Takes one component per round: for "a/b", `start` goes from 0 to 2 to 4, past the size
        // of 3. Each component is created if needed and opened relative to the one before.
        size_t slash = relativePath.find('/', start);
        if (slash == std::string_view::npos) slash = relativePath.size();
        std::string component(relativePath.substr(start, slash - start));
        start = slash + 1;
        if (component.empty()) continue;  // "a//b"
        // ".." would lead out of `folder`, so it is refused rather than resolved.
        if (isDotName(component)) throwError(EINVAL);
        if (::mkdirat(at, component.c_str(), 0777) < 0 && errno != EEXIST) throwErrno();
        int fd = ::openat(at, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) throwErrno();  // a link gives ELOOP, a file ENOTDIR
        current = FolderHandle(fd);
        at = current.fd();
    }
    // Nothing was entered, as with an empty path or one of slashes only.
    if (!current.isOpen()) throwError(EINVAL);
    return current;
}

bool CopyFileSystem::isReadable(const FilePath& source) {
    struct stat st;
    if (::lstat(source.c_str(), &st) < 0) return false;
    // A link is copied as a link, so whether its target can be read doesn't matter.
    if (S_ISLNK(st.st_mode)) return true;
    if (S_ISREG(st.st_mode)) return ::faccessat(AT_FDCWD, source.c_str(), R_OK, AT_EACCESS) == 0;
    // A folder needs read permission to be listed and search permission to reach its entries.
    if (S_ISDIR(st.st_mode))
        return ::faccessat(AT_FDCWD, source.c_str(), R_OK | X_OK, AT_EACCESS) == 0;
    return false;
}

std::optional<std::string> CopyFileSystem::changedSinceScan(const FilePath& source,
                                                            const FilePath& scanRoot,
                                                            bool isFolder) {
    // Reached from the scan root when it lies in it, else by its path. The
    // copy reads what is there now: only a change of kind refuses it.
    ScannedItem item{source, scanRoot, isFolder, std::nullopt, std::nullopt};
    if (!item.liesInScanRoot()) item.scanRoot = FilePath();
    struct stat st;
    try {
        const ItemBeneath place = item.open();
        if (!place.status(st)) return std::nullopt;  // gone: the copy says so
    } catch (const std::system_error& e) {
        const int error = e.code().value();
        // A folder on the way is now a link or no folder at all, or the way leads elsewhere. This
        // is reported as a change, not left to the copy.
        if (error == ELOOP || error == ENOTDIR || error == EXDEV)
            return std::string(kFolderOnPathChanged);
        return std::nullopt;  // the copy fails with the system's reason
    }
    return item.differenceFrom(st);
}

bool CopyFileSystem::exists(const FolderHandle& folder, const std::string& name) {
    struct stat st;
    // The link itself is looked at, so a dangling link counts as existing.
    return ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void CopyFileSystem::copyItem(const FilePath& source, const FolderHandle& folder,
                              const std::string& name, const CancellationToken& cancel) {
    int held = -1;
    held_ = FolderHandle();  // the previous copy is in place or gone by now
    const FilePath path = source.standardized();
    // Only a source strictly below the scan root is opened from it; the root itself, having no
    // name beneath itself, goes by its path.
    if (!scanRoot_.empty() && path.isWithin(scanRoot_.standardized()) &&
        !(path == scanRoot_.standardized())) {
        // Must outlive copyAt, which uses its folder descriptor and name.
        const ItemBeneath item = ItemBeneath::open(scanRoot_, path);
        copyAt(item.folder(), item.name().c_str(), folder.fd(), name.c_str(), cancel, &held);
    } else {
        copyAt(AT_FDCWD, source.c_str(), folder.fd(), name.c_str(), cancel, &held);
    }
    // Keeps the new file or folder open after the return, until the next copyItem. A copied link
    // leaves `held` at -1.
    held_ = FolderHandle(held);
}

void CopyFileSystem::removeAbandonedTemporaries(const FolderHandle& folder,
                                                bool (*isTemporaryName)(std::string_view)) {
    // The names are collected before anything is removed, so the listing doesn't change while it
    // is read. A folder that can't be listed is left as it is.
    std::vector<std::string> names;
    try {
        names = entryNames(folder.fd());
    } catch (const std::system_error&) {
        return;
    }
    for (const std::string& name : names)
        if (isTemporaryName(name) && isAbandonedTemporary(folder.fd(), name.c_str()))
            removeAt(folder.fd(), name.c_str());
}

bool CopyFileSystem::moveToFreeName(const FolderHandle& folder, const std::string& from,
                                    const std::string& to) {
    if (::renameat2(folder.fd(), from.c_str(), folder.fd(), to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // The name is taken, which is an answer for the caller and not a failure; nothing was moved.
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throwErrno();
    // A file system without RENAME_NOREPLACE: look, then rename.
    if (exists(folder, to)) return false;
    checked(::renameat(folder.fd(), from.c_str(), folder.fd(), to.c_str()));
    return true;
}

// Tells whether `folder` is the source folder or lies in it, where a copy would go into itself. It
// climbs from `folder` and compares device and inode, so the spelling of paths doesn't matter: for
// source /a and folder /a/b, the first round compares b and the second finds a. A source that is a
// link gives false.
bool CopyFileSystem::isWithinFolder(const FolderHandle& folder, const FilePath& source) {
    struct stat sourceStat;
    if (::lstat(source.c_str(), &sourceStat) != 0 || !S_ISDIR(sourceStat.st_mode)) return false;
    struct stat st;
    if (::fstat(folder.fd(), &st) != 0) return false;
    FolderHandle current;
    int at = folder.fd();
    // Up through ".." to the root, whose ".." is itself.
    for (int depth = 0; depth < 100000; ++depth) {
        if (st.st_dev == sourceStat.st_dev && st.st_ino == sourceStat.st_ino) return true;
        FolderHandle parent(::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat parentStat;
        if (!parent.isOpen() || ::fstat(parent.fd(), &parentStat) != 0) return false;
        if (parentStat.st_dev == st.st_dev && parentStat.st_ino == st.st_ino) return false;
        // The previous folder is closed only now, since its descriptor was needed to open "..".
        current = std::move(parent);
        at = current.fd();
        st = parentStat;
    }
    return false;
}

bool CopyFileSystem::isFolder(const FolderHandle& folder, const std::string& name) {
    struct stat st;
    return ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

void CopyFileSystem::replace(const FolderHandle& folder, const std::string& from,
                             const std::string& to) {
    struct stat fromStat, toStat;
    checked(::fstatat(folder.fd(), from.c_str(), &fromStat, AT_SYMLINK_NOFOLLOW));
    // Both items must exist, or this throws before anything is changed.
    checked(::fstatat(folder.fd(), to.c_str(), &toStat, AT_SYMLINK_NOFOLLOW));
    if (S_ISDIR(toStat.st_mode)) throw FolderInTheWay();
    if (!S_ISDIR(fromStat.st_mode)) {
        // rename(2) itself refuses to put a file over a folder (EISDIR).
        checked(::renameat(folder.fd(), from.c_str(), folder.fd(), to.c_str()));
        return;
    }
    // rename(2) can't put a folder over a file: swap the two in one step,
    // then remove the old item, unless a folder took the file's place since
    // the look above (then it is swapped back, untouched).
    checked(::renameat2(folder.fd(), from.c_str(), folder.fd(), to.c_str(), RENAME_EXCHANGE));
    // After the swap `from` names the old item, so this looks at what was really replaced.
    if (isFolder(folder, from)) {
        ::renameat2(folder.fd(), from.c_str(), folder.fd(), to.c_str(), RENAME_EXCHANGE);
        throw FolderInTheWay();
    }
    remove(folder, from);
}

void CopyFileSystem::remove(const FolderHandle& folder, const std::string& name) noexcept {
    removeAt(folder.fd(), name.c_str());
}

}  // namespace kel
