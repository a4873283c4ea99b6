#include "analysis/bin/FreedesktopTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>

#include "model/MountTable.h"
#include "model/TrailingSlashes.h"
#include "model/XdgFolders.h"

namespace kel {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw TrashError(what + ": " + std::strerror(error));
}

// rename(2) that refuses to replace an existing `to`, where the file
// system allows asking for that.
int renameWithoutReplacing(int folder, const std::string& from, const FilePath& to) {
    if (::renameat2(folder, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    return ::renameat(folder, from.c_str(), AT_FDCWD, to.c_str());
}

// Makes `folder` (mode 0700) when it is missing; an existing one is kept.
void ensureFolder(const FilePath& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        fail("Cannot make the trash folder " + folder.text(), errno);
}

// Makes every missing folder of `path`, the new ones 0700.
void ensureFolders(const FilePath& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return;
    if (!path.isRoot() && !path.empty()) ensureFolders(path.parent());
    ensureFolder(path);
}

// Whether `folder` is a real folder (not a link) owned by `uid` that no
// other user may write to: a per-user folder under a shared .Trash.
bool isPrivateFolder(const FilePath& folder, uid_t uid) {
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A trash folder we may use: a real folder (not a link) owned by `uid`.
void checkOwnFolder(const FilePath& folder, uid_t uid) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        fail("Cannot use the trash folder " + folder.text(), errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw TrashError("Cannot use the trash folder " + folder.text() +
                         ": it is not a folder of this user.");
}

// The device of `path`, or of its nearest existing ancestor.
std::optional<dev_t> deviceOf(FilePath path) {
    for (;;) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (path.isRoot() || path.empty() || path.parent() == path) return std::nullopt;
        path = path.parent();
    }
}

FilePath absolute(const FilePath& path) {
    if (path.isAbsolute()) return path;
    char* cwd = ::getcwd(nullptr, 0);
    FilePath base(cwd ? cwd : "/");
    std::free(cwd);
    return base.appending(path.bytes());
}

std::string localDateText(TimePoint when) {
    std::time_t seconds = static_cast<std::time_t>(when.unixSeconds());
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

struct TrashPlace {
    FilePath folder;     // holds files/ and info/
    FilePath topFolder;  // Path= is relative to it; empty for the home trash
};

// The prefix of the .trashinfo texts being written in info/: no name
// ending in ".trashinfo" starts with it, so no reader of the Trash lists
// one.
constexpr std::string_view kPendingPrefix = ".kelvane-pending-";

// A .trashinfo written under a name of its own in info/ and then given its
// final name without replacing anything, so that the Trash never shows an
// info file without its text, even when the program is killed midway.
class PendingInfo {
  public:
    explicit PendingInfo(FilePath info) : info_(std::move(info)) {}
    ~PendingInfo() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PendingInfo(const PendingInfo&) = delete;
    PendingInfo& operator=(const PendingInfo&) = delete;

    // Writes `text` into a new pending file unless one holds it already;
    // 0 or the error number.
    int write(const std::string& text) {
        if (!path_.empty()) return 0;
        std::string pattern = info_.appending(std::string(kPendingPrefix) + "XXXXXX").bytes();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return errno;
        path_ = pattern;
        size_t written = 0;
        int error = 0;
        while (written < text.size()) {
            ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            written += size_t(n);
        }
        if (::close(fd) != 0 && !error) error = errno;
        if (error) discard();
        return error;
    }

    // Gives the pending file the name `infoFile`, never replacing one that
    // exists (EEXIST then, the pending file kept for another name); 0 or
    // the error number. A file system without hard links gets a rename
    // that doesn't replace.
    int publishAs(const FilePath& infoFile) {
        if (::link(path_.c_str(), infoFile.c_str()) == 0) {
            discard();
            return 0;
        }
        if (errno == EEXIST) return EEXIST;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            return errno;
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, infoFile.c_str(), RENAME_NOREPLACE) ==
            0) {
            path_.clear();
            return 0;
        }
        return errno;
    }

  private:
    void discard() {
        ::unlink(path_.c_str());
        path_.clear();
    }
    FilePath info_;
    std::string path_;
};

// How old a leftover must be before it is taken for one: a move of another
// program may be between making its info file and writing it.
constexpr time_t kStaleSeconds = 10;

}  // namespace

void FreedesktopTrash::removeStaleInfoFiles(const FilePath& info) {
    // Once per info folder and process: a run of moves meets it once.
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard guard(lock);
        if (!swept.insert(info.bytes()).second) return;
    }
    DIR* folder = ::opendir(info.c_str());
    if (!folder) return;
    const time_t now = ::time(nullptr);
    const FilePath files = info.parent().appending("files");
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        const bool pending = name.starts_with(kPendingPrefix);
        if (!pending && !name.ends_with(".trashinfo")) continue;
        struct stat st;
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || now - st.st_mtime < kStaleSeconds)
            continue;
        if (!pending) {
            // An empty info file whose item never reached files/: a move
            // that was stopped between the two.
            if (st.st_size != 0) continue;
            const std::string item(name.substr(0, name.size() - std::strlen(".trashinfo")));
            struct stat moved;
            if (::lstat(files.appending(item).c_str(), &moved) == 0) continue;
        }
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

