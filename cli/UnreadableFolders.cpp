/*
 * Asks the store's history once for a list's unreadable folders and uses that one result for the
 * count in the sentence, the optional path lines and the return value, so the three agree. An
 * empty sentence means there is nothing to print.
 */
#include "cli/UnreadableFolders.h"

#include "cli/CommandLine.h"
#include "cli/NumberText.h"
#include "model/PathBound.h"

namespace kel::cli {

std::string unreadableFoldersSentence(int64_t count) {
    // A negative count is treated like zero.
    if (count <= 0) return {};
    if (count == 1) return "1 folder couldn't be read.";
    return groupedDigits(count) + " folders couldn't be read.";
}

// The caller gets the paths even when they are not printed.
std::vector<std::string> reportUnreadableFolders(FileStore& store, ListID list, bool listPaths,
                                                 std::FILE* out) {
    std::vector<std::string> paths = store.history().unreadableFolders(list);
    const std::string sentence = unreadableFoldersSentence(int64_t(paths.size()));
    if (sentence.empty()) return paths;
    std::fprintf(out, "%s\n", sentence.c_str());
    if (!listPaths) return paths;
    for (const std::string& path : paths) {
        // A folder at the path bound was not entered on purpose; say so.
        if (isFolderAtPathBound(path))
            std::fprintf(out, "  %s\t%s\n", shownText(path).c_str(), kTooDeeplyNested);
        else
            std::fprintf(out, "  %s\n", shownText(path).c_str());
    }
    return paths;
}

}  // namespace kel::cli
