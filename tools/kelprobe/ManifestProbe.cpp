// kelprobe manifest-read PATH: what the manifest reader makes of a file or
// folder, as JSON (the error's kind and name when it can't be read).
#include <cstdio>

#include "analysis/manifest/Manifest.h"
#include "cli/CommandRegistry.h"
#include "model/Text.h"

namespace kel::cli {
namespace {

int probeManifestRead(const Arguments& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kelprobe manifest-read PATH\n");
        return 2;
    }
    try {
        std::printf("%s\n", toJson(Manifest::read(FilePath(args[0]))).dump(2).c_str());
        return 0;
    } catch (const Manifest::ReadError& e) {
        Json error = Json::object();
        error["error"] =
            e.kind() == Manifest::ReadError::Kind::noChecksums ? "noChecksums" : "unreadable";
        error["name"] = lossyUtf8(e.name());
        error["message"] = lossyUtf8(e.what());
        std::printf("%s\n", error.dump(2).c_str());
        return 1;
    }
}

const Registration registration({"manifest-read", "PATH",
                                 "Reads a checksum file, bag or checksum table as a manifest.",
                                 probeManifestRead});

}  // namespace
}  // namespace kel::cli
