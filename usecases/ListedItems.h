// The items of a list's rows as the mover needs them: what the list's
// records say each item was (path, scan root, kind, inode, size), read
// from the library rather than from what a layout shows. Every window path
// that moves a listed file (the row menu and keys, the checked rows, and
// the screens that bin or replace listed files) takes its items from here
// and hands them to BinMover::moveScanned, which reaches each one from its
// scan root without following links and moves it only while it is still
// what was recorded.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/ScannedItem.h"
#include "usecases/RowTarget.h"

namespace kel {

class FileStore;

struct ListedItem {
    // Nothing when the row is gone from the list, or the item is refused.
    std::optional<ScannedItem> item;
    // Why the item is refused before it is looked at on disk.
    std::optional<std::string> refusal;
};

// One entry per target, in order. A target with a row takes its record; a
// folder without a row (the tree's) is a folder below the list's root
// (`listRoots`) that holds it. A record without a scan root is reached
// from that list root too; an item below none of them is refused
// (kScannedItemOutside). Reads the store: a pool thread. Callers with many
// targets take them a chunk at a time, so the items of a million rows are
// never held at once.
std::vector<ListedItem> listedItemsOf(FileStore& store, std::span<const RowTarget> targets,
                                      const std::vector<FilePath>& listRoots);

// An item refused or left where it is, for the result alert.
struct BinRefusal {
    FilePath path;
    std::string reason;
    bool operator==(const BinRefusal&) const = default;
};

}  // namespace kel
