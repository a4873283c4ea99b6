/*
 * Drops each target that lies below a selected folder. The folder paths go into a hash set first,
 * and each target's ancestors are then looked up in it, so the work for a target grows with the
 * depth of its path and not with the number of folders.
 */
#include "usecases/BinCandidates.h"

namespace kel {

std::string normalisedBinPath(const FilePath& path) {
    std::string text = path.bytes();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isBelowBinFolder(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    // The byte after the prefix must be a slash, so "/ab/c" doesn't count as below "/a".
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

BinFolders binFoldersOf(const RowTargets& targets) {
    BinFolders folders;
    for (const RowTarget& target : targets)
        if (target.isFolder) folders.insert(normalisedBinPath(target.url));
    return folders;
}

RowTargets binCandidates(const RowTargets& targets) {
    return binCandidates(targets, binFoldersOf(targets));
}

RowTargets binCandidates(const RowTargets& targets, const BinFolders& folders) {
    if (folders.empty()) return targets;
    RowTargets kept;
    for (const RowTarget& target : targets) {
        std::string ancestor = normalisedBinPath(target.url);
        bool inside = false;
        while (ancestor.size() > 1 && !inside) {
            const size_t slash = ancestor.rfind('/');
            if (slash == std::string::npos) break;
            // For "/a/b/c" the lookups are "/a/b", "/a" and "/". A slash at index 0 is kept so
            // that a selected root can match, and the length of 1 then ends the loop. The target's
            // own path isn't looked up, so a selected folder doesn't drop itself.
            ancestor.resize(slash == 0 ? 1 : slash);
            inside = folders.count(ancestor) > 0;
        }
        if (!inside) kept.push_back(target);
    }
    return kept;
}

}  // namespace kel
