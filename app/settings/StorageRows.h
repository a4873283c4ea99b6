// What takes the space in the library, as the Storage tab lists it: one row
// per tracked folder with its scans under it, newest first, and one per
// plain list; sizes are estimates from each list's row count (the library's
// used bytes shared out per stored row), so no list is measured on its own.
// The texts of the tab's header and of its delete confirmation.
//
// Pure functions over plain values; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/TimePoint.h"
#include "store/history/StorageInfo.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct StorageRow {
    enum class Kind { folder, list };

    // "folder.<TrackedFolderID>" or "list.<ListID>": the row's identity.
    std::string id;
    Kind kind = Kind::list;
    // The folder's or the list's raw identifier, as `kind` says.
    int64_t target = 0;
    std::string name;
    std::optional<std::string> detail;
    std::string symbol;
    int64_t rows = 0;
    int64_t bytes = 0;
    // A folder's scans; absent for lists and for folders without scans.
    std::optional<std::vector<StorageRow>> children;

    bool operator==(const StorageRow&) const = default;
};

// A tracked folder as the tab needs it: its display name, its path and its
// scans newest first (AppModel::folderScans).
struct StorageFolder {
    TrackedFolderID id;
    std::string name;
    std::string path;
    std::vector<KelvaneInfo> scans;
};

struct StorageSnapshot {
    std::vector<StorageFolder> folders;
    // Every stored list, scans of tracked folders included.
    std::vector<KelvaneInfo> lists;
    // The list a running scan writes into; left out everywhere.
    std::optional<ListID> runningList;
};

// The name of a scan made at a date: "Today at 09:41", "Yesterday at …".
using ScanDateText = std::function<std::string(TimePoint)>;

// The used bytes (file − free, the log not counted) per stored row of all
// lists; 0 without a measurement or without rows.
double storageBytesPerRow(const std::vector<KelvaneInfo>& lists,
                          const std::optional<StorageInfo>& info);
// rows × perRow, the fraction dropped.
int64_t estimatedBytes(int64_t rows, double perRow);

// The table's top-level rows: larger estimates first, equal ones by name in
// plain byte order; a folder's scans stay newest first.
std::vector<StorageRow> storageRows(const StorageSnapshot& snapshot, double bytesPerRow,
                                    const ScanDateText& scanName);

// What a delete removes, in table order: a selected top-level row whole,
// else its selected children.
std::vector<StorageRow> selectedStorageRows(const std::vector<StorageRow>& rows,
                                            const std::set<std::string>& selection);

// The screens' byte count of the settings window ("1.2 MB", "Zero KB").
std::string storageByteText(int64_t bytes);

// "Delete “NAME” and free about SIZE?" or "Delete N items and free about SIZE?".
std::string storageDeleteTitle(const std::vector<StorageRow>& selected);
// Below it: "It is removed from your library…" for one scan or list,
// "They are removed…" for several or a folder's scans.
std::string storageDeleteMessage(const std::vector<StorageRow>& selected);

// Free space above this many bytes is worth a sentence of its own.
inline constexpr int64_t kStorageFreeNoteThreshold = 16 * 1024 * 1024;
// "Library uses …" before a measurement, else "Library uses SIZE" (file and log).
std::string storageHeaderTitle(const std::optional<StorageInfo>& info);
// The estimate note, or "SIZE of it is free space left by deleted lists.
// Compact gives it back." once the free space passes the threshold.
std::string storageHeaderNote(const std::optional<StorageInfo>& info);
// The result of a compaction that started at `before` bytes and measured
// `after`: "Nothing more to free." or "Freed SIZE.".
std::string storageFreedText(int64_t before, const StorageInfo& after);

inline constexpr const char* kStorageWorking = "Giving the space back to your computer\u2026";
inline constexpr const char* kStorageHint =
    "Select folders, scans or lists to delete. A folder takes all of its scans.";
inline constexpr const char* kCompactTip =
    "Give the free space left by deleted lists back to your computer. Takes a while for a big "
    "library.";

}  // namespace kel
