/*
 * Decides whether a tracked folder is at its stored path, at another path or gone. locate() tries
 * the stored path, then the folder's own volume at another mount point, then the bookmark, and
 * stops at the first that settles it. pathOnVolume() serves the second attempt: it cuts the old
 * mount point off the stored path and puts the rest below the current one. isSameFolder() judges
 * what the bookmark finds. No result is kept between calls, so each answer reflects the mounts of
 * that moment.
 */
#include "app/model/DriveLocation.h"

#include "app/model/FolderAccess.h"
#include "store/history/FolderIdentity.h"

namespace kel {
namespace {

// Starting at or past the end gives "", which the callers take as the volume's root. For example,
// mnt, Disk, a, b joined from 2 gives "a/b", without a leading slash, ready to append to a mount
// point.
std::string joined(const std::vector<std::string_view>& pieces, size_t from) {
    std::string out;
    for (size_t i = from; i < pieces.size(); ++i) {
        if (!out.empty()) out += '/';
        out += pieces[i];
    }
    return out;
}

}  // namespace

std::string describe(const DriveLocation& location) {
    switch (location.kind) {
        case DriveLocation::Kind::here:
            return "here";
        case DriveLocation::Kind::missing:
            return "missing";
        case DriveLocation::Kind::moved:
            return "moved " + location.path.bytes();
    }
    return "";
}

bool DriveLocator::isExternal(const TrackedFolder& folder) {
    return isOnRemovableVolumePath(folder.path);
}

std::vector<std::string> DriveLocator::pathsInsideVolume(const FilePath& stored) {
    std::vector<std::string_view> pieces;
    // Dropping the root and empty components makes pieces[0] the first name below "/", which the
    // layout tests below count on.
    for (std::string_view p : stored.components())
        if (!p.empty() && p != "/") pieces.push_back(p);
    std::vector<std::string> rests;
    if (pieces.size() >= 2 && pieces[0] == "run" && pieces[1] == "media") {
        // /run/media/USER/LABEL/Photos has five pieces and leaves "Photos". With exactly four the
        // folder is the volume's root and the rest is ""; with fewer there is no volume label, so
        // nothing is offered.
        if (pieces.size() >= 4) rests.push_back(joined(pieces, 4));
    } else if (!pieces.empty() && pieces[0] == "media") {
        // udisks mounts at /media/USER/LABEL; older systems at /media/LABEL.
        if (pieces.size() >= 3) rests.push_back(joined(pieces, 3));
        // The same path can be read both ways: /media/A/B/C leaves "C" if A is a user folder, and
        // "B/C" if A is the label. /media/A alone has only this second reading, with an empty
        // rest.
        if (pieces.size() >= 2) rests.push_back(joined(pieces, 2));
    } else if (!pieces.empty() && (pieces[0] == "mnt" || pieces[0] == "Volumes")) {
        if (pieces.size() >= 2) rests.push_back(joined(pieces, 2));
    }
    return rests;
}

std::optional<FilePath> DriveLocator::pathOnVolume(const TrackedFolder& folder,
                                                   const std::string& volumeUUID) const {
    const std::vector<std::string> rests = pathsInsideVolume(folder.path);
    if (rests.empty()) return std::nullopt;
    const FilePath stored = FolderAccess::normalizedPath(folder.path);
    for (const BookmarkEnvironment::Mount& mount : environment_.mounts()) {
        // A mount that exposes only a subdirectory of its file system is passed over, because the
        // rest of the path counts from the volume's root and would lead to the wrong place there.
        if (mount.root != FilePath("/") || mount.volumeUUID != volumeUUID) continue;
        const FilePath base = FolderAccess::normalizedPath(mount.mountPoint);
        for (size_t i = 0; i < rests.size(); ++i) {
            const FilePath candidate = rests[i].empty() ? base : base.appending(rests[i]);
            // Under /media/ the form with the user folder goes first; the
            // one without is tried when that candidate isn't there (a path
            // that holds another inode than the folder's isn't the folder).
            if (i + 1 < rests.size()) {
                const auto there = environment_.identify(candidate);
                if (!there || (folder.rootFileID && there->inode != *folder.rootFileID)) continue;
            }
            // The last reading is returned without a look at the disk, so the caller must check
            // that it exists, as locate() does. A candidate equal to the stored path is no move:
            // the break leaves this mount and the search goes on with the next one.
            if (candidate != stored) return candidate;
            break;
        }
    }
    return std::nullopt;
}

bool DriveLocator::isSameFolder(const FilePath& path, bool compareFileNumbers,
                                const TrackedFolder& folder) const {
    const auto identity = environment_.identify(path);
    if (!identity) return false;
    // Volumes differ only when both UUIDs are known; an unknown one on either side doesn't rule
    // the path out.
    if (folder.volumeUUID && identity->volumeUUID && folder.volumeUUID != identity->volumeUUID)
        return false;
    // Without a recorded inode there is nothing to compare, and the checks above decide alone.
    return !compareFileNumbers || !folder.rootFileID || identity->inode == *folder.rootFileID;
}

DriveLocation DriveLocator::locate(const TrackedFolder& folder) const {
    // 1. The stored path.
    if (const auto identity = environment_.identify(folder.path)) {
        // A known folder UUID never equals an unknown one, so a path whose volume can't be named
        // goes on to the inode test below. When the UUIDs match, the inode isn't compared.
        if (!folder.volumeUUID || identity->volumeUUID == folder.volumeUUID)
            return DriveLocation::here();
        if (!identity->volumeUUID) {
            // An unmounted drive can leave its mount point behind as an
            // empty folder on the system disk, whose UUID may be unknown:
            // only the folder's own inode makes it the folder.
            if (!folder.rootFileID || identity->inode == *folder.rootFileID)
                return DriveLocation::here();
        }
        // Another volume is mounted at that place: go on as if missing.
    }
    // 2. The folder's own volume, mounted elsewhere.
    if (folder.volumeUUID) {
        if (std::optional<FilePath> p = pathOnVolume(folder, *folder.volumeUUID)) {
            const auto identity = environment_.identify(*p);
            // An unknown UUID at the new place is tolerated here; the inode, if one is recorded,
            // still has to match. If the check fails, the bookmark gets its turn.
            const bool otherVolume =
                identity && identity->volumeUUID && identity->volumeUUID != folder.volumeUUID;
            if (identity && !otherVolume &&
                (!folder.rootFileID || identity->inode == *folder.rootFileID))
                return DriveLocation::moved(*p);
        }
    }
    // 3. The bookmark.
    if (folder.bookmark) {
        const std::string data(folder.bookmark->begin(), folder.bookmark->end());
        const std::optional<Bookmark> bookmark = Bookmark::fromData(data);
        const std::optional<Bookmark::Resolution> resolved =
            bookmark ? bookmark->resolve(environment_) : std::nullopt;
        if (!resolved) return DriveLocation::missing();
        const FilePath r = FolderAccess::normalizedPath(resolved->path);
        const FilePath s = FolderAccess::normalizedPath(folder.path);
        // The inode is demanded only when the bookmark leads away from the stored path. The volume
        // is checked in both cases: if another known volume now occupies the stored path, a
        // bookmark that resolves to it still ends as missing.
        if (!isSameFolder(r, r != s, folder)) return DriveLocation::missing();
        return r == s ? DriveLocation::here() : DriveLocation::moved(r);
    }
    return DriveLocation::missing();
}

}  // namespace kel
