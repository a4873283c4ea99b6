#include "scanner/DirectoryEnumerator.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel {

namespace {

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

}  // namespace

DirectoryEnumerator::DirectoryEnumerator(FilePath top, Options options)
    : options_(std::move(options)) {
    push(top);
}

void DirectoryEnumerator::push(const FilePath& folder) {
    if (options_.openFault) {
        if (int fault = options_.openFault(folder)) {
            failures_.push_back({folder, fault});
            return;
        }
    }
    int fd = ::openat(AT_FDCWD, folder.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failures_.push_back({folder, errno});
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        failures_.push_back({folder, errno});
        ::close(fd);
        return;
    }
    Frame frame;
    frame.folder = folder;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) failures_.push_back({folder, errno});
            break;
        }
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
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
        RawEntry raw{static_cast<uint32_t>(frame.names.size()), 0, type == DT_DIR, std::nullopt};
        if (raw.isDirectory && options_.identifyFolders) {
            if (statted || ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                raw.identity = identityOf(st);
        }
        std::string_view n(name);
        raw.nameLength = static_cast<uint32_t>(n.size());
        frame.names.append(n);
        frame.entries.push_back(raw);
    }
    ::closedir(dir);
    frames_.push_back(std::move(frame));
}

bool DirectoryEnumerator::next(Entry& out) {
    if (pendingDescent_) {
        pendingDescent_ = false;
        push(descentPath_);
    }
    while (!frames_.empty()) {
        Frame& frame = frames_.back();
        if (frame.next == frame.entries.size()) {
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
        out.isPackage =
            raw.isDirectory && options_.isPackage && options_.isPackage(extensionOf(name));
        out.identity = raw.identity;

        if (out.isDirectory && !options_.skipSubdirectoryDescendants &&
            !(options_.skipPackageDescendants && out.isPackage)) {
            pendingDescent_ = true;
            descentPath_ = out.path;
        }
        return true;
    }
    return false;
}

}  // namespace kel
