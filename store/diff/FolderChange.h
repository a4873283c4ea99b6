// The changes under one folder of a comparison: `direct` counts the items
// directly in it, `total` everything below it (direct ones included).
#pragma once

#include <cstdint>

#include "store/types/ChangeType.h"

namespace kel {

struct FolderChange {
    int64_t added = 0;
    int64_t removed = 0;
    int64_t modified = 0;
    int64_t movedIn = 0;
    int64_t movedOut = 0;
    int64_t renamed = 0;
    int64_t unknown = 0;
    int64_t bytesDelta = 0;  // net change in bytes

    // True when the seven counts add up to zero; bytesDelta does not count.
    bool isEmpty() const {
        return added + removed + modified + movedIn + movedOut + renamed + unknown == 0;
    }

    // One recorded item of `type` with the target size tS and base size bS:
    // added +tS, removed −bS, modified tS − bS, unknown leaves the bytes.
    // Other types change nothing.
    void apply(ChangeType type, int64_t targetSize, int64_t baseSize) {
        switch (type) {
            case ChangeType::added:
                added += 1;
                bytesDelta += targetSize;
                break;
            case ChangeType::removed:
                removed += 1;
                bytesDelta -= baseSize;
                break;
            case ChangeType::modified:
                modified += 1;
                bytesDelta += targetSize - baseSize;
                break;
            case ChangeType::unknown:
                unknown += 1;
                break;
            case ChangeType::moved:
            case ChangeType::unchanged:
                break;
        }
    }

    bool operator==(const FolderChange&) const = default;
};

struct FolderChanges {
    FolderChange direct;
    FolderChange total;
    bool operator==(const FolderChanges&) const = default;
};

}  // namespace kel
