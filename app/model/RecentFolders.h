// The folders the welcome screen offers for a new scan: the roots of the
// library's lists, newest list first (stable on equal dates, each list's
// roots in their order), then the bookmarked paths in the byte order of
// their keys. Each is normalised and taken once, and only when a bookmark
// was stored for it and something still exists there; at most `limit`.
//
// Normalising resolves links and testing existence asks the disk, either
// of which can block on a dead network mount, so this runs on a pool
// thread over copies (AppModel::recentFolders); the rule itself takes its
// disk access as functions so tests can script it.
//
// Threading: any thread; touches only its arguments.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "model/FilePath.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct RecentFolderSources {
    std::vector<KelvaneInfo> lists;
    // The paths of the "FolderBookmarks" keys, in the keys' byte order.
    std::vector<FilePath> bookmarkedPaths;
};

using PathNormalizer = std::function<FilePath(const FilePath&)>;
using PathExists = std::function<bool(const FilePath&)>;

std::vector<FilePath> recentFolders(const RecentFolderSources& sources, size_t limit,
                                    const PathNormalizer& normalize, const PathExists& exists);

// Whether anything (a link counts as itself) is at `path`'s exact bytes.
bool itemExists(const FilePath& path);

}  // namespace kel
