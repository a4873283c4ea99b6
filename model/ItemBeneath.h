// An item named by a path inside a root folder and reached from that root
// without following any symbolic link on the way. Paths read from outside
// (stored lists, manifests) name items below a folder the user chose; a
// folder on the way that was replaced by a link since must not lead the
// caller out of that folder, whatever the path's text says.
//
// The root is opened as it is named (links in it followed: the user chose
// it); each folder below it is entered without following links, through
// openat2(RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS) where the kernel has it,
// else one component at a time with O_NOFOLLOW. The item's own last
// component is not resolved: callers act on (folder(), name()) with the
// *at() calls and their own no-follow flags.
//
// A value that owns its folder descriptor; one thread at a time.
#pragma once

#include <sys/stat.h>

#include <string>

#include "model/FilePath.h"

namespace kel {

class ItemBeneath {
  public:
    // The folder holding `path` opened beneath `root`. Throws
    // std::system_error: EXDEV when `path` does not lie below `root` (by its
    // text, after "." and ".." are resolved), ELOOP when a folder on the way
    // is a symbolic link, ENOTDIR when it is no folder, or the error of the
    // open (ENOENT, EACCES).
    static ItemBeneath open(const FilePath& root, const FilePath& path);

    ItemBeneath(ItemBeneath&& other) noexcept : fd_(other.fd_), name_(std::move(other.name_)) {
        other.fd_ = -1;
    }
    ItemBeneath& operator=(ItemBeneath&&) = delete;
    ItemBeneath(const ItemBeneath&) = delete;
    ItemBeneath& operator=(const ItemBeneath&) = delete;
    ~ItemBeneath();

    // The open folder that holds the item, and the item's name in it.
    int folder() const { return fd_; }
    const std::string& name() const { return name_; }
    // The item's own status (a link is not followed); false when it is gone.
    bool status(struct stat& st) const;

  private:
    ItemBeneath(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    int fd_;
    std::string name_;
};

}  // namespace kel
