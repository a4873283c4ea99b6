#include "metadata/FolderSizer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "model/Hasher.h"
#include "model/ReachablePath.h"

namespace kel {
namespace {

struct FolderID {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderID&) const = default;
};
struct FolderIDHash {
    size_t operator()(const FolderID& id) const noexcept {
        return std::hash<uint64_t>()(uint64_t(id.inode) * 0x9e3779b97f4a7c15ULL ^
                                     uint64_t(id.device));
    }
};

struct Subfolder {
    FilePath path;
    FolderID id;
};

// One folder on the walk's stack: the totals of its direct children so far
// and the subfolders still to measure.
struct Frame {
    FilePath path;
    FolderSizer::Result sum;
    std::vector<Subfolder> subfolders;
    size_t next = 0;
};

struct Walk {
    bool includeHidden;
    dev_t device = 0;  // the measured folder's device; the walk stays on it
    std::unordered_set<FolderID, FolderIDHash> visited;
};

void add(FolderSizer::Result& into, const FolderSizer::Result& r) {
    into.size += r.size;
    into.fileCount += r.fileCount;
}

// Opens a folder for listing. The measured folder itself may be reached
// through a symbolic link; a subfolder must still be the directory its
// parent's listing showed, or it is not entered.
int openFolder(const FilePath& path, const FolderID* expected) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    if (expected) flags |= O_NOFOLLOW;
    const ReachablePath reach(path);
    if (!reach.reached()) return -1;
    int fd;
    do {
        fd = ::openat(reach.folder(), reach.name(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || !expected) return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || FolderID{st.st_dev, st.st_ino} != *expected) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Lists one folder into a frame. A folder that cannot be opened or read
// lists as empty.
Frame listFolder(Walk& walk, const FilePath& path, const FolderID* expected) {
    Frame frame{path, {}, {}, 0};
    const int fd = openFolder(path, expected);
    if (fd < 0) return frame;
    struct stat self {};
    if (::fstat(fd, &self) != 0) {
        ::close(fd);
        return frame;
    }
    if (!expected) walk.device = self.st_dev;
    walk.visited.insert(FolderID{self.st_dev, self.st_ino});

    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return frame;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;  // the end, or a read error: keep what was listed
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!walk.includeHidden && name.front() == '.') continue;

        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            frame.sum.fileCount += 1;  // an item we cannot look at counts as an empty file
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            frame.sum.size += int64_t(st.st_size);  // the folder entry's own size
            const FolderID id{st.st_dev, st.st_ino};
            if (st.st_dev == walk.device && !walk.visited.count(id))
                frame.subfolders.push_back({path.appending(name), id});
        } else {
            frame.sum.size += int64_t(st.st_size);
            frame.sum.fileCount += 1;
        }
    }
    ::closedir(dir);
    return frame;
}

}  // namespace

uint64_t FolderSizer::Result::hash() const {
    Hasher h;
    h.feed(size);
    h.feed(fileCount);
    return h.value();
}

std::optional<FolderSizer::Result> FolderSizer::remembered(const FilePath& path) const {
    std::lock_guard lock(mutex_);
    auto it = memo_.find(path);
    if (it == memo_.end()) return std::nullopt;
    return it->second;
}

void FolderSizer::remember(const FilePath& path, Result result) {
    std::lock_guard lock(mutex_);
    memo_.insert_or_assign(path, result);
}

int64_t FolderSizer::listingsMade() const {
    std::lock_guard lock(mutex_);
    return listings_;
}

FolderSizer::Result FolderSizer::folderSize(const FilePath& path,
                                            const CancellationToken& cancellation) {
    if (auto hit = remembered(path)) return *hit;

    Walk walk{includeHidden_, 0, {}};
    auto list = [&](const FilePath& folder, const FolderID* expected) {
        cancellation.throwIfCancelled();
        {
            std::lock_guard lock(mutex_);
            ++listings_;
        }
        return listFolder(walk, folder, expected);
    };

    std::vector<Frame> stack;
    stack.push_back(list(path, nullptr));
    for (;;) {
        Frame& top = stack.back();
        if (top.next < top.subfolders.size()) {
            const Subfolder child = top.subfolders[top.next++];
            if (auto hit = remembered(child.path)) {
                add(top.sum, *hit);
                continue;
            }
            if (walk.visited.count(child.id)) continue;    // reached twice through a bind mount
            stack.push_back(list(child.path, &child.id));  // invalidates `top`
            continue;
        }
        cancellation.throwIfCancelled();
        const Result result = top.sum;
        remember(top.path, result);
        stack.pop_back();
        if (stack.empty()) return result;
        add(stack.back().sum, result);
    }
}

}  // namespace kel
