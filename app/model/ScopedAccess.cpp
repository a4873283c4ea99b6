/*
 * Resolves each item of a batch to its bookmarked folder, starts access once per distinct folder
 * and records the folders that opened. The constructor does all the opening; stop(), also run by
 * the destructor, hands exactly the recorded folders to the stop hook.
 */
#include "app/model/ScopedAccess.h"

#include <unordered_map>
#include <unordered_set>

namespace kel {

ScopedAccess::ScopedAccess(const std::vector<FilePath>& urls,
                           const std::vector<std::optional<FilePath>>& roots,
                           FolderAccess& folderAccess, Hooks hooks)
    : hooks_(std::move(hooks)) {
    std::unordered_set<FilePath> seen;
    // Most items share a scan root: each root is resolved once (a lookup
    // reads the preference and resolves links).
    std::unordered_map<FilePath, std::optional<FilePath>> rootFolders;
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::optional<FilePath>& root = i < roots.size() ? roots[i] : std::nullopt;
        std::optional<FilePath> folder;
        if (root) {
            auto [known, fresh] = rootFolders.try_emplace(*root);
            // A root that resolved to nothing is cached too, so it isn't looked up again; its
            // items then try their own paths.
            if (fresh) known->second = folderAccess.resolvedURL(*root);
            folder = known->second;
        } else {
            folder = folderAccess.resolvedURL(urls[i]);
        }
        if (!folder && root) folder = folderAccess.resolvedURL(urls[i]);
        if (!folder) continue;
        if (!seen.insert(*folder).second) continue;
        const bool opened = hooks_.start ? hooks_.start(*folder) : true;
        if (opened) started_.push_back(*folder);
    }
}

ScopedAccess::~ScopedAccess() {
    stop();
}

void ScopedAccess::stop() {
    std::vector<FilePath> open;
    // Emptying started_ before the hooks run makes a second stop(), such as the destructor's, find
    // nothing to close.
    open.swap(started_);
    if (hooks_.stop)
        for (const FilePath& folder : open) hooks_.stop(folder);
}

}  // namespace kel
