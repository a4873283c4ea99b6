#include "cli/LeftOutItems.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "cli/NumberText.h"
#include "metadata/FileClassifier.h"
#include "store/FileStore.h"

namespace kel::cli {
namespace {

// Whether the entry `name` of the folder open as `dir` is a folder (a link
// to one is not: the scan doesn't follow links).
bool isFolder(DIR* dir, const dirent* entry) {
    if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
    struct stat st;
    return ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

}  // namespace

LeftOutItems leftOutItems(FileStore& store, const KelvaneInfo& list, const ScanProfile& profile,
                          const CancellationToken& cancel) {
    LeftOutItems left;
    if (profile.includeHidden && profile.scanPackages) return left;
    for (const FolderNode& folder : store.folders().allFolders(list.id)) {
        // The folder above the files of a plain list was not listed whole,
        // and what a package holds was not listed at all.
        if (folder.isDroppedFilesParent || (folder.isPackage && !profile.scanPackages)) continue;
        cancel.throwIfCancelled();
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.path.c_str()), ::closedir);
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (name.starts_with('.')) {
                left.hidden += !profile.includeHidden;
                continue;
            }
            if (!profile.scanPackages &&
                FileClassifier::traits(FilePath(std::string(name)).extension()).isPackage &&
                isFolder(dir.get(), entry))
                ++left.packages;
        }
    }
    return left;
}

std::string leftOutSentence(const LeftOutItems& items) {
    std::string hidden, packages;
    if (items.hidden > 0)
        hidden = countText(items.hidden, "hidden item", "hidden items") + " (--hidden includes " +
                 (items.hidden == 1 ? "it)" : "them)");
    if (items.packages > 0)
        packages = "what " + groupedDigits(items.packages) +
                   (items.packages == 1 ? " bundle folder holds" : " bundle folders hold") +
                   " (a scan preset that looks inside bundle folders includes it)";
    if (hidden.empty() && packages.empty()) return {};
    return "Left out " + hidden + (hidden.empty() || packages.empty() ? "" : " and ") + packages +
           ".";
}

}  // namespace kel::cli
