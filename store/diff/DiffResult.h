// The outcome of one comparison of a base (older) and a target (newer)
// list. Built once by the comparison engine and then only read: it is
// shared as std::shared_ptr<const DiffResult> and may be read from several
// threads at once without locking.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Json.h"
#include "store/diff/ChangeEntry.h"
#include "store/diff/DiffSummary.h"
#include "store/diff/FolderChange.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct DiffResult {
    KelvaneInfo base;  // as read when the comparison ran
    KelvaneInfo target;
    DiffSummary summary;
    // Sorted by path (canonically composed, byte order), then change type.
    std::vector<ChangeEntry> entries;
    // Folder path inside the scanned folder (canonical form: composed when
    // UTF-8, raw bytes otherwise; "" is the scanned folder) → its changes.
    // Folders without any change are absent.
    std::map<std::string, FolderChanges> folders;

    // The changes of the folder at `path` (any canonically equivalent
    // spelling), or nothing.
    std::optional<FolderChanges> folderChanges(std::string_view path) const;
    std::optional<FolderChanges> folderChanges(const FolderNode& folder) const {
        return folderChanges(folder.relativePath.bytes());
    }
};

using DiffResultPtr = std::shared_ptr<const DiffResult>;

// The form paths are matched and grouped in: the bytes themselves when they
// are ASCII, else storepath::canonicalKey (composed UTF-8; ill-formed bytes
// kept as they are).
std::string comparisonKey(std::string_view path);

// JSON of a result (what `kelvane compare --json` prints): "base", "target"
// (list numbers), "summary", "changedCount", "entries" (only with
// `includeEntries`) and "folders". Paths are lossy UTF-8 text.
Json toJson(const DiffResult& result, bool includeEntries);
Json toJson(const ChangeEntry& entry);
Json toJson(const FolderChange& change);

}  // namespace kel
