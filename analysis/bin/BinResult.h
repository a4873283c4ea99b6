// What a Bin move did: the files moved (with where they now lie), the files
// left alone because a check failed, the files the trasher failed to move,
// and the bytes freed. Plain values with a JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/FilePath.h"
#include "model/Json.h"

namespace kel {

struct BinResult {
    struct Moved {
        FilePath path;                    // as the plan or the item gives it
        std::optional<FilePath> binPath;  // where it now lies, when known

        bool operator==(const Moved&) const = default;
        // {"path", "binPath" (left out when none)}.
        Json toJson() const;
        static Moved fromJson(const Json& value);
    };
    struct Skipped {
        FilePath path;
        std::string reason;

        bool operator==(const Skipped&) const = default;
        // {"path", "reason"}, both required.
        Json toJson() const;
        static Skipped fromJson(const Json& value);
    };

    std::vector<Moved> moved;      // in the order of the moves
    std::vector<Skipped> skipped;  // left where they are: a check failed
    std::vector<Skipped> failed;   // passed every check, but the move failed
    int64_t bytesFreed = 0;
    // The run stopped early (Ctrl-C): the lists hold what happened until
    // then, and the rest of the plan was not looked at.
    bool cancelled = false;

    bool operator==(const BinResult&) const = default;

    // {"moved", "skipped", "failed", "bytesFreed"}, all required, and
    // "cancelled": true only when the run stopped early.
    Json toJson() const;
    static BinResult fromJson(const Json& value);
};

}  // namespace kel
