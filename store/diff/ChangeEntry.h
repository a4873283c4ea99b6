// One compared item of a comparison: its change, the details, its rows in
// the two lists, and its sizes. Paths are the stored bytes relative to the
// scanned folder (FilePath::text() shows them); the scanned folder itself is
// the empty path.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/FileKind.h"
#include "model/FilePath.h"
#include "store/types/ChangeType.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

struct ChangeEntry {
    ChangeType change = ChangeType::unchanged;
    ChangeDetail detail;
    std::optional<RowID> base;             // absent for added items and target-only unknowns
    std::optional<RowID> target;           // absent for removed items and base-only unknowns
    FilePath path;                         // for a moved item: its path in the target
    std::optional<FilePath> previousPath;  // a moved item's path in the base
    FileKind kind = FileKind::other;
    std::optional<int64_t> baseSize;
    std::optional<int64_t> targetSize;

    bool isFolder() const { return detail.contains(ChangeDetail::folder); }
    // The path's bytes before its last "/", or empty when it has none.
    std::string_view folder() const;
    // (targetSize or 0) − (baseSize or 0).
    int64_t sizeDelta() const;

    // Equal over all nine fields, paths compared under canonical equivalence.
    bool operator==(const ChangeEntry& o) const;
    uint64_t hash() const;
};

// The text of `path` before its last "/", or empty when it has none.
std::string_view folderOfPath(std::string_view path);
// The text after the last "/", or the whole text when it has none.
std::string_view nameOfPath(std::string_view path);

}  // namespace kel
