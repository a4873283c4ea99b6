// kelvane scan PATH…: scans folders or files into the library, with
// progress on standard error and a one-line summary at the end. One folder
// (not a package) is scanned as a tracked folder, as the application and
// the automation do: it becomes that folder's newest scan and the folder's
// retention is applied afterwards. Several paths, or a file, make one plain
// list. Ctrl-C cancels the scan and leaves no list behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/CommandRegistry.h"
#include "cli/LeftOutItems.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/ScanProfileChoice.h"
#include "cli/SignalCancellation.h"
#include "cli/UnreadableFolders.h"
#include "kit/ScanSession.h"
#include "metadata/FileClassifier.h"
#include "model/ReachablePath.h"
#include "usecases/LibrarySettings.h"

namespace kel::cli {
namespace {

constexpr const char* kUsage =
    "usage: kelvane scan [--library FILE] [--name NAME] [--quick] [--hidden] [--folders]\n"
    "                    [--checksums] [--folder-sizes] [--keep N] [--show-unreadable] [--] "
    "PATH...\n";

// How many scans a folder tracked now keeps: --keep, else the application's
// "FolderScansToKeep" preference (10 when absent).
int64_t newFolderRetention(const std::optional<int64_t>& keep) {
    if (keep) return *keep;
    return folderScansToKeepSetting(*Preferences::open(Preferences::defaultPath()));
}

constexpr int64_t kBufferedBatches = 16;

struct ScanRequest {
    std::optional<std::string> library;
    std::optional<std::string> name;
    std::optional<int64_t> keep;  // retention of a newly tracked folder
    ScanProfile profile;
    std::vector<FilePath> paths;
    bool showUnreadable = false;
};

// Parses the arguments; nothing (after printing why) when they are wrong.
std::optional<ScanRequest> parse(const Arguments& args) {
    ScanRequest request;
    request.profile = presetScanProfile();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            request.paths.emplace_back(a);
            continue;
        }
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < args.size()) return args[++i];
            std::fprintf(stderr, "kelvane scan: %s needs a value\n", a.c_str());
            return std::nullopt;
        };
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "--library") {
            if (!(request.library = value())) return std::nullopt;
        } else if (a == "--name") {
            if (!(request.name = value())) return std::nullopt;
        } else if (a == "--keep") {
            std::optional<std::string> text = value();
            if (!text) return std::nullopt;
            std::optional<int64_t> keep = parseInt64(*text);
            // The store keeps at least the newest scan and the one before it.
            if (!keep || *keep < 2) {
                std::fprintf(stderr,
                             "kelvane scan: --keep takes a number of scans of at least 2, not "
                             "'%s'\n",
                             text->c_str());
                return std::nullopt;
            }
            request.keep = keep;
        } else if (a == "--quick") {
            request.profile.quickScan = true;
        } else if (a == "--hidden") {
            request.profile.includeHidden = true;
        } else if (a == "--folders") {
            request.profile.includeFolders = true;
        } else if (a == "--checksums") {
            request.profile.calculateChecksums = true;
        } else if (a == "--folder-sizes") {
            request.profile.calculateFolderSizes = true;
        } else if (a == "--show-unreadable") {
            request.showUnreadable = true;
        } else {
            std::fprintf(stderr, "kelvane scan: unknown option '%s'\n%s", a.c_str(), kUsage);
            return std::nullopt;
        }
    }
    if (request.paths.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return std::nullopt;
    }
    return request;
}

