// kelvane history: the tracked folders and their scans, and the changes
// the store offers on a folder (retention, name, forgetting it).
//
//   kelvane history [--json]                       the folders, newest scan first
//   kelvane history FOLDER [--json]                its scans, newest first
//   kelvane history FOLDER --retention N | --rename NAME | --forget [--delete-scans]
//   kelvane history --adopt [--minimum N]         plain lists of one folder become its scans
//   kelvane history FOLDER --versions PATH         one file's versions, oldest first
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/CommandRegistry.h"
#include "cli/FileVersionsOutput.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "cli/StoreJson.h"
#include "store/FileStore.h"
#include "store/history/TrackedFolder.h"

namespace kel::cli {
namespace {

// Passed both to runCommand and to the registration below, so the two can't differ. The bars in it
// stand for combinations that the checks at the end of parse() refuse.
constexpr std::string_view kUsage =
    "[--library FILE] [--json] [FOLDER [--retention N | --rename NAME | --forget "
    "[--delete-scans] | --versions PATH] | --adopt [--minimum N]]";

// What parse() read from the arguments. An unset optional means the option wasn't given, which
// keeps an absent option apart from a given value. runHistory picks the action from these fields
// in a fixed order (adopt, a change, then the forms that only read), so parse() has to refuse the
// combinations in which that order would drop something the user asked for.
struct HistoryRequest {
    CommonOptions common;
    std::optional<std::string> folder;
    std::optional<int64_t> retention;
    std::optional<std::string> rename;
    bool forget = false;
    bool deleteScans = false;
    bool adopt = false;
    std::optional<int64_t> minimum;
    std::optional<std::string> versions;

