// What a file copy run reports while it runs and when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/FilePath.h"
#include "model/Json.h"

namespace kel {

struct FileCopyProgress {
    int64_t completed = 0;    // files handled before the current one; the total at the end
    int64_t total = 0;        // files this run handles (folder records left out)
    std::string currentName;  // last component of the current file; "" at the end

    bool operator==(const FileCopyProgress&) const = default;
    uint64_t hash() const;
};

struct FileCopyResult {
    struct Failure {
        FilePath source;
        std::string reason;
        bool operator==(const Failure&) const = default;
    };

    std::vector<FilePath> copied;   // the target of every file copied or overwritten, in run order
    std::vector<FilePath> skipped;  // the SOURCE of every file left alone under skip
    std::vector<Failure> failures;  // one per failed file, in run order
    bool cancelled = false;

    // {"copied":[paths],"skipped":[paths],"failures":[{"source","reason"}],"cancelled"}
    Json toJson() const;
};

}  // namespace kel
