// kelvane lists: the lists stored in the library, newest first, one line
// each, or as JSON for scripts.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "cli/CommandRegistry.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "cli/StoreJson.h"
#include "cli/UnreadableFolders.h"
#include "model/Json.h"
#include "store/FileStore.h"
#include "usecases/FolderDisplayName.h"

namespace kel::cli {
namespace {

constexpr const char* kUsage = "usage: kelvane lists [--library FILE] [--json]\n";

// A tracked folder's scan named after its folder goes by the folder's name
// as the sidebar shows it, told apart from the folder's namesakes ("tree
// (Full audit)"); any other list by its own name.
std::string shownListName(const KelvaneInfo& info,
                          const std::vector<TrackedFolderSummary>& folders) {
    if (info.trackedFolderID)
        for (const TrackedFolderSummary& s : folders)
            if (s.id() == *info.trackedFolderID && s.folder.name == info.name)
                return folderDisplayName(s.folder, folders);
    return info.name;
}

int runLists(const Arguments& args) {
    std::optional<std::string> libraryOption;
    bool json = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--library" && i + 1 < args.size()) {
            libraryOption = args[++i];
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    const FilePath library = libraryPath(libraryOption);
    std::vector<KelvaneInfo> lists;
    std::vector<int64_t> unreadable;  // folders that couldn't be read, per list
    std::vector<std::string> names;   // as the window's sidebar names them, per list
    try {
        CommonOptions common;
        common.library = libraryOption;
        // A library that does not exist yet holds no lists; it is not created here.
        if (std::shared_ptr<FileStore> store = openLibraryToRead(common, false)) {
            lists = store->lists().all();
            const std::vector<TrackedFolderSummary> folders =
                store->history().trackedFolderSummaries();
            for (const KelvaneInfo& info : lists) {
                unreadable.push_back(int64_t(store->history().unreadableFolders(info.id).size()));
                names.push_back(shownListName(info, folders));
            }
        }
    } catch (const CommandError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (!e.detail.empty()) std::fprintf(stderr, "%s\n", e.detail.c_str());
        return e.exitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane lists: can't read the library %s: %s\n",
                     library.text().c_str(), e.what());
        return 1;
    }
    if (json) {
        Json all = Json::array();
        for (size_t i = 0; i < lists.size(); ++i) {
            Json entry = listSummaryJson(lists[i], unreadable[i]);
            all.push_back(std::move(entry));
        }
        std::printf("%s\n", all.dump(2).c_str());
        return 0;
    }
    if (lists.empty()) {
        std::fprintf(stderr, "No lists in %s.\n", library.text().c_str());
        return 0;
    }
    std::printf("%6s  %-9s  %11s  %10s  %-*s  %s\n", "ID", "State", "Items", "Size",
                kShownTimeWidth, "Created", "Name");
    for (size_t i = 0; i < lists.size(); ++i) {
        const KelvaneInfo& info = lists[i];
        std::string state(rawValue(info.state));
        std::printf("%6lld  %-9s  %11s  %10s  %s  %s\n", static_cast<long long>(info.id.rawValue),
                    state.c_str(), groupedDigits(info.rowCount).c_str(),
                    byteCountText(info.totalBytes).c_str(), shownTimeColumn(info.created).c_str(),
                    shownText(names[i]).c_str());
        const std::string sentence = unreadableFoldersSentence(unreadable[i]);
        if (!sentence.empty()) std::printf("%6s  %s\n", "", sentence.c_str());
    }
    return 0;
}

constexpr std::string_view kHelp =
    "options:\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane lists\n"
    "  kelvane lists --json\n";

const Registration registration({"lists", "[--library FILE] [--json]",
                                 "Prints the lists stored in the library, newest first.", runLists,
                                 kHelp});

}  // namespace
}  // namespace kel::cli
