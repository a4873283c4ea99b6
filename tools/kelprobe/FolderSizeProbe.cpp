// kelprobe foldersize: the total bytes and file count below folders, as the
// scanner measures them.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "metadata/FolderSizer.h"
#include "model/Json.h"

namespace kel::cli {
namespace {

// Sorts the arguments into the --hidden switch and folder names, measures each folder with one
// shared sizer and prints a JSON array with a row per folder, in the order given. Since the sizer
// is made only after all arguments are read, --hidden may stand anywhere and holds for every
// folder, including those named before it.
int probeFolderSize(const Arguments& args) {
    bool includeHidden = false;
    std::vector<std::string> folders;
    for (const std::string& arg : args) {
        if (arg == "--hidden")
            includeHidden = true;
        else
            folders.push_back(arg);
    }
    if (folders.empty()) {
        std::fprintf(stderr, "usage: kelprobe foldersize [--hidden] FOLDER...\n");
        return 2;
    }
    FolderSizer sizer(includeHidden);
    Json out = Json::array();
    for (const std::string& folder : folders) {
        const FolderSizer::Result r = sizer.folderSize(FilePath(folder));
        Json row = Json::object();
        row["path"] = FilePath(folder).text();
        row["size"] = r.size;
        row["fileCount"] = r.fileCount;
        out.push_back(std::move(row));
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration(
    {"foldersize", "[--hidden] FOLDER...",
     "Total bytes and files below folders (links not followed, one device).", probeFolderSize});

}  // namespace
}  // namespace kel::cli
