// kelprobe extract PATH [--mode modern|legacy] [--quick] [--checksums]
//                       [--folder-sizes] [--root R]
// Prints the extracted item as JSON.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cli/CommandRegistry.h"
#include "metadata/MetadataExtractor.h"

namespace kel::cli {
namespace {

// Turns the flags into a scan profile and a metadata mode, runs the extractor on one path and
// prints the result as indented JSON. Bad arguments leave through usage() with status 2 before the
// item is looked at.
int usage() {
    std::fprintf(stderr,
                 "usage: kelprobe extract PATH [--mode modern|legacy] [--quick] [--checksums] "
                 "[--folder-sizes] "
                 "[--root R]\n");
    return 2;
}

int probeExtract(const Arguments& args) {
    if (args.empty()) return usage();
    ScanProfile profile;
    profile.name = "Probe";
    MetadataMode mode = MetadataMode::modern;
    FilePath item(args[0]);
    // The parent folder stands in as the scan root unless --root names another.
    FilePath root = item.parent();
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--quick") {
            profile.quickScan = true;
        } else if (flag == "--checksums") {
            profile.calculateChecksums = true;
        } else if (flag == "--folder-sizes") {
            profile.calculateFolderSizes = true;
        } else if (flag == "--mode" && i + 1 < args.size()) {
            // The value is taken only when an argument follows; a trailing --mode or --root falls
            // through to the usage message.
            auto parsed = metadataModeFromRawValue(args[++i]);
            if (!parsed) return usage();
            mode = *parsed;
        } else if (flag == "--root" && i + 1 < args.size()) {
            root = FilePath(args[++i]);
        } else {
            return usage();
        }
    }
    struct stat st;
    // lstat doesn't follow links, so a link to a folder counts as no directory. A failed lstat
    // gives false as well, without reading st, and the extraction still runs.
    bool isDirectory = ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    ExtractedItem extracted =
        extractItem(item, isDirectory, root, extractionOptions(profile, mode));

    Json values = Json::object();
    for (const auto& [column, cell] : extracted.values)
        values[std::string(rawValue(column))] = cell.toJson();
    Json out = Json::object();
    out["path"] = item.text();
    out["kind"] = rawValue(extracted.kind);
    out["issues"] = extracted.issues.rawValue;
    // A missing number is written as null, so the key is present in every answer.
    out["fileNumber"] = extracted.fileNumber ? Json(*extracted.fileNumber) : Json();
    out["device"] = extracted.device ? Json(*extracted.device) : Json();
    out["values"] = std::move(values);
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration(
    {"extract", "PATH [--mode modern|legacy] [--quick] [--checksums] [--folder-sizes] [--root R]",
     "Extracts one item's metadata and prints it as JSON.", probeExtract});

}  // namespace
}  // namespace kel::cli
