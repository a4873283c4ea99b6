// One item of a stored list as its scan recorded it, and the look taken
// right before anything moves or copies it. Paths in a list were read from
// the disk some time ago, and the disk may have changed since, by accident
// or on purpose: a folder on the way replaced by a symbolic link to
// somewhere else, a file replaced by another of the same name. Whoever
// acts on a listed item reaches it from the folder its list scanned
// without following a link on the way (ItemBeneath), and acts only when
// what is there now is still what the list shows: a folder or not, the
// same file (inode) when the scan recorded one, a regular file of the
// recorded size when one is given.
//
// The reasons are whole sentences shown to the user next to the item's
// name ("Changed since the scan: it is a folder now.").
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "model/FilePath.h"
#include "model/ItemBeneath.h"

namespace kel {

struct ScannedItem {
    FilePath path;
    // The folder the list scanned; the item is reached from it. Empty: the
    // item is reached by its path as named.
    FilePath scanRoot;
    // A folder on disk (a package counts as one).
    bool isFolder = false;
    // The inode the scan recorded; nothing: not compared.
    std::optional<uint64_t> fileID;
    // A regular file's size the scan recorded; nothing: not compared.
    std::optional<int64_t> size;

    // Whether the path lies in its scan root (the root itself included);
    // true when there is no root.
    bool liesInScanRoot() const;

    // The folder holding the item, opened beneath the scan root without
    // following links; the root itself (or any item without a root) by its
    // parent as named, since the user chose that path. Throws
    // std::system_error as ItemBeneath::open does (EXDEV outside the root,
    // ELOOP or ENOTDIR when a folder on the way is a link or no folder).
    ItemBeneath open() const;

    // How the item's status now (a link not followed) differs from what
    // the scan recorded, as a clause ("it is a folder now"), or nothing.
    std::optional<std::string> differenceFrom(const struct stat& now) const;

    // Why the item can't be acted on, or nothing when `open` and the
    // comparison find it as recorded: the reason is one of the sentences
    // below or the system's own error text. On success `status` holds the
    // item's status and `place` its folder.
    std::optional<std::string> check(std::optional<ItemBeneath>& place, struct stat& status) const;
};

// "Changed since the scan: " + clause + "."
std::string changedSinceScanText(const std::string& clause);

// The clause when a folder on the item's path is a link or no folder now.
inline constexpr const char* kFolderOnPathChanged =
    "a folder on its path is a symbolic link or no folder now";
// The item is missing.
inline constexpr const char* kScannedItemGone = "It is no longer there.";
// The path lies outside the folder its list scanned.
inline constexpr const char* kScannedItemOutside = "It lies outside the folder its list scanned.";

}  // namespace kel
