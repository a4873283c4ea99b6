// kelvane manifest LIST: the checksums a list's scan recorded, as a
// checksum file that md5sum or sha256sum can check (the coreutils form is
// the only one written), on standard output or in a file.
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/manifest/Manifest.h"
#include "cli/CommandLine.h"
#include "cli/FileOutput.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"

namespace kel::cli {
namespace {

constexpr std::string_view kName = "manifest";
// Goes to both runCommand and the registration below, so an option added to parse has to be added
// here and in kHelp too.
constexpr std::string_view kUsage =
    "LIST [--algorithm sha256|md5] [--output FILE] [--library FILE] [--json]";

// What parse hands to runManifest. An empty algorithm means the list's main one is chosen later;
// an empty output means the text goes to standard output.
struct ManifestRequest {
    CommonOptions common;
    std::string list;
    std::optional<ChecksumAlgorithm> algorithm;
    std::optional<FilePath> output;
    bool toStandardOutput = false;  // --output -
};

// Reports every wrong argument by throwing UsageError, so a request that is returned has exactly
// one list name and, if an algorithm was given, a known one.
ManifestRequest parse(const Arguments& args) {
    ManifestRequest request;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            // Everything after "--" is taken as a name even if it starts with a dash; the count
            // check after the loop still applies to it.
            positional.insert(positional.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (takeCommonOption(request.common, args, i)) continue;
        if (args[i] == "--algorithm") {
            const std::string& name = optionValue(args, i);
            request.algorithm = checksumAlgorithmFromRawValue(name);
            // An unknown name must stop here: left empty, the algorithm would look as if it had
            // not been given, and the main one would be used silently.
            if (!request.algorithm) throw UsageError("unknown algorithm '" + name + "'");
        } else if (args[i] == "--output") {
            const std::string& file = optionValue(args, i);
            if (file.empty()) throw UsageError("--output needs a file name");
            // "-" is standard output, where the checksums go without --output.
            request.toStandardOutput = isStandardOutput(file);
            if (!request.toStandardOutput) request.output = FilePath(file);
        } else if (isOption(args[i])) {
            throw UsageError("unknown option '" + args[i] + "'");
        } else {
            positional.push_back(args[i]);
        }
    }
    // Refuses both no name and several, so front() below has an element to return.
    if (positional.size() != 1) throw UsageError("name one LIST");
    request.list = positional.front();
    // Checked after the loop so that the order of the two options doesn't matter.
    if (request.toStandardOutput && request.common.json)
        throw UsageError("--output - and --json both write to standard output");
    return request;
}

// Parsing happens inside the callback too, so UsageError and CommandError both leave through
// runCommand, which is also given the usage text.
int runManifest(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        const ManifestRequest request = parse(args);
        std::shared_ptr<FileStore> store = openLibraryToRead(request.common, true);
        const KelvaneInfo info = listArgument(*store, request.list);
        if (!Manifest::listHasChecksums(*store, info.id))
            throw CommandError(AutomationError::noChecksums(info.name).message(),
                               kScanWithChecksumsHint);
        const Manifest manifest = Manifest::fromList(*store, info.id, info.name);
        const std::optional<ChecksumAlgorithm> algorithm =
            request.algorithm ? request.algorithm : manifest.mainAlgorithm();
        // mainAlgorithm can come back empty, and the value is dereferenced from here on.
        if (!algorithm)
            throw CommandError(AutomationError::noChecksums(info.name).message(),
                               kScanWithChecksumsHint);
        // The whole text is built before anything is written, so a list without checksums of the
        // chosen algorithm fails with no file created or replaced. This holds with --json as well.
        const std::string text = manifest.coreutilsText(*algorithm);
        if (text.empty())
            throw CommandError("“" + info.name + "” has no " +
                                   std::string(displayName(*algorithm)) + " checksums.",
                               "Leave out --algorithm to write the checksums it has.");
        // The file is written before anything is printed, so a failed write never follows a
        // success message. With --json as well, the file is written and the JSON still goes to
        // standard output.
        if (request.output) {
            try {
                writeFileAtomically(absolutePath(*request.output), text);
            } catch (const std::exception& e) {
                throw CommandError("The checksum file couldn’t be written.", e.what());
            }
        }
        if (request.common.json) {
            // Gets the whole manifest rather than the chosen algorithm, which here only decides
            // what a file holds.
            printJson(toJson(manifest));
        } else if (request.output) {
            // at() throws for a missing key; the empty text check above has already turned away an
            // algorithm without checksums.
            const auto count = int64_t(manifest.entriesByAlgorithm().at(*algorithm).size());
            std::printf(
                "Wrote %s to %s.\n",
                countText(count, (std::string(displayName(*algorithm)) + " checksum").c_str(),
                          (std::string(displayName(*algorithm)) + " checksums").c_str())
                    .c_str(),
                shownPath(*request.output).c_str());
        } else {
            // Written by length, not as a format string, so a percent sign in a file name comes
            // out unchanged.
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        return kExitSuccess;
    });
}

constexpr std::string_view kHelp =
    "options:\n"
    "  --algorithm sha256|md5  Which of the checksums the list recorded to write (default:\n"
    "                         the ones most of its files have; a scan --checksums records\n"
    "                         sha256).\n"
    "  --output FILE          Writes the checksum file to FILE (default: standard output).\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane manifest 3 > photos.sha256\n"
    "  kelvane manifest 3 --output photos.sha256\n";

// Constructed during static initialization; this is how runManifest becomes reachable, as nothing
// else here calls it.
const Registration registration({kName, kUsage,
                                 "Writes the checksums a list recorded as a checksum file.",
                                 runManifest, kHelp});

}  // namespace
}  // namespace kel::cli
