/*
 * Turns mountinfo text into a list of mounts and answers questions about volumes from it. Reading
 * hands the text to the parser, which keeps the well-formed lines in their order; the lookups then
 * search that list by device number or by path. UUIDs come from elsewhere: a folder of links is
 * searched for one that leads to the wanted block device. The last function joins both parts, and
 * the order of its checks matters because looking at a path can block on a network mount.
 */
#include "model/MountTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>

#include "model/Text.h"

namespace kel {

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape(std::string_view field) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            // Each digit gives three bits: "\040" becomes 0 << 6 | 4 << 3 | 0 = 32, a space.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> splitSpaces(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (j > i) fields.push_back(line.substr(i, j - i));
        i = j;
    }
    return fields;
}

// Fields are split before they are unescaped, so an escaped space in a mount point can't break it
// in two.
std::optional<MountEntry> parseLine(std::string_view line) {
    // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
    std::vector<std::string_view> f = splitSpaces(line);
    // Six fixed fields, the dash, the type and the source make nine.
    if (f.size() < 9) return std::nullopt;
    // The optional fields vary in number, so the dash is searched for from the first place it can
    // have, and type and source are counted from it.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 2 >= f.size()) return std::nullopt;
    auto id = parseInt64(f[0]), parent = parseInt64(f[1]);
    size_t colon = f[2].find(':');
    if (!id || !parent || colon == std::string_view::npos) return std::nullopt;
    auto major = parseInt64(f[2].substr(0, colon)), minor = parseInt64(f[2].substr(colon + 1));
    if (!major || !minor || *major < 0 || *minor < 0) return std::nullopt;
    MountEntry e;
    e.mountID = *id;
    e.parentID = *parent;
    e.device = makedev(static_cast<unsigned>(*major), static_cast<unsigned>(*minor));
    e.root = FilePath(unescape(f[3]));
    e.mountPoint = FilePath(unescape(f[4]));
    e.fsType = unescape(f[dash + 1]);
    e.source = unescape(f[dash + 2]);
    return e;
}

// Reads until end of file rather than by size, since files in /proc report a size of 0. After a
// failed read `out` may hold part of the text.
bool readWholeFile(const FilePath& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::array<char, 16384> chunk;
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(chunk.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Compares device numbers, not link texts; a dangling link fails the lookup and is passed over.
std::optional<std::string> linkNamingDevice(dev_t rdev, const FilePath& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // The links point at the device nodes; follow them.
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == rdev) {
            // Copied, because the entry's name belongs to the directory stream closed below.
            found = std::string(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

MountTable MountTable::read(const FilePath& file) {
    std::string text;
    // A read that fails midway also gives an empty table, not half of one.
    if (!readWholeFile(file, text)) return MountTable();
    return parse(text);
}

MountTable MountTable::parse(std::string_view text) {
    MountTable table;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('\n', i);
        // A last line without a newline is parsed too.
        if (end == std::string_view::npos) end = text.size();
        if (auto entry = parseLine(text.substr(i, end - i)))
            table.entries_.push_back(std::move(*entry));
        i = end + 1;
    }
    return table;
}

// The result points into the table's own entries, so it is valid only while the table lives
// unchanged; null when nothing matches.
const MountEntry* MountTable::forDevice(dev_t device) const {
    const MountEntry* best = nullptr;
    for (const MountEntry& e : entries_) {
        if (e.device != device) continue;
        if (e.root.isRoot()) return &e;
        if (!best) best = &e;
    }
    return best;
}

const MountEntry* MountTable::containing(const FilePath& path) const {
    const MountEntry* best = nullptr;
    for (const MountEntry& e : entries_) {
        if (!path.isWithin(e.mountPoint)) continue;
        // All candidates contain the same path, so the longer mount point is the deeper one; >=
        // lets a later equal one win.
        if (!best || e.mountPoint.bytes().size() >= best->mountPoint.bytes().size()) best = &e;
    }
    return best;
}

const MountEntry* MountTable::forFile(dev_t device, const FilePath& path) const {
    const MountEntry* mount = forDevice(device);
    return mount ? mount : containing(path);
}

bool isNetworkFileSystem(std::string_view fsType) {
    static constexpr std::string_view kNetwork[] = {
        "nfs",         "nfs4",      "cifs",           "smb3",       "smbfs",  "ncpfs", "afs",
        "coda",        "ceph",      "glusterfs",      "9p",         "lustre", "davfs", "fuse.sshfs",
        "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.davfs2"};
    // The whole type must match, case included: "fuse.sshfs" is found, plain "fuse" is not.
    for (std::string_view t : kNetwork)
        if (fsType == t) return true;
    return false;
}

bool isRemovableMountPoint(const FilePath& mountPoint) {
    for (const char* base : {"/media", "/run/media", "/mnt"}) {
        FilePath b(base);
        // The base folder itself doesn't count: /mnt/usb is removable, /mnt is not.
        if (mountPoint.isWithin(b) && mountPoint != b) return true;
    }
    return false;
}

std::optional<std::string> volumeUUID(dev_t device, const MountEntry* mount,
                                      const FilePath& byUUIDFolder) {
    if (auto name = linkNamingDevice(device, byUUIDFolder)) return name;
    // File systems such as btrfs give their files an anonymous device
    // number; the mount's source names the block device then.
    if (mount && !mount->source.empty() && mount->source[0] == '/') {
        struct stat st;
        // A source with the same device number is not searched again, as that search has just
        // failed.
        if (::stat(mount->source.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev != device)
            return linkNamingDevice(st.st_rdev, byUUIDFolder);
    }
    return std::nullopt;
}

bool isOnLocalVolumeWithoutUUID(const FilePath& path, const MountTable& mounts,
                                const FilePath& byUUIDFolder) {
    if (const MountEntry* named = mounts.containing(path);
        named && isNetworkFileSystem(named->fsType))
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    // stat follows symbolic links, so a path that looks local by name can still lead to a network
    // mount; its device number reveals that here.
    const MountEntry* mount = mounts.forFile(st.st_dev, path);
    if (mount && isNetworkFileSystem(mount->fsType)) return false;
    return !volumeUUID(st.st_dev, mount, byUUIDFolder);
}

}  // namespace kel
