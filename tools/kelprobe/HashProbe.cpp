// kelprobe hash: content checksums of files in the four algorithms, or in
// the ones named, plus the sampled fingerprint when a sample size is given.
#include <cstdio>
#include <cstring>

#include "cli/CommandRegistry.h"
#include "metadata/FileHasher.h"
#include "model/Text.h"

namespace kel::cli {
namespace {

// Collects algorithms, an optional sample size and file names, then computes the checksums file by
// file into one JSON array. A file that fails gets its error in its own row and the remaining
// files are still read; the exit status tells whether there was such a failure. Malformed options
// and a missing file name end in usage() with status 2 before hashing starts.
int usage() {
    std::fprintf(
        stderr,
        "usage: kelprobe hash [--algorithm md5|sha1|sha256|sha512]... [--sample BYTES] FILE...\n");
    return 2;
}

int probeHash(const Arguments& args) {
    std::vector<ChecksumAlgorithm> algorithms;
    std::optional<int64_t> sample;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--algorithm" && i + 1 < args.size()) {
            auto a = checksumAlgorithmFromRawValue(args[++i]);
            if (!a) return usage();
            algorithms.push_back(*a);
        } else if (args[i] == "--sample" && i + 1 < args.size()) {
            sample = parseInt64(args[++i]);
            if (!sample) return usage();
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) return usage();
    // Without --algorithm the whole set is computed; naming one or more limits the row to those.
    if (algorithms.empty())
        algorithms.assign(kAllChecksumAlgorithms.begin(), kAllChecksumAlgorithms.end());

    int status = 0;
    Json out = Json::array();
    for (const std::string& file : files) {
        const FilePath path(file);
        Json row = Json::object();
        row["path"] = path.text();
        // The row is filled in place, so checksums finished before an error stay in it beside the
        // error fields.
        try {
            for (ChecksumAlgorithm a : algorithms)
                row[std::string(rawValue(a))] =
                    FileHasher::checksumOfFile(path, a, FileHasher::kDefaultBlockSize, {}, {});
            if (sample) row["sampledFingerprint"] = FileHasher::sampledFingerprint(path, *sample);
        } catch (const FileHasher::HashError& e) {
            row["error"] =
                e.kind() == FileHasher::HashError::Kind::cannotOpen ? "cannotOpen" : "readFailed";
            row["errno"] = e.errorNumber();
            row["message"] = std::strerror(e.errorNumber());
            // The status is kept at 1 for the rest of the run, even if later files succeed.
            status = 1;
        }
        out.push_back(std::move(row));
    }
    std::printf("%s\n", out.dump(2).c_str());
    return status;
}

const Registration registration({"hash", "[--algorithm NAME]... [--sample BYTES] FILE...",
                                 "Checksums of files (regular files only).", probeHash});

}  // namespace
}  // namespace kel::cli
