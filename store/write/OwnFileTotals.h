// What the list writer learns of each folder's own files while it writes
// them, so that finishing a list needs no pass over its rows: the numbers
// are those the grouped query over the stored rows would give (file count
// per kind, summed sizes, newest and oldest dates), and the file rows that
// share their inode with another (hard links, which count once in totals).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/CellValue.h"
#include "model/FileKind.h"
#include "store/folders/FolderTotals.h"

namespace kel {

class OwnFileTotals {
  public:
    // A stored cell as the query reads it: its storage-class bit (as the
    // cell codec reports it) and the cell, or nothing when there is none.
    struct StoredCell {
        uint8_t storageClass = 0;
        const CellValue* cell = nullptr;
    };

    // One file row, not a folder's own row, placed in `folder`.
    void add(int64_t folder, FileKind kind, StoredCell size, StoredCell date);
    // Each folder's own totals, as the roll-up takes them.
    std::unordered_map<int64_t, FolderAccumulator> accumulators() const;

    // One file row (not a folder's own row) with its inode and the list's
    // number of its volume.
    void addIdentity(int64_t row, uint64_t inode, int64_t volume);
    // The rows whose inode and volume another row has too, ascending; the
    // identities are given up (the call is made once, when finishing).
    std::vector<int64_t> takeRowsSharingAnInode();

  private:
    struct Folder {
        std::array<int64_t, kFileKindCount> files{};
        // Summed as SQLite's total() sums: in doubles.
        std::array<double, kFileKindCount> sizes{};
        std::optional<double> newest;
        std::optional<double> oldest;
        int64_t newestRows = 0;
        int64_t oldestRows = 0;
    };
    std::unordered_map<int64_t, Folder> folders_;
    struct Identity {
        uint64_t inode = 0;
        int64_t volume = 0;
        int64_t row = 0;
    };
    std::vector<Identity> identities_;
};

}  // namespace kel
