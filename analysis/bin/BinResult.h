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
    // Why a copy was left alone, for counting by reason (the sentence in
    // `reason` is for showing).
    enum class SkipKind : uint8_t {
        other,       // a failed move, or a reason of another kind
        sameFile,    // the kept file itself (a hard link, the same path)
        unreadable,  // missing, or it (or the kept copy) couldn't be read
        changed,     // no longer what the plan or the list recorded
        outside,     // not reached within the list's folders without a link
    };
    struct Skipped {
        FilePath path;
        std::string reason;
        SkipKind kind = SkipKind::other;

        // By path and reason: the kind sorts the reason for counting, and
        // isn't part of the JSON form.
        bool operator==(const Skipped& o) const { return path == o.path && reason == o.reason; }
        // {"path", "reason"}, both required; the kind is not written, and
        // read back from the mover's own sentences (kSameFileReason …).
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

    // How many entries of `skipped` are of `kind`.
    int64_t skippedOf(SkipKind kind) const;

    // {"moved", "skipped", "failed", "bytesFreed"}, all required, and
    // "cancelled": true only when the run stopped early.
    Json toJson() const;
    static BinResult fromJson(const Json& value);
};

// The mover's reasons, one sentence each, with their kinds.
inline constexpr const char* kSameFileReason = "same file as the copy to keep";
inline constexpr const char* kUnreadableReason = "missing or unreadable";
inline constexpr const char* kChangedReason = "changed since the scan, no longer identical";
inline constexpr const char* kMissingReason = "missing";
inline constexpr const char* kSizeChangedReason = "size changed since the plan";
inline constexpr const char* kModifiedReason = "modified since the plan";
inline constexpr const char* kOutsideReason =
    "outside the list's folders (a folder on its path is missing or a symbolic link)";
// The reason of the copies of a group whose kept copy can't be read.
std::string keeperUnreadableReason(const FilePath& keep);
// The kind of one of the reasons above; `other` for any other text.
BinResult::SkipKind skipKindOfReason(const std::string& reason);

}  // namespace kel
