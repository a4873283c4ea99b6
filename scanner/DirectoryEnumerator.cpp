#include "scanner/DirectoryEnumerator.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/ReachablePath.h"

namespace kel {

namespace {

// Folders are opened for reading without following a link in their place;
// non-blocking so that nothing can make the open wait.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
// A folder opened again only to reach its subfolders needs no read
// permission, as a path through it wouldn't.
constexpr int kReachFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kBufferBytes = 32768;

std::string_view extensionOf(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

DirectoryIdentity identityOf(const struct stat& st) {
    // Linux device numbers are 64-bit; all of it is kept so that no two
    // devices share an identity.
    return DirectoryIdentity{static_cast<int64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int openRetrying(int folder, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(folder, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

DirectoryEnumerator::DirectoryEnumerator(FilePath top, Options options)
    : options_(std::move(options)), buffer_(new uint64_t[kBufferBytes / sizeof(uint64_t)]) {
    push(top, {});
}

DirectoryEnumerator::~DirectoryEnumerator() {
    for (Frame& frame : frames_) closeFrame(frame);
}

bool DirectoryEnumerator::isPackageName(std::string_view name) const {
    return options_.isPackage && options_.isPackage(extensionOf(name));
}

bool DirectoryEnumerator::descends(const RawEntry& raw, bool isPackage) const {
    return raw.isDirectory && !options_.skipSubdirectoryDescendants &&
           !(options_.skipPackageDescendants && isPackage);
}

void DirectoryEnumerator::closeFrame(Frame& frame) {
    if (frame.fd < 0) return;
    ::close(frame.fd);
    frame.fd = -1;
    --openFolders_;
}

void DirectoryEnumerator::push(const FilePath& folder, std::string_view name) {
    if (options_.openFault) {
        if (int fault = options_.openFault(folder)) {
            failures_.push_back({folder, fault});
            return;
        }
    }
    int fd;
    if (frames_.empty()) {
        const ReachablePath reach(folder);
        if (!reach.reached()) {
            failures_.push_back({folder, reach.error()});
            return;
        }
        fd = openRetrying(reach.folder(), reach.name(), kListFlags);
    } else {
        const std::string childName(name);
        const int parent = descriptorOf(frames_.size() - 1);
        fd = parent < 0 ? -1 : openRetrying(parent, childName.c_str(), kListFlags);
    }
    if (fd < 0) {
        failures_.push_back({folder, errno});
        return;
    }
    ++openFolders_;
    // The parent is needed no longer once its last subfolder is entered.
    if (!frames_.empty() && frames_.back().foldersToEnter == 0) closeFrame(frames_.back());

    Frame frame;
    frame.folder = folder;
    frame.name = std::string(name);
    frame.fd = fd;
    readEntries(fd, frame);
    frames_.push_back(std::move(frame));
    if (frames_.back().foldersToEnter == 0) {
        closeFrame(frames_.back());
    } else {
        limitOpenFolders(frames_.size() - 1);
    }
}

void DirectoryEnumerator::readEntries(int fd, Frame& frame) {
    char* buffer = reinterpret_cast<char*>(buffer_.get());
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, kBufferBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            failures_.push_back({frame.folder, errno});
            break;
        }
        if (got == 0) break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + offset);
            offset += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (options_.skipHidden && name[0] == '.') continue;
            unsigned char type = e->d_type;
            struct stat st;
            bool statted = false;
            if (type == DT_UNKNOWN) {
                // Some file systems do not fill d_type; ask, without following links.
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    statted = true;
                    type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
                }
            }
            RawEntry raw{static_cast<uint32_t>(frame.names.size()), 0, type == DT_DIR,
                         std::nullopt};
            if (raw.isDirectory && options_.identifyFolders) {
                if (statted || ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    raw.identity = identityOf(st);
            }
            std::string_view n(name);
            raw.nameLength = static_cast<uint32_t>(n.size());
            frame.names.append(n);
            if (descends(raw, raw.isDirectory && isPackageName(n))) ++frame.foldersToEnter;
            frame.entries.push_back(raw);
        }
    }
    // A folder whose names can be read but whose entries can't be reached
    // lists items of unknown size, date and contents: it is unreadable too.
    // (An empty one hides nothing.)
    if (!frame.entries.empty() && ::faccessat(fd, ".", X_OK, AT_EACCESS) != 0 && errno == EACCES)
        failures_.push_back({frame.folder, EACCES});
}

int DirectoryEnumerator::descriptorOf(size_t index) {
    if (frames_[index].fd >= 0) return frames_[index].fd;
    // Open again from the nearest open folder above, name by name, keeping
    // only the deepest few of the folders opened on the way.
    size_t first = index;
    while (first > 0 && frames_[first - 1].fd < 0) --first;
    for (size_t k = first; k <= index; ++k) {
        Frame& frame = frames_[k];
        int fd;
        if (k == 0) {
            const ReachablePath reach(frame.folder);
            if (!reach.reached()) {
                errno = reach.error();
                return -1;
            }
            fd = openRetrying(reach.folder(), reach.name(), kReachFlags);
        } else {
            fd = openRetrying(frames_[k - 1].fd, frame.name.c_str(), kReachFlags);
        }
        if (fd < 0) return -1;
        frame.fd = fd;
        ++openFolders_;
        if (k > first && index - (k - 1) >= kMaxOpenFolders) closeFrame(frames_[k - 1]);
    }
    limitOpenFolders(index);
    return frames_[index].fd;
}

void DirectoryEnumerator::limitOpenFolders(size_t keep) {
    for (size_t i = 0; openFolders_ > kMaxOpenFolders && i < frames_.size(); ++i)
        if (i != keep) closeFrame(frames_[i]);
}

bool DirectoryEnumerator::next(Entry& out) {
    if (pendingDescent_) {
        pendingDescent_ = false;
        push(descentPath_, descentName_);
    }
    while (!frames_.empty()) {
        Frame& frame = frames_.back();
        if (frame.next == frame.entries.size()) {
            closeFrame(frame);
            frames_.pop_back();
            continue;
        }
        const RawEntry& raw = frame.entries[frame.next++];
        std::string_view name(frame.names.data() + raw.nameOffset, raw.nameLength);

        std::string path;
        path.reserve(frame.folder.bytes().size() + 1 + name.size());
        path = frame.folder.bytes();
        if (path.empty() || path.back() != '/') path += '/';
        path.append(name);
        out.path = FilePath(std::move(path));
        out.isDirectory = raw.isDirectory;
        out.isPackage = raw.isDirectory && isPackageName(name);
        out.identity = raw.identity;

        if (descends(raw, out.isPackage)) {
            --frame.foldersToEnter;
            pendingDescent_ = true;
            descentPath_ = out.path;
            descentName_ = std::string(name);
        }
        return true;
    }
    return false;
}

void DirectoryEnumerator::skipDescendants() {
    if (!pendingDescent_) return;
    pendingDescent_ = false;
    if (!frames_.empty() && frames_.back().foldersToEnter == 0) closeFrame(frames_.back());
}

}  // namespace kel