    // Tests whether an option was given, not its value. deleteScans is left out because parse()
    // accepts it only together with forget.
    bool changes() const { return retention || rename || forget; }
};

// The name without white space and line breaks at either end.
std::string trimmedFolderName(const std::string& name) {
    // Only these six ASCII characters count as blank; a no-break space, for one, stays in the
    // name.
    const char* blank = " \t\n\r\v\f";
    const size_t first = name.find_first_not_of(blank);
    // A name of blanks alone becomes empty, which parse() refuses. Past this line a character that
    // isn't blank exists, so find_last_not_of below finds one too.
    if (first == std::string::npos) return std::string();
    // For "  My Disk " the first kept character is at 2 and the last at 8, so 8 - 2 + 1 = 7
    // characters are taken: "My Disk".
    return name.substr(first, name.find_last_not_of(blank) - first + 1);
}

// Reads the arguments from left to right and checks combinations only after the loop, so the
// options may come in any order. A repeated --retention, --rename, --minimum or --versions keeps
// its last value, while a second FOLDER is an error. Throws UsageError before any library is
// opened.
HistoryRequest parse(const Arguments& args) {
    HistoryRequest r;
    auto operand = [&](const std::string& a) {
        if (r.folder) throw UsageError("unexpected argument '" + a + "'");
        r.folder = a;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // All that follows "--" is an operand, so a folder whose path starts with a dash can be
        // named. The inner loop uses up the arguments and the break leaves the outer one.
        if (a == "--") {
            while (++i < args.size()) operand(args[i]);
            break;
        }
        if (takeCommonOption(r.common, args, i)) continue;
        if (a == "--retention") {
            // A folder keeps at least its newest scan and the one before it,
            // the pair a comparison needs; the store holds no fewer.
            r.retention = integerValue(a, optionValue(args, i), 2);
        } else if (a == "--rename") {
            // Trimmed as the window trims a typed name; a blank one would
            // store a folder without a name.
            r.rename = trimmedFolderName(optionValue(args, i));
            if (r.rename->empty()) throw UsageError("--rename needs a name that isn't blank");
        } else if (a == "--forget") {
            r.forget = true;
        } else if (a == "--delete-scans") {
            r.deleteScans = true;
        } else if (a == "--adopt") {
            r.adopt = true;
        } else if (a == "--minimum") {
            // The default is applied in adopt(), not here, so that the check below can tell an
            // absent --minimum from a given one.
            r.minimum = integerValue(a, optionValue(args, i));
        } else if (a == "--versions") {
            r.versions = optionValue(args, i);
        } else if (isOption(a)) {
            // Has to come after the known options: it catches what looks like an option but
            // matched none of them, and without it a mistyped option would be taken for the
            // FOLDER.
            throw UsageError("unexpected argument '" + a + "'");
        } else {
            operand(a);
        }
    }
    // Each option given adds 1. "--retention 5 --forget" makes 1 + 0 + 1 = 2 and is refused, since
    // change() carries out a single change and would silently drop the other.
    if (int(r.retention.has_value()) + int(r.rename.has_value()) + int(r.forget) > 1)
        throw UsageError("--retention, --rename and --forget go one at a time");
    // change() dereferences the folder without testing it and relies on this check.
    if (r.changes() && !r.folder) throw UsageError("name the FOLDER to change");
    if (r.deleteScans && !r.forget) throw UsageError("--delete-scans goes with --forget");
    // runHistory tests adopt before anything else, so a FOLDER given with it would be ignored.
    if (r.adopt && (r.folder || r.changes())) throw UsageError("--adopt takes no FOLDER");
    if (r.minimum && !r.adopt) throw UsageError("--minimum goes with --adopt");
    // Without a FOLDER, runHistory would print the folder list, and with a change it would make
    // the change; in both cases the PATH would go unanswered.
    if (r.versions && (!r.folder || r.changes() || r.adopt))
        throw UsageError("--versions goes with a FOLDER alone");
    return r;
}

// Adds the counts and the newest scans to the folder's own fields. Both "latest" keys are set even
// when there is no such scan, with an empty Json value, so a reader finds the same keys in each
// object.
Json summaryJson(const TrackedFolderSummary& s) {
    Json j = trackedFolderJson(s.folder);
    j["scans"] = s.snapshotCount;
    j["rows"] = s.rowCount;
    j["storageBytes"] = s.storageBytes;
    j["latest"] = s.latest ? infoJson(*s.latest) : Json();
    j["latestFinished"] = s.latestFinished ? infoJson(*s.latestFinished) : Json();
    return j;
}

// A null `store` means that there is no library file yet. It is treated like a library without
// tracked folders: an empty array with --json, otherwise the hint, and success either way.
int printFolders(FileStore* store, bool json) {
    std::vector<TrackedFolderSummary> summaries;
    if (store) summaries = store->history().trackedFolderSummaries();
    if (json) {
        Json all = Json::array();
        for (const TrackedFolderSummary& s : summaries) all.push_back(summaryJson(s));
        printJson(all);
        return kExitSuccess;
    }
    if (summaries.empty()) {
        // Goes to stderr, so that a program reading the table from stdout gets no rows rather than
        // a sentence.
        std::fprintf(stderr,
                     "No tracked folders. Scan a folder to track it: kelvane scan FOLDER\n");
        return kExitSuccess;
    }
    std::printf("%6s  %5s  %-*s  %11s  %10s  %-26s  %-20s  %s\n", "ID", "Scans", kShownTimeWidth,
                "Newest scan", "Rows", "Storage", "Settings", "Name", "Path");
    for (const TrackedFolderSummary& s : summaries) {
        // A folder whose first scan never finished (one the application
        // registered, say, before its scan was stopped) has no history yet.
        const bool scanned = s.snapshotCount > 0;
        std::string newest = s.latest ? shownTime(s.latest->created) : "not scanned yet";
        const std::string scans = scanned ? groupedDigits(s.snapshotCount) : "-";
        // The separator goes in front of each word except the first, when `settings` is still
        // empty: words a and b give "a, b". No words leave it empty, which the row shows as "-".
        std::string settings;
        for (const std::string& word : listingSettingWords(s.folder.profile))
            settings += (settings.empty() ? "" : ", ") + word;
        // printf counts a field's width in bytes, so the time is padded beforehand, to the same
        // kShownTimeWidth as its heading. The texts of free length stand last, where a long one
        // can't push a number out of its column.
        std::printf("%6lld  %5s  %s  %11s  %10s  %-26s  %-20s  %s\n",
                    static_cast<long long>(s.id().rawValue), scans.c_str(),
                    paddedText(newest, kShownTimeWidth).c_str(), groupedDigits(s.rowCount).c_str(),
                    byteCountText(s.storageBytes).c_str(),
                    settings.empty() ? "-" : settings.c_str(), shownText(s.folder.name).c_str(),
                    shownPath(s.folder.path).c_str());
    }
    return kExitSuccess;
}

int printScans(FileStore& store, const TrackedFolder& folder, bool json) {
    std::vector<KelvaneInfo> scans = store.history().snapshots(folder.id);
    if (json) {
        Json out = trackedFolderJson(folder);
        Json all = Json::array();
        for (const KelvaneInfo& info : scans) {
            Json j = infoJson(info);
            Json unreadable = Json::array();
            // One query for each scan. A path is bytes that need not be valid UTF-8, as JSON text
            // has to be, so it is converted before it is added.
            for (const std::string& path : store.history().unreadableFolders(info.id))
                unreadable.push_back(lossyUtf8(path));
            j["unreadableFolders"] = unreadable;
            all.push_back(j);
        }
        // Here "scans" is the array of scans, while summaryJson puts their number under the same
        // key.
        out["scans"] = all;
        printJson(out);
        return kExitSuccess;
    }
    std::printf("%s — %s, keeps %s scans\n", shownText(folder.name).c_str(),
                shownPath(folder.path).c_str(), groupedDigits(folder.retention).c_str());
    if (scans.empty()) {
        std::printf("No scans yet.\n");
        return kExitSuccess;
    }
    std::printf("%6s  %-*s  %-9s  %5s  %11s  %10s  %s\n", "List", kShownTimeWidth, "Created",
                "State", "Saved", "Rows", "Size", "Unreadable folders");
    for (const KelvaneInfo& info : scans) {
        std::vector<std::string> unreadable = store.history().unreadableFolders(info.id);
        // The strings made in these arguments are temporaries that live until the call ends, so
        // their c_str() pointers hold for printf but must not be kept.
        std::printf("%6lld  %s  %-9s  %5s  %11s  %10s  %s\n",
                    static_cast<long long>(info.id.rawValue), shownTimeColumn(info.created).c_str(),
                    std::string(rawValue(info.state)).c_str(), info.isSaved ? "yes" : "no",
                    groupedDigits(info.rowCount).c_str(), byteCountText(info.totalBytes).c_str(),
                    groupedDigits(int64_t(unreadable.size())).c_str());
    }
    return kExitSuccess;
}

// Makes the one change that parse() let through, holding the library's lock until it returns. Call
// it only when changes() is true: the last branch takes forget for granted, and the folder must be
// set.
int change(const HistoryRequest& r) {
    LibraryWriteAccess access = openLibraryToWrite(r.common);
    FileStore& store = *access.store;
    const TrackedFolder folder = folderArgument(store, *r.folder);
    // Taken before the change, because the messages below name the folder after it has been
    // renamed or deleted.
    const std::string name = shownText(folder.name);
    if (r.retention) {
        store.history().setTrackedFolderRetention(folder.id, *r.retention);
        // Read back from the store, so that the message gives the number it holds rather than the
        // one typed.
        int64_t stored = store.history().trackedFolder(folder.id).retention;
        std::printf("“%s” keeps its %lld newest scans from its next scan on.\n", name.c_str(),
                    static_cast<long long>(stored));
    } else if (r.rename) {
        store.history().renameTrackedFolder(folder.id, *r.rename);
        std::printf("Renamed “%s” to “%s”.\n", name.c_str(), shownText(*r.rename).c_str());
    } else {
        std::vector<ListID> deleted =
            store.history().deleteTrackedFolder(folder.id, r.deleteScans, true);
        // The purge runs in the background; the tool ends only after it.
        store.lists().waitForBackgroundPurge();
        if (r.deleteScans)
            std::printf("Stopped tracking “%s” and deleted its %s.\n", name.c_str(),
                        countText(int64_t(deleted.size()), "scan", "scans").c_str());
        else
            std::printf("Stopped tracking “%s”; its scans stay as saved lists.\n", name.c_str());
    }
    if (r.common.json) printJson(Json::object({{"folder", folder.id.rawValue}}));
    return kExitSuccess;
}

// Links the plain lists that scanned one folder to that folder's history
// and prints each folder that received lists.
int adopt(const HistoryRequest& r) {
    LibraryWriteAccess access = openLibraryToWrite(r.common);
    FileStore& store = *access.store;
    // trackList returns only folder ids. The number of lists each folder received is its count
    // afterwards less the count kept here.
    std::map<TrackedFolderID, int64_t> scansBefore;
    for (const TrackedFolderSummary& s : store.history().trackedFolderSummaries())
        scansBefore[s.id()] = s.snapshotCount;
    std::vector<TrackedFolderID> adopted = store.history().trackList(r.minimum.value_or(1));
    // Comes before the test for an empty result, so that --json prints an empty array and not the
    // sentence.
    if (r.common.json) {
        Json ids = Json::array();
        for (TrackedFolderID id : adopted) ids.push_back(id.rawValue);
        printJson(ids);
        return kExitSuccess;
    }
    if (adopted.empty()) {
        std::printf("No plain lists were added to a folder's history.\n");
        return kExitSuccess;
    }
    for (TrackedFolderID id : adopted) {
        TrackedFolder folder = store.history().trackedFolder(id);
        // A folder that had 3 scans and now has 5 shows 2 lists added. One that wasn't tracked
        // before has no entry, for which operator[] gives 0, so all its scans count as added.
        int64_t linked = int64_t(store.history().snapshots(id).size()) - scansBefore[id];
        std::printf("%6lld  %s  %s (%s)\n", static_cast<long long>(id.rawValue),
                    countText(linked, "list added", "lists added").c_str(),
                    shownText(folder.name).c_str(), shownPath(folder.path).c_str());
    }
    std::printf("Scans beyond a folder's retention are removed at its next scan.\n");
    return kExitSuccess;
}

// Chooses the action; the lambda's result is the exit code. Adopting and changing open the library
// to write, the other forms to read.
int runHistory(const Arguments& args) {
    return runCommand("history", kUsage, [&] {
        HistoryRequest r = parse(args);
        if (r.adopt) return adopt(r);
        if (r.changes()) return change(r);
        if (!r.folder) {
            // Without a library file the answer is an empty list and not an error, so a null store
            // is accepted and passed on.
            std::shared_ptr<FileStore> store = openLibraryToRead(r.common, false);
            return printFolders(store.get(), r.common.json);
        }
        // A FOLDER can't be found in a library that doesn't exist, so this call throws instead of
        // returning null, and the store can be dereferenced below.
        std::shared_ptr<FileStore> store = openLibraryToRead(r.common, true);
        if (r.versions)
            return printFileVersions(*store, folderArgument(*store, *r.folder), *r.versions,
                                     r.common.json);
        return printScans(*store, folderArgument(*store, *r.folder), r.common.json);
    });
}

// Two numbers here repeat the code: "at least 2" is the bound parse() sets for --retention, and
// "default: 1" is the value_or(1) in adopt(). Change them together.
constexpr std::string_view kHelp =
    "With no FOLDER, prints the tracked folders; with a FOLDER (a number as this\n"
    "command prints it, or a path), prints its scans.\n"
    "\n"
    "options:\n"
    "  --retention N          Keeps the N newest scans of FOLDER (at least 2).\n"
    "  --rename NAME          Renames FOLDER.\n"
    "  --forget               Stops tracking FOLDER; its scans stay as saved lists.\n"
    "  --delete-scans         With --forget, deletes FOLDER's scans too.\n"
    "  --versions PATH        Prints one file's versions across FOLDER's scans.\n"
    "  --adopt                Makes the plain lists of one folder that folder's scans.\n"
    "  --minimum N            With --adopt, the fewest lists a folder needs (default: 1).\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane history\n"
    "  kelvane history 2 --retention 5\n";

// Its constructor runs during static initialization and is what ties the name to runHistory, which
// nothing else here refers to. The texts are constexpr, so they are ready by then.
const Registration registration({"history", kUsage,
                                 "Prints the tracked folders, or one folder's scans; changes a "
                                 "folder's retention or name, or forgets it.",
                                 runHistory, kHelp});

}  // namespace
}  // namespace kel::cli
