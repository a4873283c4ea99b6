#include "cli/LeftOutItems.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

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

// What one folder's names leave out. A name's extension is looked up only
// for a folder, the one kind of entry that can be a package.
LeftOutItems leftOutOfFolder(const std::string& path, const ScanProfile& profile) {
    LeftOutItems left;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return left;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.starts_with('.')) {
            left.hidden += !profile.includeHidden;
            continue;
        }
        if (!profile.scanPackages && isFolder(dir.get(), entry) &&
            FileClassifier::traits(FilePath(std::string(name)).extension()).isPackage)
            ++left.packages;
    }
    return left;
}

// Folders listed at most by this many threads at once: listing is mostly
// the kernel's work, which spreads over cores as the scan's own walk does.
constexpr size_t kLeftOutThreads = 8;

}  // namespace

LeftOutItems leftOutItems(FileStore& store, const KelvaneInfo& list, const ScanProfile& profile,
                          const CancellationToken& cancel) {
    LeftOutItems left;
    if (profile.includeHidden && profile.scanPackages) return left;
    std::vector<std::string> paths;
    for (Folders::FolderPlace& folder : store.folders().folderPlaces(list.id)) {
        // The folder above the files of a plain list was not listed whole,
        // and what a package holds was not listed at all.
        if (folder.isDroppedFilesParent || (folder.isPackage && !profile.scanPackages)) continue;
        paths.push_back(std::move(folder.path));
    }
    // The counts are sums, so the folders may be read in any order.
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false};
    std::atomic<int64_t> hidden{0}, packages{0};
    auto readFolders = [&] {
        LeftOutItems mine;
        for (size_t i = next++; i < paths.size(); i = next++) {
            if (cancel.isCancelled()) {
                cancelled = true;
                break;
            }
            const LeftOutItems one = leftOutOfFolder(paths[i], profile);
            mine.hidden += one.hidden;
            mine.packages += one.packages;
        }
        hidden += mine.hidden;
        packages += mine.packages;
    };
    const size_t threads =
        std::min({kLeftOutThreads, size_t(std::max(1u, std::thread::hardware_concurrency())),
                  paths.size() / 64 + 1});
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(readFolders);
    readFolders();
    for (std::thread& t : helpers) t.join();
    if (cancelled) cancel.throwIfCancelled();
    left.hidden = hidden;
    left.packages = packages;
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
