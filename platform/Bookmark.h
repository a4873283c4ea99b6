// A bookmark recognises a chosen folder or file again later, even when its
// volume is mounted somewhere else: it records the path's bytes, the UUID of
// its file system (absent when there is none), its inode and its path inside
// that file system (relative to the mount point, with the mount's root
// prepended). There is no sandbox on Linux: a bookmark grants nothing, it
// only finds the item.
//
// The record is a small JSON object in UTF-8 bytes; paths inside it are
// base64, so names that are not UTF-8 survive.
//
// Resolving: the recorded path when it still holds the same inode (and the
// same file-system UUID when both are known), not stale; else the mount
// point plus the path inside, on each mount of the whole file system with
// that UUID in mount-table order, when it holds the same inode: stale; else
// nothing.
//
// The mount table and the identity of paths come in through
// BookmarkEnvironment, so tests use fakes. Plain values; the system
// environment is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilePath.h"

namespace kel {

class BookmarkEnvironment {
  public:
    struct Identity {
        uint64_t inode = 0;
        std::optional<std::string> volumeUUID;
        FilePath pathInVolume;  // mount root + path below the mount point
    };
    struct Mount {
        FilePath mountPoint;
        FilePath root;  // "/" when the whole file system is mounted
        std::optional<std::string> volumeUUID;
    };

    virtual ~BookmarkEnvironment() = default;
    // The item at `path`, links followed; nothing when it can't be examined.
    virtual std::optional<Identity> identify(const FilePath& path) const = 0;
    // The mounts, in mount-table order.
    virtual std::vector<Mount> mounts() const = 0;

    // The running system: stat(2) and /proc/self/mountinfo.
    static const BookmarkEnvironment& system();
};

struct Bookmark {
    FilePath path;
    std::optional<std::string> volumeUUID;
    uint64_t inode = 0;
    FilePath pathInVolume;

    struct Resolution {
        FilePath path;
        bool isStale = false;
        bool operator==(const Resolution&) const = default;
    };

    // Nothing when the item can't be examined (gone, unreadable parent).
    static std::optional<Bookmark> make(
        const FilePath& path,
        const BookmarkEnvironment& environment = BookmarkEnvironment::system());
    std::optional<Resolution> resolve(
        const BookmarkEnvironment& environment = BookmarkEnvironment::system()) const;

    // The record's bytes, and back; nothing for bytes that are no record.
    std::string data() const;
    static std::optional<Bookmark> fromData(std::string_view data);

    bool operator==(const Bookmark&) const = default;
};

}  // namespace kel
