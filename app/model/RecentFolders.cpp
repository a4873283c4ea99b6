/*
 * Builds one candidate sequence from list roots and bookmarks, then filters it in order until the
 * limit is reached. Bookmarks serve twice: as the condition every candidate must meet and as the
 * last candidates themselves.
 */
#include "app/model/RecentFolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace kel {

std::vector<FilePath> recentFolders(const RecentFolderSources& sources, size_t limit,
                                    const PathNormalizer& normalize, const PathExists& exists) {
    std::vector<FilePath> result;
    if (limit == 0) return result;
    std::set<FilePath> bookmarked;
    // Normalised like the candidates below, so a root and a bookmark that spell one folder
    // differently still match.
    for (const FilePath& path : sources.bookmarkedPaths) bookmarked.insert(normalize(path));

    std::vector<const KelvaneInfo*> lists;
    for (const KelvaneInfo& info : sources.lists) lists.push_back(&info);
    std::stable_sort(lists.begin(), lists.end(), [](const KelvaneInfo* a, const KelvaneInfo* b) {
        return a->created > b->created;
    });
    std::vector<const FilePath*> candidates;
    for (const KelvaneInfo* info : lists)
        for (const FilePath& root : info->roots) candidates.push_back(&root);
    for (const FilePath& path : sources.bookmarkedPaths) candidates.push_back(&path);

    std::set<FilePath> taken;
    for (const FilePath* candidate : candidates) {
        FilePath path = normalize(*candidate);
        // The set lookups come before the disk is asked. A path enters `taken` even if it turns
        // out not to exist, so a repeat isn't tested again.
        if (!bookmarked.count(path) || !taken.insert(path).second) continue;
        if (!exists(path)) continue;
        result.push_back(std::move(path));
        if (result.size() == limit) break;
    }
    return result;
}

bool itemExists(const FilePath& path) {
    struct stat info;
    // lstat doesn't follow a final link, so a dangling link counts as existing; any failure of the
    // call counts as absent.
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace kel
