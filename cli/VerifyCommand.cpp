// kelvane verify: checks a folder against a manifest (a checksum file, a
// bag folder, a CSV or JSON table, or a stored list's checksums) and
// prints the verdict with one line per file that is not intact.
//
// Without a MANIFEST, the folder's own checksum file (SHA256SUMS, *.sha256,
// ...) or bag manifest is checked; with none, only --write-manifest has
// something to do.
//
// Exit codes: 0 every file the manifest lists matches (new files are
// reported, as sha256sum -c and hashdeep's audit report them, but are no
// failure), 1 a listed file is changed, missing or unreadable, or the
// manifest could not be found or read, has no checksums or the library
// failed; 2 wrong usage; 128 + signal when Ctrl-C or SIGTERM stopped the
// check (the stopped result is still printed; no file is written).
#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "analysis/manifest/Manifest.h"
#include "analysis/verify/Verifier.h"
#include "cli/CommandLine.h"
#include "cli/FileOutput.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCancellation.h"

namespace kel::cli {
namespace {

constexpr std::string_view kName = "verify";
constexpr std::string_view kUsage =
    "FOLDER [MANIFEST] | --list LIST [FOLDER]  [--no-new-files] [--hidden] [--jobs N]\n"
    "              [--report FILE] [--write-manifest FILE] [--library FILE] [--json]";
constexpr int kExitNoManifest = kExitFailure;
constexpr int64_t kPresenceSample = 400;
constexpr double kFewPresent = 0.2;

struct VerifyRequest {
    CommonOptions common;
    std::optional<std::string> list;
    std::vector<std::string> positional;
    bool findNewFiles = true;
    bool hidden = false;
    std::optional<int64_t> jobs;
    std::optional<FilePath> report;
    std::optional<FilePath> writeManifest;
};

VerifyRequest parse(const Arguments& args) {
    VerifyRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            request.positional.insert(request.positional.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (takeCommonOption(request.common, args, i)) continue;
        if (a == "--list") {
            request.list = optionValue(args, i);
        } else if (a == "--no-new-files") {
            request.findNewFiles = false;
        } else if (a == "--hidden") {
            request.hidden = true;
        } else if (a == "--jobs") {
            request.jobs = integerValue(a, optionValue(args, i), 1);
        } else if (a == "--report" || a == "--write-manifest") {
            const std::string& file = optionValue(args, i);
            if (file.empty()) throw UsageError(a + " needs a file name");
            (a == "--report" ? request.report : request.writeManifest) = FilePath(file);
        } else if (isOption(a)) {
            throw UsageError("unknown option '" + a + "'");
        } else {
            request.positional.push_back(a);
        }
    }
    if (request.list ? request.positional.size() > 1
                     : request.positional.empty() || request.positional.size() > 2)
        throw UsageError(request.list ? "name at most one FOLDER after --list LIST"
                                      : "name a FOLDER and at most one MANIFEST");
    return request;
}

// The CPUs this process may run on.
int64_t availableProcessors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max<int64_t>(std::thread::hardware_concurrency(), 1);
}

// The folder to check, relative to the current folder; a failure that
// names it when it is missing, not a folder, or can't be reached.
FilePath folderArgumentPath(const std::string& text) {
    const FilePath folder = absolutePath(FilePath(text));
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) throw CommandError("There is no folder at " + shownPath(folder) + ".");
        throw CommandError(shownPath(folder) + " can't be reached.", std::strerror(error));
    }
    if (!S_ISDIR(st.st_mode)) throw CommandError(shownPath(folder) + " is not a folder.");
    return folder;
}

// The checksum files a folder's own manifest may be, as sha256sum and
// friends name them by custom.
constexpr std::string_view kManifestNames[] = {"SHA256SUMS", "SHA512SUMS", "SHA1SUMS", "MD5SUMS"};
constexpr std::string_view kManifestExtensions[] = {"sha256", "sha512", "sha1", "md5"};
constexpr std::string_view kManifestsLookedFor =
    "Looked for SHA256SUMS, SHA512SUMS, SHA1SUMS, MD5SUMS, a file ending in .sha256, .sha512, "
    ".sha1 or .md5, and a BagIt bag's manifest.";

// The checksum files directly inside `folder`, by name.
std::vector<FilePath> manifestsIn(const FilePath& folder) {
    std::vector<FilePath> found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        const FilePath path(folder.bytes() + "/" + name);
        bool named = std::find(std::begin(kManifestNames), std::end(kManifestNames), name) !=
                     std::end(kManifestNames);
        for (std::string_view extension : kManifestExtensions)
            named = named || (name.size() > extension.size() + 1 && path.extension() == extension);
        struct stat st;
        if (named && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(path);
    }
    std::sort(found.begin(), found.end(),
              [](const FilePath& a, const FilePath& b) { return a.bytes() < b.bytes(); });
    return found;
}

// What to check and where.
struct Check {
    Manifest manifest;
    FilePath root;
    std::vector<FilePath> confinedTo;
    // No manifest to check against, only one to write: the files are not
    // reported one by one (they would all be new).
    bool onlyWriting = false;
};

