// The folder tree of a stored list as the `folder` table keeps it: reading
// folder rows back as nodes, the key range of one folder's subtree, and the
// parent and depth of every folder of a list. Every operation runs on a
// connection the caller already holds inside a read or write.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "store/db/Connection.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct Hierarchy {
    struct Parents {
        std::unordered_map<int64_t, int64_t> parent;  // folders with a parent only
        std::unordered_map<int64_t, int64_t> depth;
        std::vector<int64_t> ids;  // every folder of the list, in no set order
    };
    static Parents loadParents(db::Connection& c, ListID list);
    // The tree's folders, deepest first (so that adding each into its
    // parent in this order rolls totals up in one pass).
    static std::vector<int64_t> deepestFirst(const Parents& tree);

    // The folder columns both folder reads select, in order.
    static const char* folderColumns();
    // A row selected with folderColumns() as a node; aggregates only when
    // computed, kind totals only when they add up to the total file count.
    static FolderNode decodeNode(const db::Row& row);
};

}  // namespace kel