namespace {}  // namespace

FreedesktopTrash::FreedesktopTrash() : homeTrash_(homeTrashFromEnvironment()), uid_(::getuid()) {}

FilePath FreedesktopTrash::homeTrashFromEnvironment() {
    return xdgUserFolder(XdgVariable::dataHome).appending("Trash");
}

std::string FreedesktopTrash::percentEncoded(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string FreedesktopTrash::trashInfoText(const std::string& encodedPath, TimePoint deletion) {
    return "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + localDateText(deletion) + "\n";
}

std::string FreedesktopTrash::numberedName(const std::string& name, int number) {
    const size_t dot = name.rfind('.');
    const std::string suffix = "." + std::to_string(number);
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

FilePath FreedesktopTrash::volumeTrashFolder(const FilePath& topFolder, uid_t uid) {
    // $topdir/.Trash/$uid when .Trash is a real folder with the sticky bit
    // and the user's folder in it is private (made when missing); else, and
    // whenever that folder is a link or open to others, $topdir/.Trash-$uid.
    const FilePath shared = topFolder.appending(".Trash");
    struct stat st;
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const FilePath own = shared.appending(std::to_string(uid));
        ::mkdir(own.c_str(), 0700);
        if (isPrivateFolder(own, uid)) return own;
    }
    const FilePath own = topFolder.appending(".Trash-" + std::to_string(uid));
    ensureFolder(own);
    return own;
}

FilePath FreedesktopTrash::trash(const FilePath& given, Folders folders) const {
    // A folder given as "/a/b/" is the item "b" of "/a".
    const FilePath path(std::string(withoutTrailingSlashes(absolute(given).bytes())));
    if (path.isRoot()) throw TrashError("Cannot move / to the Trash.");
    const int folder = ::open(path.parent().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) fail("Cannot move " + path.text() + " to the Trash", errno);
    try {
        FilePath moved = trashAt(folder, std::string(path.lastComponent()), path, folders);
        ::close(folder);
        return moved;
    } catch (...) {
        ::close(folder);
        throw;
    }
}

FilePath FreedesktopTrash::trashAt(int folder, const std::string& itemName, const FilePath& given,
                                   Folders folders) const {
    const FilePath path = absolute(given);
    struct stat item;
    if (::fstatat(folder, itemName.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        fail("Cannot move " + path.text() + " to the Trash", errno);
    if (S_ISDIR(item.st_mode) && folders == Folders::refused)
        throw TrashError("Cannot move " + path.text() + " to the Trash: it is a folder.");

    TrashPlace place;
    if (deviceOf(homeTrash_) == item.st_dev) {
        ensureFolders(homeTrash_);
        place.folder = homeTrash_;
    } else {
        const MountTable mounts = MountTable::read();
        const MountEntry* mount = mounts.containing(path);
        if (!mount || mount->device != item.st_dev) mount = mounts.forFile(item.st_dev, path);
        if (!mount)
            throw TrashError("Cannot move " + path.text() +
                             " to the Trash: no trash can be found for its volume.");
        place.topFolder = mount->mountPoint;
        place.folder = volumeTrashFolder(place.topFolder, uid_);
        checkOwnFolder(place.folder, uid_);
    }
    const FilePath files = place.folder.appending("files");
    const FilePath info = place.folder.appending("info");
    ensureFolder(files);
    ensureFolder(info);

    // Path= is absolute in the home trash and relative to the top folder
    // in a volume trash (absolute when the path does not lie below it).
    std::string original = path.bytes();
    if (!place.topFolder.empty() && path.isWithin(place.topFolder) && !(path == place.topFolder))
        original = std::string(path.relativeTo(place.topFolder));
    const std::string text = trashInfoText(percentEncoded(original), TimePoint::now());

    // The .trashinfo name must fit the file system's 255 bytes with its
    // suffix and a number: a longer name is cut (Path= keeps the original).
    constexpr size_t kLongestName = 255 - 10 - 8;
    std::string name(itemName);
    if (name.size() > kLongestName) name.resize(kLongestName);
    removeStaleInfoFiles(info);
    PendingInfo pending(info);
    for (int number = 1;; ++number) {
        if (number > 10000)
            throw TrashError("Cannot move " + path.text() + " to the Trash: no free name.");
        const std::string candidate = number == 1 ? name : numberedName(name, number);
        const FilePath infoFile = info.appending(candidate + ".trashinfo");
        const FilePath target = files.appending(candidate);
        // A file left in files/ without its .trashinfo still holds the name.
        struct stat taken;
        if (::lstat(target.c_str(), &taken) == 0) continue;
        if (int error = pending.write(text); error != 0)
            fail("Cannot move " + path.text() + " to the Trash", error);
        const int published = pending.publishAs(infoFile);
        if (published == EEXIST) continue;
        if (published != 0) fail("Cannot move " + path.text() + " to the Trash", published);
        if (renameWithoutReplacing(folder, itemName, target) != 0) {
            const int error = errno;
            ::unlink(infoFile.c_str());
            if (error == EEXIST) continue;  // taken in files/ meanwhile
            fail("Cannot move " + path.text() + " to the Trash", error);
        }
        return target;
    }
}

}  // namespace kel