Check listCheck(const VerifyRequest& request) {
    Check check;
    KelvaneInfo info;
    try {
        std::shared_ptr<FileStore> store = openLibraryToRead(request.common, true);
        info = listArgument(*store, *request.list);
        if (!Manifest::listHasChecksums(*store, info.id))
            throw CommandError(AutomationError::noChecksums(info.name).message(),
                               kScanWithChecksumsHint, kExitNoManifest);
        check.manifest = Manifest::fromList(*store, info.id, info.name);
    } catch (const UsageError&) {
        throw;
    } catch (const CommandError& e) {
        throw CommandError(e.what(), e.detail, kExitNoManifest);
    } catch (const std::exception& e) {
        throw CommandError("The library couldn’t be read.", e.what(), kExitNoManifest);
    }
    if (check.manifest.entries.empty())
        throw CommandError(AutomationError::noChecksums(info.name).message(),
                           kScanWithChecksumsHint, kExitNoManifest);
    if (request.positional.size() == 1) {
        check.root = folderArgumentPath(request.positional.front());
    } else if (check.manifest.root) {
        check.root = *check.manifest.root;
    } else {
        // A list of several folders: its entries are absolute, each checked
        // at its own file inside one of the list's roots.
        check.root = info.roots.empty() ? FilePath("/") : info.roots.front();
        check.confinedTo = info.roots;
    }
    return check;
}

Check fileCheck(const VerifyRequest& request) {
    Check check;
    check.root = folderArgumentPath(request.positional.front());
    if (request.positional.size() < 2 && Manifest::isBag(check.root)) {
        // A bag carries its own manifest.
        try {
            check.manifest = Manifest::read(check.root);
        } catch (const Manifest::ReadError& e) {
            throw CommandError(shownText(e.what()), {}, kExitNoManifest);
        }
        return check;
    }
    FilePath file;
    if (request.positional.size() < 2) {
        const std::vector<FilePath> found = manifestsIn(check.root);
        if (found.empty() && request.writeManifest) {
            // Only a manifest to write: every file of the folder is new.
            check.manifest = Manifest({}, Manifest::Format::coreutils,
                                      std::string(check.root.lastComponent()), check.root);
            check.onlyWriting = true;
            return check;
        }
        if (found.empty())
            throw CommandError("No checksum manifest found in " + shownPath(check.root) + ".",
                               std::string(kManifestsLookedFor), kExitNoManifest);
        if (found.size() > 1) {
            std::string names;
            for (const FilePath& path : found)
                names += (names.empty() ? "" : ", ") + shownText(path.lastComponent());
            throw CommandError("Several checksum manifests are in " + shownPath(check.root) + ".",
                               "Name the one to check against: " + names + ".", kExitUsage);
        }
        file = found.front();
    } else {
        file = absolutePath(FilePath(request.positional[1]));
    }
    try {
        check.manifest = Manifest::read(file);
    } catch (const Manifest::ReadError& e) {
        throw CommandError(shownText(e.what()), {}, kExitNoManifest);
    }
    // The manifest's own file is never new in the folder it lies in; in
    // another folder a file of that name is an ordinary file.
    check.manifest.ownFiles.clear();
    if (check.manifest.format != Manifest::Format::bagit && file.isWithin(check.root))
        check.manifest.ownFiles.insert(std::string(file.relativeTo(check.root)));
    return check;
}

// Whether every file the manifest lists was checked and matches; files
// the manifest doesn't list don't count.
bool listedFilesMatch(const VerifyResult& result) {
    if (result.wasStopped || result.manifest.skippedLines > 0) return false;
    for (const auto& [status, n] : result.counts)
        if (status != VerifyResult::Status::ok && status != VerifyResult::Status::newFile && n > 0)
            return false;
    return true;
}

std::string byteProgress(int64_t done, int64_t total) {
    // "3.4 of 9.8 GB" when both have the same unit.
    std::string a = byteCountText(done), b = byteCountText(total);
    size_t space = a.rfind(' ');
    if (space != std::string::npos && b.size() > space && b.substr(b.rfind(' ')) == a.substr(space))
        a.resize(space);
    return a + " of " + b;
}

void printHuman(const VerifyResult& result) {
    std::printf("%s\n", verifyResultSentence(result, &groupedDigits).c_str());
    const VerifyItems& items = result.items;
    for (size_t i = 0; i < items.size(); ++i) {
        const VerifyResult::Status status = items.status(i);
        if (status == VerifyResult::Status::ok) continue;
        std::string line = std::string(rawValue(status)) + "\t" + shownText(items.path(i));
        if (status == VerifyResult::Status::unreadable)
            if (std::optional<std::string> problem = items[i].problem)
                line += "\t" + shownText(*problem);
        std::printf("%s\n", line.c_str());
    }
    // The lines that gave no entry, so the user sees what was not checked.
    const Manifest& manifest = result.manifest;
    const bool table =
        manifest.format == Manifest::Format::csv || manifest.format == Manifest::Format::json;
    for (const Manifest::SkippedLine& skipped : manifest.skipped)
        std::printf("skipped\t%s %s\t%s\n", table ? "row" : "line",
                    groupedDigits(skipped.number).c_str(), shownText(skipped.text).c_str());
    const int64_t unshown = manifest.skippedLines - int64_t(manifest.skipped.size());
    if (unshown > 0)
        std::printf("skipped\t%s more\n", (table ? countText(unshown, "row", "rows")
                                                 : countText(unshown, "line", "lines"))
                                              .c_str());
}

