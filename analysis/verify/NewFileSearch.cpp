#include "analysis/verify/NewFileSearch.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "metadata/FileClassifier.h"
#include "scanner/DirectoryEnumerator.h"

namespace kel::Verifier {
namespace {

constexpr int64_t kItemsBetweenStopChecks = 512;

bool isPackageExtension(std::string_view extension) {
    return FileClassifier::traits(extension).isPackage;
}

// The real path of a folder (every link resolved), or nothing.
std::optional<std::string> realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::string withSlash(std::string path) {
    if (!path.ends_with('/')) path += '/';
    return path;
}

}  // namespace

SearchOutcome searchNewFiles(const SearchRequest& request) {
    SearchOutcome outcome;
    // The enumerator never follows a link, not even at the top, so a root
    // reached through a link is listed at its real path; found paths are
    // then made relative to the root's real path.
    std::vector<std::string> prefixes{request.rootPrefix};
    if (std::optional<std::string> real = realPath(request.rootPrefix)) {
        std::string prefix = withSlash(*real);
        if (prefix != request.rootPrefix) prefixes.push_back(prefix);
    }
    FilePath top = request.folder;
    struct stat st;
    if (::lstat(top.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (std::optional<std::string> real = realPath(top.bytes())) top = FilePath(*real);
    }

    DirectoryEnumerator::Options options;
    options.skipSubdirectoryDescendants = !request.subfolders;
    options.skipPackageDescendants = !request.packages;
    options.skipHidden = !request.hidden;
    options.isPackage = isPackageExtension;
    DirectoryEnumerator enumerator(top, options);

    DirectoryEnumerator::Entry entry;
    int64_t seen = 0;
    while (enumerator.next(entry)) {
        if (++seen % kItemsBetweenStopChecks == 0 && request.shouldContinue &&
            !request.shouldContinue()) {
            outcome.ranToEnd = false;
            return outcome;
        }
        if (entry.isDirectory) continue;
        if (entry.path.lastComponent() == ".DS_Store") continue;
        if (::lstat(entry.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::string& bytes = entry.path.bytes();
        for (const std::string& prefix : prefixes) {
            if (bytes.size() > prefix.size() && bytes.starts_with(prefix)) {
                outcome.files.push_back({bytes.substr(prefix.size()), int64_t(st.st_size)});
                break;
            }
        }
    }
    for (const DirectoryEnumerator::Failure& failure : enumerator.takeFailures())
        if (failure.path == top) outcome.ranToEnd = false;  // no listing could be made at all
    return outcome;
}

}  // namespace kel::Verifier
