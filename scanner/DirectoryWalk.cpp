#include "scanner/DirectoryWalk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include "model/PathBound.h"
#include "model/ReachablePath.h"
#include "scanner/DirectoryEnumerator.h"

namespace kel {

namespace {

constexpr int kMaxAttempt = 3;               // first listing plus three more
constexpr int64_t kCancellationStride = 64;  // entries between cancellation checks
constexpr auto kRetryStep = std::chrono::milliseconds(20);

std::string_view extensionOf(const FilePath& path) {
    return path.extension();
}

bool isExistingFolder(const FilePath& path) {
    struct stat st;
    return statPath(path, st, true) == 0 && S_ISDIR(st.st_mode);
}

class Walk {
  public:
    explicit Walk(const WalkRequest& r) : r_(r) {}

    WalkResult run() {
        if (!r_.root.isDirectory) return walkSingleEntry();
        walkFolder();
        return std::move(result_);
    }

  private:
    void report(const FilePath& current) {
        if (!r_.progress || !r_.throttle || !r_.throttle->tick()) return;
        ScanProgress p;
        p.phase = ScanProgress::Phase::searching;
        p.examined = r_.before.examined + result_.examined;
        p.matched = r_.before.items + static_cast<int64_t>(result_.items.size());
        p.currentPath = current.text();
        p.unreadableFolders =
            r_.before.unreadableFolders + static_cast<int64_t>(result_.unreadableFolders.size());
        r_.progress(p);
    }

    bool matches(std::string_view extension, bool isDirectory) const {
        return r_.classifier.matchesKindFilter(extension, isDirectory, r_.profile.includeFolders,
                                               r_.profile.kindFilter);
    }

    bool isPackage(std::string_view extension) const {
        return r_.classifier.isPackage && r_.classifier.isPackage(extension);
    }

    // A root that is not a folder is listed as one entry. A root that does
    // not exist lists nothing (an inventory must not claim a missing file)
    // and is reported among the unreadable paths instead.
    WalkResult walkSingleEntry() {
        const FilePath& path = r_.root.path;
        result_.examined = 1;
        struct stat st;
        if (statPath(path, st, false) != 0) {
            result_.unreadableFolders.push_back(path);
            report(path);
            return std::move(result_);
        }
        bool isDirectory = S_ISDIR(st.st_mode);
        report(path);
        std::string_view extension = extensionOf(path);
        if (!matches(extension, isDirectory)) return std::move(result_);
        result_.items.push_back(
            CollectedItem{path, isDirectory, isDirectory && isPackage(extension),
                          r_.classifier.kind(extension, isDirectory), r_.rootIndex});
        return std::move(result_);
    }

    void walkFolder() {
        const ScanProfile& profile = r_.profile;
        DirectoryEnumerator::Options options;
        options.skipSubdirectoryDescendants = !profile.includeSubfolders;
        options.skipPackageDescendants = !profile.scanPackages || !profile.includeSubfolders;
        options.skipHidden = !profile.includeHidden;
        options.identifyFolders = profile.includeSubfolders;
        options.isPackage = r_.classifier.isPackage;
        options.openFault = r_.listingFault;

        if (isFolderAtPathBound(r_.root.path.bytes())) {
            // Nothing inside it can be listed within the path bound.
            result_.unreadableFolders.push_back(r_.root.path);
            return;
        }
        struct stat st;
        if (statPath(r_.root.path, st, true) == 0)
            visited_.insert(DirectoryIdentity{static_cast<int64_t>(st.st_dev),
                                              static_cast<uint64_t>(st.st_ino)});

        std::vector<std::pair<FilePath, int>> queue{{r_.root.path, 0}};
        std::optional<std::unordered_set<std::string>> seen;
        DirectoryEnumerator::Entry entry;

        while (!queue.empty()) {
            auto [folder, attempt] = std::move(queue.back());
            queue.pop_back();
            if (attempt > 0) {
                std::this_thread::sleep_for(kRetryStep * attempt);
                if (!seen) seen = seenPaths();
            }

            DirectoryEnumerator enumerator(folder, options);
            while (enumerator.next(entry)) {
                if (seen && !seen->empty() && seen->count(entry.path.bytes())) continue;
                result_.examined += 1;
                if (result_.examined % kCancellationStride == 0) r_.cancellation.throwIfCancelled();
                visit(entry, enumerator);
                if (seen) seen->insert(entry.path.bytes());
                report(entry.path);
            }

            for (DirectoryEnumerator::Failure& failure : enumerator.takeFailures()) {
                bool retry = false;
                if (isExistingFolder(failure.path) && attempt < kMaxAttempt &&
                    isRetryableError(failure.error)) {
                    // Without subfolders only the root itself is listed, so
                    // only its own failure can be retried.
                    retry = profile.includeSubfolders || failure.path == r_.root.path;
                }
                if (retry) {
                    queue.emplace_back(std::move(failure.path), attempt + 1);
                } else if (reported_.insert(failure.path.bytes()).second) {
                    // (A retry lists a failed folder's subfolders again.)
                    result_.unreadableFolders.push_back(std::move(failure.path));
                }
            }
        }
    }

    void visit(const DirectoryEnumerator::Entry& entry, DirectoryEnumerator& enumerator) {
        const ScanProfile& profile = r_.profile;
        if (entry.isDirectory) {
            if (profile.includeSubfolders && entry.identity &&
                !visited_.insert(*entry.identity).second) {
                enumerator.skipDescendants();  // reached before: a cycle or a second path to it
            } else if (profile.includeSubfolders && isFolderAtPathBound(entry.path.bytes())) {
                // Its entries would lie beyond the path bound: the folder is
                // listed, its contents are not, and it counts as unreadable.
                enumerator.skipDescendants();
                if (reported_.insert(entry.path.bytes()).second)
                    result_.unreadableFolders.push_back(entry.path);
            }
            if (r_.folders && !(entry.isPackage && !profile.scanPackages)) {
                r_.folders->push_back(ScannedFolder{entry.path, r_.rootIndex, entry.isPackage});
                if (r_.folderFound) r_.folderFound(r_.folders->back());
            }
        }
        std::string_view extension = extensionOf(entry.path);
        if (matches(extension, entry.isDirectory)) {
            result_.items.push_back(CollectedItem{entry.path, entry.isDirectory, entry.isPackage,
                                                  r_.classifier.kind(extension, entry.isDirectory),
                                                  r_.rootIndex});
        }
    }

    std::unordered_set<std::string> seenPaths() const {
        std::unordered_set<std::string> paths;
        for (const CollectedItem& item : result_.items) paths.insert(item.path.bytes());
        if (r_.folders)
            for (const ScannedFolder& folder : *r_.folders) paths.insert(folder.path.bytes());
        return paths;
    }

    const WalkRequest& r_;
    WalkResult result_;
    std::unordered_set<DirectoryIdentity, DirectoryIdentityHash> visited_;
    std::unordered_set<std::string> reported_;  // the unreadable folders' paths
};

}  // namespace

WalkResult walkFolders(const WalkRequest& request) {
    return Walk(request).run();
}

bool isRetryableError(int error) {
    switch (error) {
        case EPERM:
        case ENOENT:
        case EACCES:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return false;
        default:
            return true;
    }
}

}  // namespace kel