int runVerify(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        const VerifyRequest request = parse(args);
        // Before any thread starts, so that every thread inherits the mask.
        CancellationSource cancel;
        SignalCancellation signals(cancel);

        // Files to write are checked before the long work, not after it.
        if (request.report) requireTargetFolder(absolutePath(*request.report));
        if (request.writeManifest) requireTargetFolder(absolutePath(*request.writeManifest));
        Check check = request.list ? listCheck(request) : fileCheck(request);
        if (!check.manifest.entries.empty()) {
            double present = Verifier::presentFraction(check.manifest, check.root, kPresenceSample);
            if (present < kFewPresent)
                std::fprintf(stderr, "Only %d%% of the listed files are in %s.\n",
                             int(std::floor(present * 100)), shownPath(check.root).c_str());
        }

        ProgressLine line(stderr);
        std::mutex lineLock;
        const Verifier::Options options(request.findNewFiles, request.hidden,
                                        request.jobs.value_or(availableProcessors()),
                                        check.confinedTo);
        const CancellationToken token = cancel.token();
        VerifyResult result = Verifier::run(
            std::move(check.manifest), check.root, options,
            [&](const Verifier::Progress& p) {
                std::lock_guard guard(lineLock);
                if (p.isListing)
                    line.show("Looking for new files…");
                else
                    line.show("Checking: " + groupedDigits(p.filesDone) + " of " +
                              countText(p.filesTotal, "file", "files") + ", " +
                              byteProgress(p.bytesDone, p.bytesTotal));
            },
            [&] { return !token.isCancelled(); });
        line.finish();

        const bool cancelled = token.isCancelled();
        std::optional<int64_t> written;  // files in the manifest written
        if (!cancelled) {
            try {
                // A long run's report is written as it is made, never held whole.
                if (request.report)
                    writeFileInPieces(
                        absolutePath(*request.report),
                        [&](const OutputPieceWriter& write) {
                            result.writeCsv({VerifyResult::allStatuses.begin(),
                                             VerifyResult::allStatuses.end()},
                                            write);
                        },
                        token);
                if (request.writeManifest) {
                    const Manifest current = result.currentManifest();
                    const std::string text = current.mainAlgorithm()
                                                 ? current.coreutilsText(*current.mainAlgorithm())
                                                 : std::string();
                    writeFileAtomically(absolutePath(*request.writeManifest), text, token);
                    written =
                        current.mainAlgorithm()
                            ? int64_t(
                                  current.entriesByAlgorithm().at(*current.mainAlgorithm()).size())
                            : 0;
                }
            } catch (const CancellationError&) {
                throw;  // the file as it was
            } catch (const std::exception& e) {
                throw CommandError("The file couldn’t be written.", e.what());
            }
        }
        if (request.common.json) {
            printJson(toJson(result));
        } else {
            if (!check.onlyWriting || cancelled) printHuman(result);
            if (written)
                std::printf("Wrote the checksums of %s to %s.\n",
                            countText(*written, "file", "files").c_str(),
                            shownPath(*request.writeManifest).c_str());
        }
        if (cancelled) return 128 + (signals.signal() ? signals.signal() : SIGINT);
        return listedFilesMatch(result) ? kExitSuccess : kExitFailure;
    });
}

constexpr std::string_view kHelp =
    "Checks FOLDER against MANIFEST (a checksum file, a bag folder, a CSV or JSON\n"
    "table), against the bag FOLDER is, or against the checksums LIST recorded.\n"
    "\n"
    "options:\n"
    "  --list LIST            Checks against the checksums LIST recorded.\n"
    "  --no-new-files         Doesn't look for files the manifest doesn't list.\n"
    "  --hidden               Also looks at hidden files.\n"
    "  --jobs N               Files read at once (default: one per CPU).\n"
    "  --report FILE          Writes the report to FILE.\n"
    "  --write-manifest FILE  Writes a checksum file of the folder to FILE; with no\n"
    "                         manifest to check, only that (no line per file).\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane verify ~/Pictures --write-manifest ~/Pictures.sha256\n"
    "  kelvane verify ~/Pictures ~/Pictures.sha256\n"
    "  kelvane verify --list 3 ~/Backup/Pictures\n";

const Registration registration({kName, kUsage,
                                 "Checks a folder's files against their saved checksums.",
                                 runVerify, kHelp});

}  // namespace
}  // namespace kel::cli
