/*
 * Picks the item a dropped-on card receives by examining the first path alone. Links are followed
 * there, so a link to a folder counts as a folder.
 */
#include "app/verify/CardDrop.h"

#include <sys/stat.h>

namespace kel {

std::optional<FilePath> cardDropChoice(const std::vector<FilePath>& paths, CardAccepts accepts) {
    if (paths.empty()) return std::nullopt;
    const FilePath& first = paths.front();
    struct stat st;
    const bool isFolder = ::stat(first.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!isFolder) {
        if (accepts == CardAccepts::file) return first;
        return std::nullopt;
    }
    if (accepts == CardAccepts::folder) return first;
    // Only the presence of the name matters, so unlike above no link is followed: a bagit.txt that
    // is a link counts even when its target is gone.
    struct stat bag;
    if (::lstat(first.appending("bagit.txt").c_str(), &bag) == 0) return first;
    return std::nullopt;
}

}  // namespace kel
