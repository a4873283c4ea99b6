/*
 * Turns rows of the folder table into nodes and puts a list's folder tree in the order its totals
 * roll up. Both folder fetches build their SQL on folderColumns() and pass what they read to
 * decodeNode, which goes by column position, so the column list and the decoder must change
 * together. loadParents fills the maps that deepestFirst then sorts by. No folder data is kept
 * here between calls.
 */
#include "store/folders/FolderHierarchy.h"

#include <algorithm>
#include <string>

#include "model/TimePoint.h"
#include "store/folders/FolderTotals.h"
#include "store/folders/Folders.h"
#include "store/format/IdentifierList.h"
#include "store/format/TreeKey.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"

namespace kel {

const char* Hierarchy::folderColumns() {
    return "SELECT id, parent_id, row_id, root, name, depth, path, rel_path, flags, direct_files, "
           "total_files, "
           "direct_folders, total_folders, direct_bytes, total_bytes, newest_modified, "
           "oldest_modified, "
           "kind_totals ";
}

FolderNode Hierarchy::decodeNode(const db::Row& row) {
    FolderNode node;
    int64_t flags = row.int64(8);
    if (std::optional<int64_t> parent = row.optionalInt64(1)) node.parentID = FolderID(*parent);
    if (std::optional<int64_t> rowID = row.optionalInt64(2)) node.rowID = RowID(*rowID);
    // A NULL direct_files stands for totals that were never computed, and the node then has no
    // aggregates at all rather than zeros.
    if (!row.isNull(9)) {
        FolderAggregates a;
        a.directFiles = row.int64(9);
        a.totalFiles = row.int64(10);
        a.directFolders = row.int64(11);
        a.totalFolders = row.int64(12);
        a.directBytes = row.int64(13);
        a.totalBytes = row.int64(14);
        if (std::optional<double> newest = row.optionalReal(15))
            a.newestModified = TimePoint::fromReferenceSeconds(*newest);
        if (std::optional<double> oldest = row.optionalReal(16))
            a.oldestModified = TimePoint::fromReferenceSeconds(*oldest);
        if (!row.isNull(17)) {
            DecodedKindTotals decoded = decodeKindTotals(row.blobView(17));
            int64_t sum = 0;
            std::map<FileKind, KindTotals> totals;
            for (size_t k = 0; k < kFileKindCount; ++k) {
                if (!decoded.present[k]) continue;
                sum = saturatingAdd(sum, decoded.files[k]);
                totals[kAllFileKinds[k]] = KindTotals{decoded.files[k], decoded.bytes[k]};
            }
            // Kinds that sum to 3 + 2 files are kept beside a total of 5 but dropped beside a
            // total of 6, while the other totals stay in use either way.
            if (sum == a.totalFiles) a.kindTotals = std::move(totals);
        }
        node.aggregates = std::move(a);
    }
    node.id = FolderID(row.int64(0));
    node.rootIndex = row.int64(3);
    node.name = readFileSystemBytes(row, 4);
    node.depth = row.int64(5);
    node.path = readFilePath(row, 6);
    node.relativePath = readFilePath(row, 7);
    // Each flag is its own bit: a value of 5 sets isPackage and isDroppedFilesParent but not
    // isScanRoot.
    node.isPackage = flags & 1;
    node.isScanRoot = flags & 2;
    node.isDroppedFilesParent = flags & 4;
    return node;
}

FolderNode Folders::fetchFolder(db::Connection& c, FolderID folder) {
    static const std::string sql =
        std::string(Hierarchy::folderColumns()) + "FROM folder WHERE id = ?";
    db::StatementLease s = c.query(sql, folder.rawValue);
    if (!s.step()) throw FileStoreError::folderNotFound(folder);
    return Hierarchy::decodeNode(s.row());
}

// An identifier without a row is simply missing from the result, where fetchFolder throws. One
// named twice still gives one entry, since IN matches a row once.
std::unordered_map<FolderID, FolderNode> Folders::fetchFolders(
    db::Connection& c, const std::vector<FolderID>& folders) {
    std::unordered_map<FolderID, FolderNode> out;
    if (folders.empty()) return out;
    static const std::string sql = std::string(Hierarchy::folderColumns()) +
                                   "FROM folder WHERE id IN (SELECT value FROM json_each(?))";
    db::StatementLease s = c.query(sql, identifierArrayJSON(folders));
    while (s.step()) {
        FolderNode node = Hierarchy::decodeNode(s.row());
        // Copied first because the node is moved from in the same call that needs its identifier.
        FolderID id = node.id;
        out.emplace(id, std::move(node));
    }
    return out;
}

std::pair<db::Bytes, db::Bytes> Folders::folderKeyRange(db::Connection& c, FolderID folder) {
    std::optional<std::optional<db::Bytes>> key = c.fetchOne<std::optional<db::Bytes>>(
        "SELECT order_key FROM folder WHERE id = ?", folder.rawValue);
    // The outer optional is empty when there is no row, the inner one when order_key is NULL;
    // either way there is no range to give.
    if (!key || !*key) throw FileStoreError::folderNotFound(folder);
    // Must be computed before the return moves the key's bytes away.
    db::Bytes upper = TreeKey::upperBound(**key);
    return {std::move(**key), std::move(upper)};
}

std::vector<int64_t> Hierarchy::deepestFirst(const Parents& tree) {
    std::vector<std::pair<int64_t, int64_t>> byDepth;  // (depth, id)
    byDepth.reserve(tree.ids.size());
    for (int64_t id : tree.ids) {
        auto d = tree.depth.find(id);
        // A folder whose depth is NULL has no entry in the map and sorts as 0, among the last.
        // Depths 0, 2, 1 come out as 2, 1, 0.
        byDepth.emplace_back(d == tree.depth.end() ? 0 : d->second, id);
    }
    std::sort(byDepth.begin(), byDepth.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int64_t> ids;
    ids.reserve(byDepth.size());
    for (const auto& entry : byDepth) ids.push_back(entry.second);
    return ids;
}

Hierarchy::Parents Hierarchy::loadParents(db::Connection& c, ListID list) {
    Parents out;
    // The list's folders lie in its identifier range: reading that range of
    // the table in order costs a fraction of visiting each row found
    // through a list_id index (which "+" keeps SQLite from choosing).
    static const std::string sql =
        "SELECT id, parent_id, depth FROM folder WHERE id BETWEEN ? AND ? AND +list_id = ?";
    db::StatementLease s = c.query(sql, listLowerBound(list), listUpperBound(list), list.rawValue);
    while (s.step()) {
        db::Row row = s.row();
        int64_t id = row.int64(0);
        out.ids.push_back(id);
        // Roots get no entry, which is how callers climbing the tree know to stop.
        if (!row.isNull(1)) out.parent[id] = row.int64(1);
        if (!row.isNull(2)) out.depth[id] = row.int64(2);
    }
    return out;
}

}  // namespace kel
