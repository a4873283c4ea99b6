// The items of the tree layout's outline: one node per folder or file row,
// made once per key and kept for the model's life, so that the view keeps
// expansion and selection by item across reloads.
//
// A folder's children are its entries in display order: a child folder's
// node, or a file row id with its place among the folder's files. File
// nodes are made only when a file row's node is asked for (its cells drawn,
// the row selected), not for its index, so a folder of 100,000 files costs
// its ids, not 100,000 objects.
//
// Threading: main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {

// Which row an item stands for; hashable for the sets of selected keys.
struct TreeKey {
    enum class Kind : uint8_t { top, folder, file };
    Kind kind = Kind::top;
    int64_t id = 0;

    static TreeKey folder(FolderID folder) { return {Kind::folder, folder.rawValue}; }
    static TreeKey file(RowID row) { return {Kind::file, row.rawValue}; }
    bool isFolder() const { return kind == Kind::folder; }
    bool isFile() const { return kind == Kind::file; }
    FolderID folderID() const { return FolderID(id); }
    RowID rowID() const { return RowID(id); }

    bool operator==(const TreeKey&) const = default;
};

struct TreeNode;

// One entry under a folder: a folder's node, or a file row.
struct TreeChild {
    TreeNode* folder = nullptr;
    RowID file;
    int64_t filePosition = 0;
};

struct TreeNode {
    TreeKey key;
    // Present exactly for folders; the node read last.
    std::optional<FolderNode> folder;
    // The node it is shown under (the model's hidden top node for the top
    // level); set each time it is placed.
    TreeNode* parent = nullptr;
    // Its row under `parent` as last placed.
    int row = 0;
    // Absent while not loaded; empty when loaded and nothing is inside.
    std::optional<std::vector<TreeChild>> children;
    // The file rows among `children`, in display order.
    std::vector<RowID> fileIDs;
    // A file's index in its parent's fileIDs.
    int64_t filePosition = 0;
    // The reload serial of the children read in flight, 0 for none.
    uint64_t loadingSerial = 0;

    bool isFolder() const { return folder.has_value(); }
    const FolderAggregates* aggregates() const {
        return folder && folder->aggregates ? &*folder->aggregates : nullptr;
    }
    // The row id the item acts on: a file's own, a folder's own row.
    std::optional<RowID> rowID() const {
        if (key.isFile()) return key.rowID();
        return folder ? folder->rowID : std::nullopt;
    }
};

}  // namespace kel

template <>
struct std::hash<kel::TreeKey> {
    size_t operator()(const kel::TreeKey& k) const noexcept {
        return std::hash<int64_t>()(k.id) * 3 + size_t(k.kind);
    }
};
