// kelprobe tracked, track, snapshots, attach, retention, storage, compact: the
// library's tracked folders, their scans and the library file's room.
#include <cstdio>
#include <string>

#include "cli/CommandRegistry.h"
#include "cli/StoreJson.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "store/history/StorageInfo.h"
#include "store/history/TrackedFolder.h"

namespace kel::cli {
namespace {

// Each command here checks its arguments first, returning 2 when their count or a number is wrong,
// and only then opens the library inside printJson. That helper runs the command's body, prints
// the JSON it returns and turns an exception into a message and status 1. The commands that change
// the library do so through its history or list interface and then report the result.
std::shared_ptr<FileStore> openLibrary(const std::string& path) {
    return FileStore::open(FilePath(path), FileStore::applicationOptions());
}

// Runs `body` and prints its JSON; errors go to stderr with status 1.
template <class F>
int printJson(F&& body) {
    // The body finishes before anything is printed, so a command that throws leaves standard
    // output empty.
    try {
        Json out = body();
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

// Empty when the text is no number; whether a folder with that number exists isn't checked here.
std::optional<TrackedFolderID> folderArgument(const std::string& text) {
    std::optional<int64_t> id = parseInt64(text);
    if (!id) return std::nullopt;
    return TrackedFolderID(*id);
}

// Shared by storage and compact, so the before and after figures of a compaction carry the same
// keys and can be compared directly.
Json storageJson(const StorageInfo& info) {
    Json out = Json::object();
    out["fileBytes"] = info.fileBytes;
    out["freeBytes"] = info.freeBytes;
    out["walBytes"] = info.walBytes;
    out["freeFraction"] = info.freeFraction();
    return out;
}

int probeTracked(const Arguments& args) {
    if (args.size() != 1) return 2;
    return printJson([&] {
        Json out = Json::array();
        for (const TrackedFolderSummary& s :
             openLibrary(args[0])->history().trackedFolderSummaries()) {
            Json item = Json::object();
            item["folder"] = trackedFolderJson(s.folder);
            item["snapshotCount"] = s.snapshotCount;
            // A folder without such a scan gets null here and in the next field, so the keys are
            // present for every folder.
            item["latest"] = s.latest ? infoJson(*s.latest) : Json();
            item["latestFinished"] = s.latestFinished ? infoJson(*s.latestFinished) : Json();
            item["rowCount"] = s.rowCount;
            item["storageBytes"] = s.storageBytes;
            out.push_back(std::move(item));
        }
        return out;
    });
}

int probeTrack(const Arguments& args) {
    if (args.size() < 2 || args.size() > 3) return 2;
    // Without a third argument the retention is 10. A third argument that can't be parsed leaves
    // the optional empty, which the next line turns into status 2 before the library is opened.
    std::optional<int64_t> retention = args.size() == 3 ? parseInt64(args[2]) : 10;
    if (!retention) return 2;
    return printJson([&] {
        ScanProfile profile;
        profile.name = "Default";
        return trackedFolderJson(openLibrary(args[0])->history().trackFolder(
            FilePath(args[1]), profile, std::nullopt, std::nullopt, *retention));
    });
}

int probeSnapshots(const Arguments& args) {
    if (args.size() != 2) return 2;
    std::optional<TrackedFolderID> folder = folderArgument(args[1]);
    if (!folder) return 2;
    return printJson([&] {
        Json out = Json::array();
        for (const KelvaneInfo& info : openLibrary(args[0])->history().snapshots(*folder))
            out.push_back(infoJson(info));
        return out;
    });
}

int probeAttach(const Arguments& args) {
    if (args.size() != 3) return 2;
    std::optional<int64_t> list = parseInt64(args[1]);
    std::optional<TrackedFolderID> folder = folderArgument(args[2]);
    if (!list || !folder) return 2;
    return printJson([&] {
        auto store = openLibrary(args[0]);
        store->history().attachList(ListID(*list), *folder);
        // The list's info is read from the store after the attach, so the output shows the list as
        // it then stands and not as it was before.
        return infoJson(store->lists().info(ListID(*list)));
    });
}

int probeRetention(const Arguments& args) {
    if (args.size() != 2) return 2;
    std::optional<TrackedFolderID> folder = folderArgument(args[1]);
    if (!folder) return 2;
    return printJson([&] {
        auto store = openLibrary(args[0]);
        Json out = Json::array();
        // The answer is made of the list numbers applyRetention returns; a run that returns none
        // prints an empty array.
        for (ListID id : store->history().applyRetention(*folder, true)) out.push_back(id.rawValue);
        // Without this wait the command could end while the purge is still running in the
        // background.
        store->lists().waitForBackgroundPurge();
        return out;
    });
}

int probeStorage(const Arguments& args) {
    if (args.size() != 1) return 2;
    return printJson([&] { return storageJson(openLibrary(args[0])->storageInfo()); });
}

int probeCompact(const Arguments& args) {
    if (args.size() != 1) return 2;
    return printJson([&] {
        auto store = openLibrary(args[0]);
        // The purge comes before the first measurement, so the difference between before and after
        // shows the compaction alone and not the deletion of rows.
        store->lists().purgeDeletedLists(8000);
        Json out = Json::object();
        // The three steps must stay in this order, since each storageInfo call reports the file as
        // it is at that moment.
        out["before"] = storageJson(store->storageInfo());
        out["reclaimedBytes"] = store->compact(0, 0);
        out["after"] = storageJson(store->storageInfo());
        return out;
    });
}

const Registration tracked({"tracked", "DB",
                            "The tracked folders of a library with their summaries, as JSON.",
                            probeTracked});
const Registration track({"track", "DB FOLDER [RETENTION]",
                          "Finds or registers FOLDER as a tracked folder (default profile).",
                          probeTrack});
const Registration snapshots({"snapshots", "DB FOLDER-ID",
                              "The scans of a tracked folder, newest first, as JSON.",
                              probeSnapshots});
const Registration attach({"attach", "DB LIST-ID FOLDER-ID",
                           "Makes a stored scan of one folder a snapshot of a tracked folder.",
                           probeAttach});
const Registration retention({"retention", "DB FOLDER-ID",
                              "Applies a tracked folder's retention and purges what it pruned.",
                              probeRetention});
const Registration storage({"storage", "DB", "The library file's size figures.", probeStorage});
const Registration compact({"compact", "DB", "Purges deleted lists and compacts the library file.",
                            probeCompact});

}  // namespace
}  // namespace kel::cli
