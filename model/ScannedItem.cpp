/*
 * Reaches a listed item through the folder its list scanned and compares its status now with the
 * recorded one. `check` drives the others: `open` gets the holding folder, the status is read
 * through it, and `differenceFrom` judges that status. The first obstacle ends the check as a
 * sentence for the user, with no folder left in `place`.
 */
#include "model/ScannedItem.h"

#include <cerrno>
#include <system_error>

namespace kel {

bool ScannedItem::liesInScanRoot() const {
    return scanRoot.empty() || path.standardized().isWithin(scanRoot.standardized());
}

ItemBeneath ScannedItem::open() const {
    const FilePath item = path.standardized();
    if (!scanRoot.empty()) {
        const FilePath root = scanRoot.standardized();
        if (!item.isWithin(root)) throw std::system_error(EXDEV, std::generic_category());
        // Only an item strictly below the root is opened beneath it; the root itself falls through
        // to its parent.
        if (!(item == root)) return ItemBeneath::open(root, item);
    }
    return ItemBeneath::open(item.parent(), item);
}

std::optional<std::string> ScannedItem::differenceFrom(const struct stat& now) const {
    const bool folderNow = S_ISDIR(now.st_mode);
    // Kind is tested before the inode, so a folder replaced by a file is reported as a change of
    // kind.
    if (folderNow != isFolder)
        return std::string(isFolder ? "it is no longer a folder" : "it is a folder now");
    if (fileID && uint64_t(now.st_ino) != *fileID) return std::string("it is another file now");
    if (size && S_ISREG(now.st_mode) && int64_t(now.st_size) != *size)
        return std::string("its size changed");
    return std::nullopt;
}

std::optional<std::string> ScannedItem::check(std::optional<ItemBeneath>& place,
                                              struct stat& status) const {
    place.reset();
    try {
        place.emplace(open());
    } catch (const std::system_error& e) {
        switch (e.code().value()) {
            case ENOENT:
                return std::string(kScannedItemGone);
            case EXDEV:
                return std::string(kScannedItemOutside);
            case ELOOP:
            case ENOTDIR:
                return changedSinceScanText(kFolderOnPathChanged);
            default:
                return e.code().message() + ".";
        }
    }
    if (!place->status(status)) {
        // Kept before the reset, since releasing the folder may overwrite errno.
        const int error = errno;
        place.reset();
        if (error == ENOENT) return std::string(kScannedItemGone);
        return std::system_error(error, std::generic_category()).code().message() + ".";
    }
    if (std::optional<std::string> difference = differenceFrom(status)) {
        place.reset();
        return changedSinceScanText(*difference);
    }
    return std::nullopt;
}

std::string changedSinceScanText(const std::string& clause) {
    return "Changed since the scan: " + clause + ".";
}

}  // namespace kel
