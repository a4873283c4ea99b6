// The result of extracting one file or folder.
#pragma once

#include <cstdint>
#include <optional>

#include "model/FileKind.h"
#include "model/FileRecord.h"

namespace kel {

struct ExtractedItem {
    FileKind kind = FileKind::other;
    CellMap values;
    // mediaTimedOut / metadataTimedOut when a gate gave up on a read.
    RecordIssues issues;
    // The item's own inode and device (a symbolic link is not followed).
    // Both present exactly when the status query succeeded.
    std::optional<uint64_t> fileNumber;
    std::optional<int32_t> device;

    bool operator==(const ExtractedItem&) const = default;
    uint64_t hash() const;
};

}  // namespace kel