// The one folder a scan of `roots` tracks: exactly one root that is a
// folder and not a package. Nothing for a plain list.
std::optional<FilePath> trackedRoot(const std::vector<FilePath>& roots) {
    if (roots.size() != 1) return std::nullopt;
    struct stat st;
    if (statPath(roots[0], st, true) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (FileClassifier::traits(roots[0].extension()).isPackage) return std::nullopt;
    return roots[0];
}

// Says which folders couldn't be read; a scan whose root itself couldn't
// be read failed (exit 1), one with unreadable folders below succeeded.
int unreadableRootsStatus(FileStore& store, const KelvaneInfo& info, bool showPaths) {
    const std::vector<std::string> paths =
        reportUnreadableFolders(store, info.id, showPaths, stdout);
    for (const FilePath& root : info.roots)
        for (const std::string& path : paths)
            if (FilePath(path) == root) return 1;
    return 0;
}

int runScan(const Arguments& args) {
    std::optional<ScanRequest> request = parse(args);
    if (!request) return 2;

    std::vector<FilePath> roots;
    for (const FilePath& path : request->paths) {
        struct stat st;
        if (statPath(path, st, false) != 0) {
            // Only a missing path is "no such file"; a folder above it that
            // can't be searched is another matter.
            const int error = errno;
            if (error == ENOENT)
                std::fprintf(stderr, "kelvane scan: no such file or folder: %s\n",
                             shownPath(path).c_str());
            else
                std::fprintf(stderr, "kelvane scan: %s can't be reached: %s\n",
                             shownPath(path).c_str(), std::strerror(error));
            return 1;
        }
        roots.push_back(absolutePath(path));
    }

    // Before any thread starts, so that every thread inherits the mask.
    CancellationSource cancel;
    SignalCancellation signals(cancel);

    const FilePath library = libraryPath(request->library);
    std::unique_ptr<LibraryLock> lock;
    try {
        ensureLibraryFolder(library);
        lock = LibraryLock::tryAcquire(library);
    } catch (const std::exception& e) {
        if (isReadOnlyPlace(e)) {
            std::fprintf(stderr, "%s\n%s\n", readOnlySentence(library).c_str(), e.what());
            return 1;
        }
        std::fprintf(stderr, "kelvane scan: can't use the library %s: %s\n", library.text().c_str(),
                     e.what());
        return 1;
    }
    if (!lock) {
        std::fprintf(stderr,
                     "kelvane scan: another scan is writing to the library %s; try again when it "
                     "has finished.\n",
                     library.text().c_str());
        return 1;
    }

    ProgressLine line(stderr);
    std::shared_ptr<FileStore> store;
    // A folder registered by this scan: not kept when its first scan
    // doesn't finish (a folder without a finished scan has no history).
    std::optional<TrackedFolderID> registered;
    auto forgetRegistered = [&] {
        if (!store || !registered) return;
        try {
            store->history().deleteTrackedFolder(*registered, true, true);
            store->lists().waitForBackgroundPurge();
        } catch (const std::exception&) {
            // The folder stays; the next scan of it is its first.
        }
    };
    try {
        store = openLockedLibrary(*lock);
        Scanner scanner(request->profile, MetadataMode::modern);
        // Let the scan run further ahead of the writer, which then takes the
        // waiting batches in larger writes.
        scanner.bufferedBatches = kBufferedBatches;
        std::optional<TrackedFolder> folder;
        if (std::optional<FilePath> root = trackedRoot(roots)) {
            // A found folder is used as stored; --keep only sets the
            // retention of a folder registered now.
            folder = store->history().trackFolder(*root, request->profile, std::nullopt,
                                                  std::nullopt, newFolderRetention(request->keep));
            if (store->history().snapshots(folder->id).empty()) registered = folder->id;
        }
        std::unique_ptr<ScanSession> session =
            folder ? std::make_unique<ScanSession>(store, scanner, *folder, request->name,
                                                   std::string(kScanGeneratorLabel))
                   : std::make_unique<ScanSession>(store, scanner, roots, request->name,
                                                   std::string(kScanGeneratorLabel));
        KelvaneInfo info = session->run(
            false, folder.has_value(), [&](const ScanSession::Progress& p) { line.show(p); }, {},
            cancel.token());
        registered.reset();  // its first scan finished
        // Scans pruned by the folder's retention are gone before the tool ends.
        store->lists().waitForBackgroundPurge();
        line.finish();
        // The count takes in folder rows, the bytes only what is not a
        // folder (a folder's size would count its contents twice): the
        // same bytes as the statistics and the breakdowns of the list.
        std::string summary = "Scanned " + shownText(info.name) + ": " +
                              countText(info.rowCount, "item", "items") +
                              (info.folderRowCount > 0 ? " (files and folders)" : "") + ", " +
                              byteCountText(info.totalBytes) + " in files";
        if (folder) {
            size_t scans = store->history().snapshots(folder->id).size();
            summary += ", scan " + groupedDigits(int64_t(scans)) + " of tracked folder " +
                       std::to_string(folder->id.rawValue) + " (" + shownPath(folder->path) + ")";
        }
        std::printf("%s.\n", summary.c_str());
        // What the profile left out, from the listed folders' names: the
        // list is kept by now, so Ctrl-C no longer cancels anything.
        const std::string leftOut = leftOutSentence(
            leftOutItems(*store, info, info.profile.value_or(request->profile), {}));
        if (!leftOut.empty()) std::printf("%s\n", leftOut.c_str());
        return unreadableRootsStatus(*store, info, request->showUnreadable);
    } catch (const CancellationError&) {
        line.finish();
        forgetRegistered();
        std::fprintf(stderr, "Scan cancelled; no list was kept.\n");
        return 128 + (signals.signal() ? signals.signal() : SIGINT);
    } catch (const std::exception& e) {
        line.finish();
        forgetRegistered();
        std::fprintf(stderr, "The scan stopped because of an error.\n%s\n", e.what());
        return 1;
    }
}

constexpr std::string_view kHelp =
    "options:\n"
    "  --name NAME            Names the new list (default: the folder's name).\n"
    "  --quick                Reads names, sizes and dates only, no metadata; kinds come\n"
    "                         from file names alone.\n"
    "  --hidden               Includes hidden files and folders.\n"
    "  --folders              Lists folders as rows of their own.\n"
    "  --checksums            Records a SHA-256 checksum of every file.\n"
    "  --folder-sizes         Adds up the size of every folder: all files below it on\n"
    "                         disk, listed or not (hidden ones with --hidden), and the\n"
    "                         entries of the folders below it.\n"
    "  --keep N               Scans a newly tracked folder keeps, at least 2 (default: the\n"
    "                         application's setting, 10).\n"
    "  --show-unreadable      Lists the folders that could not be read.\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --                     Ends the options; every later argument is a PATH.\n"
    "\n"
    "examples:\n"
    "  kelvane scan ~/Pictures\n"
    "  kelvane scan --quick --name \"Documents and notes\" ~/Documents ~/Notes.txt\n";

const Registration registration(
    {"scan",
     "[--quick] [--hidden] [--folders] [--checksums] [--folder-sizes] [--name NAME] [--keep N] "
     "[--show-unreadable] [--library FILE] [--] PATH...",
     "Scans one folder as a tracked folder, or several paths into one new list.", runScan, kHelp});

}  // namespace
}  // namespace kel::cli
