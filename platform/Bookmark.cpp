/*
 * Turns a path into a record that can find the same item again, and such a record into JSON text
 * and back. Making and resolving both ask a BookmarkEnvironment what lies at a path, and resolving
 * compares inodes, first at the recorded path and then below the mounts of the recorded volume.
 * The system environment keeps no state: it examines the file and reads the mount table afresh on
 * each call.
 */
#include "platform/Bookmark.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "model/Json.h"
#include "model/MountTable.h"
#include "platform/Base64.h"

namespace kel {
namespace {

constexpr int64_t kRecordVersion = 1;

// Given a null buffer, realpath allocates its result with malloc, hence free as the deleter. When
// it fails, the standardized path stands in.
FilePath realPath(const FilePath& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? FilePath(resolved.get()) : path.standardized();
}

// `relative` below `root` ("/" + "a/b" → "/a/b", "/sub" + "" → "/sub").
FilePath joined(const FilePath& root, std::string_view relative) {
    if (relative.empty()) return root.empty() ? FilePath("/") : root;
    if (root.empty() || root.isRoot()) return FilePath("/" + std::string(relative));
    return root.appending(relative);
}

class SystemEnvironment final : public BookmarkEnvironment {
  public:
    std::optional<Identity> identify(const FilePath& path) const override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        const FilePath real = realPath(path);
        const MountTable table = MountTable::read();
        const MountEntry* mount = table.containing(real);
        // The device from stat decides over the path: when the mount that contains the path by
        // name has another device, a mount of the stat device is looked up instead. That one may
        // be null or lie elsewhere, so containment is tested again below.
        if (!mount || mount->device != st.st_dev) mount = table.forDevice(st.st_dev);
        Identity identity;
        identity.inode = static_cast<uint64_t>(st.st_ino);
        identity.volumeUUID = volumeUUID(st.st_dev, mount);
        // With a mount point /mnt/x whose root is /sub, the real path /mnt/x/a/b gives /sub/a/b.
        if (mount && real.isWithin(mount->mountPoint))
            identity.pathInVolume = joined(mount->root, real.relativeTo(mount->mountPoint));
        else
            identity.pathInVolume = real;  // no mount names it: an unknown local volume
        return identity;
    }

    std::vector<Mount> mounts() const override {
        std::vector<Mount> out;
        const MountTable table = MountTable::read();
        for (const MountEntry& e : table.entries())
            out.push_back(Mount{e.mountPoint, e.root, volumeUUID(e.device, &e)});
        return out;
    }
};

}  // namespace

const BookmarkEnvironment& BookmarkEnvironment::system() {
    static const SystemEnvironment environment;
    return environment;
}

std::optional<Bookmark> Bookmark::make(const FilePath& path,
                                       const BookmarkEnvironment& environment) {
    if (path.empty()) return std::nullopt;
    std::optional<BookmarkEnvironment::Identity> identity = environment.identify(path);
    if (!identity) return std::nullopt;
    return Bookmark{path, identity->volumeUUID, identity->inode, identity->pathInVolume};
}

std::optional<Bookmark::Resolution> Bookmark::resolve(
    const BookmarkEnvironment& environment) const {
    if (auto here = environment.identify(path)) {
        // A UUID missing on either side can't contradict, so the inode alone decides then.
        bool sameVolume = !volumeUUID || !here->volumeUUID || *volumeUUID == *here->volumeUUID;
        if (here->inode == inode && sameVolume) return Resolution{path, false};
    }
    if (!volumeUUID) return std::nullopt;
    for (const BookmarkEnvironment::Mount& mount : environment.mounts()) {
        // The path inside starts at the top of the file system, so a mount showing only a part of
        // it, such as root /sub, would put it in the wrong place. A mount without a UUID never
        // equals the recorded one, which is set here.
        if (!mount.root.isRoot() || mount.volumeUUID != volumeUUID) continue;
        std::string_view inside = pathInVolume.bytes();
        while (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
        // "/a/b" on a mount at /media/x gives /media/x/a/b; a bare "/" is stripped to nothing and
        // gives the mount point itself.
        FilePath candidate = joined(mount.mountPoint, inside);
        auto there = environment.identify(candidate);
        if (there && there->inode == inode) return Resolution{candidate, true};
    }
    return std::nullopt;
}

std::string Bookmark::data() const {
    Json record = Json::object();
    record["version"] = kRecordVersion;
    record["path"] = base64Encoded(path.bytes());
    if (volumeUUID) record["volumeUUID"] = *volumeUUID;
    record["inode"] = inode;
    record["pathInVolume"] = base64Encoded(pathInVolume.bytes());
    // The replace handler keeps dump from throwing on bytes that are not UTF-8.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Bookmark> Bookmark::fromData(std::string_view data) {
    try {
        Json record = parseJson(data);
        if (!record.is_object()) return std::nullopt;
        auto path = base64Decoded(json::requireString(record, "path"));
        auto inside = base64Decoded(json::requireString(record, "pathInVolume"));
        // An empty path inside is accepted, since joined() reads it as the mount point; an empty
        // recorded path is not.
        if (!path || !inside || path->empty()) return std::nullopt;
        Bookmark bookmark;
        bookmark.path = FilePath(std::move(*path));
        bookmark.pathInVolume = FilePath(std::move(*inside));
        bookmark.volumeUUID = json::optionalString(record, "volumeUUID");
        bookmark.inode = json::asUInt64(json::require(record, "inode"));
        return bookmark;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kel
