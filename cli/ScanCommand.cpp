// kelvane scan PATH…: scans folders or files into the library as one new
// list, with progress on standard error and a one-line summary at the end.
// Ctrl-C cancels the scan and leaves no list behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandRegistry.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCancellation.h"
#include "cli/UnreadableFolders.h"
#include "kit/ScanSession.h"

namespace kel::cli {
namespace {

constexpr const char* kUsage =
    "usage: kelvane scan [--library FILE] [--name NAME] [--quick] [--hidden] [--folders]\n"
    "                    [--checksums] [--folder-sizes] [--show-unreadable] [--] PATH...\n";

constexpr int64_t kBufferedBatches = 16;

struct ScanRequest {
    std::optional<std::string> library;
    std::optional<std::string> name;
    ScanProfile profile;
    std::vector<FilePath> paths;
    bool showUnreadable = false;
};

// Parses the arguments; nothing (after printing why) when they are wrong.
std::optional<ScanRequest> parse(const Arguments& args) {
    ScanRequest request;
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

// The chosen path as an absolute one, so that "." is named after the
// folder it stands for.
FilePath absolutePath(const FilePath& chosen) {
    if (chosen.isAbsolute()) return chosen.standardized();
    char* cwd = ::getcwd(nullptr, 0);
    FilePath base(cwd ? cwd : "/");
    std::free(cwd);
    return FilePath(base.bytes() + "/" + chosen.bytes()).standardized();
}

// Says which folders couldn't be read; a scan whose root itself couldn't
// be read failed (exit 1), one with unreadable folders below succeeded.
int unreadableRootsStatus(FileStore& store, const KelvaneInfo& info, bool showPaths) {
    const std::vector<std::string> paths = reportUnreadableFolders(store, info.id, showPaths, stdout);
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
        if (::lstat(path.c_str(), &st) != 0) {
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
    try {
        std::shared_ptr<FileStore> store = openLockedLibrary(*lock);
        Scanner scanner(request->profile, MetadataMode::modern);
        // Let the scan run further ahead of the writer, which then takes the
        // waiting batches in larger writes.
        scanner.bufferedBatches = kBufferedBatches;
        ScanSession session(store, scanner, roots, request->name, std::string(kScanGeneratorLabel));
        KelvaneInfo info = session.run(
            false, false, [&](const ScanSession::Progress& p) { line.show(p); }, {},
            cancel.token());
        line.finish();
        std::printf("Scanned %s: %s, %s.\n", info.name.c_str(),
                    countText(info.rowCount, "item", "items").c_str(),
                    byteCountText(info.totalBytes).c_str());
        return unreadableRootsStatus(*store, info, request->showUnreadable);
    } catch (const CancellationError&) {
        line.finish();
        std::fprintf(stderr, "Scan cancelled; no list was kept.\n");
        return 128 + (signals.signal() ? signals.signal() : SIGINT);
    } catch (const std::exception& e) {
        line.finish();
        std::fprintf(stderr, "The scan stopped because of an error.\n%s\n", e.what());
        return 1;
    }
}

const Registration registration({"scan", "[--library FILE] [--quick] [--name NAME] PATH...",
                                 "Scans folders or files into the library as one new list.",
                                 runScan});

}  // namespace
}  // namespace kel::cli
