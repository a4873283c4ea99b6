// kelprobe walk: walks roots as a scan does and prints the items in path
// order, the examined count and the unreadable folders as JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandRegistry.h"
#include "model/Json.h"
#include "scanner/DirectoryWalk.h"
#include "scanner/PathOrder.h"
#include "scanner/ScanRoot.h"
#include "scanner/WalkClassifiers.h"

namespace kel::cli {
namespace {

int probeWalk(const Arguments& args) {
    ScanProfile profile;
    bool countOnly = false;
    std::vector<FilePath> chosen;
    // Options and roots may be mixed in any order, because the walks start after the last argument
    // is read; an option placed behind a root still applies to it.
    for (const std::string& arg : args) {
        if (arg == "--hidden") {
            profile.includeHidden = true;
        } else if (arg == "--no-subfolders") {
            profile.includeSubfolders = false;
        } else if (arg == "--folders") {
            profile.includeFolders = true;
        } else if (arg == "--packages") {
            profile.scanPackages = true;
        } else if (arg == "--count") {
            countOnly = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" and an empty string do not get here and count as roots. A root whose name
            // starts with a dash can be given as ./-name.
            std::fprintf(stderr, "kelprobe walk: unknown option '%s'\n", arg.c_str());
            return 2;
        } else {
            chosen.emplace_back(arg);
        }
    }
    if (chosen.empty()) {
        std::fprintf(stderr,
                     "usage: kelprobe walk ROOT... [--hidden] [--no-subfolders] [--folders] "
                     "[--packages] [--count]\n");
        return 2;
    }

    Json roots = Json::array();
    std::vector<CollectedItem> items;
    std::vector<FilePath> unreadable;
    // One vector shared by the walks: each request points to it, so the folder count covers all
    // roots. Items and unreadable folders come back in each result instead and are appended below.
    std::vector<ScannedFolder> folders;
    int64_t examined = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        WalkRequest request;
        request.root = resolveScanRoot(chosen[i]);
        // The position in the command line, which is also the position in the printed "roots"
        // array; an item's rootIndex can be looked up there.
        request.rootIndex = static_cast<int64_t>(i);
        request.profile = profile;
        request.classifier = fileClassifierForWalk();
        request.folders = &folders;
        WalkResult result = walkFolders(request);
        examined += result.examined;
        roots.push_back(
            Json{{"path", request.root.path.text()}, {"isDirectory", request.root.isDirectory}});
        std::move(result.items.begin(), result.items.end(), std::back_inserter(items));
        std::move(result.unreadableFolders.begin(), result.unreadableFolders.end(),
                  std::back_inserter(unreadable));
    }
    // Sorted once after all roots are joined, so the items form a single path order and are not
    // grouped by root. With --count the order is not printed, but the walks and the counts are the
    // same.
    items = sortCollectedItems(std::move(items));

    Json out = Json::object();
    out["roots"] = std::move(roots);
    out["examined"] = examined;
    out["itemCount"] = items.size();
    out["folderCount"] = folders.size();
    Json unreadableList = Json::array();
    for (const FilePath& p : unreadable) unreadableList.push_back(p.text());
    out["unreadableFolders"] = std::move(unreadableList);
    if (!countOnly) {
        Json list = Json::array();
        for (const CollectedItem& item : items) {
            Json row = Json::object();
            row["path"] = item.path.text();
            row["kind"] = rawValue(item.kind);
            // The two flags are written when true; a missing key means false, which keeps the rows
            // of plain files short.
            if (item.isDirectory) row["isDirectory"] = true;
            if (item.isPackage) row["isPackage"] = true;
            row["rootIndex"] = item.rootIndex;
            list.push_back(std::move(row));
        }
        out["items"] = std::move(list);
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration(
    {"walk", "ROOT... [--hidden] [--no-subfolders] [--folders] [--packages] [--count]",
     "Walks roots as a scan does: items in path order, examined count, unreadable folders.",
     probeWalk});

}  // namespace
}  // namespace kel::cli
