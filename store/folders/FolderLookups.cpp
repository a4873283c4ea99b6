// The folders of a stored list as nodes: by identifier, by path, the top
// folders, the chain above a folder, a subtree and the whole list. Each
// operation is one read, so a chain or a subtree comes from one snapshot.
#include <algorithm>
#include <string>

#include "model/TrailingSlashes.h"
#include "store/folders/FolderHierarchy.h"
#include "store/folders/Folders.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

std::vector<FolderNode> decodeAll(db::StatementLease& s) {
    std::vector<FolderNode> nodes;
    while (s.step()) nodes.push_back(Hierarchy::decodeNode(s.row()));
    return nodes;
}

std::string folderSelect(std::string_view where) {
    return std::string(Hierarchy::folderColumns()) + "FROM folder WHERE " + std::string(where);
}

}  // namespace

FolderNode Folders::folder(FolderID folder) {
    return library_.performRead([&](db::Connection& c) { return fetchFolder(c, folder); });
}

std::optional<FolderNode> Folders::folderAtPath(ListID list, const FilePath& path) {
    // Stored folder paths never end in a separator ("/" alone excepted).
    std::string normalised(withoutTrailingSlashes(path.bytes()));
    static const std::string sql = folderSelect("list_id = ? AND path = ?");
    return library_.performRead([&](db::Connection& c) -> std::optional<FolderNode> {
        db::StatementLease s = c.query(sql, list.rawValue, FilePath(std::move(normalised)));
        if (!s.step()) return std::nullopt;
        return Hierarchy::decodeNode(s.row());
    });
}

std::vector<FolderNode> Folders::rootFolders(ListID list) {
    static const std::string sql =
        folderSelect("list_id = ? AND parent_id IS NULL ORDER BY order_key");
    return library_.performRead([&](db::Connection& c) {
        db::StatementLease s = c.query(sql, list.rawValue);
        return decodeAll(s);
    });
}

std::vector<FolderNode> Folders::ancestors(FolderID folder) {
    static const std::string sql = folderSelect("id = ?");
    return library_.performRead([&](db::Connection& c) {
        std::vector<FolderNode> chain;
        std::optional<FolderID> next = fetchFolder(c, folder).parentID;
        while (next) {
            db::StatementLease s = c.query(sql, next->rawValue);
            if (!s.step()) throw FileStoreError::folderNotFound(*next);
            chain.push_back(Hierarchy::decodeNode(s.row()));
            next = chain.back().parentID;
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    });
}

std::vector<FolderNode> Folders::subtreeFolders(FolderID folder) {
    static const std::string sql =
        folderSelect("list_id = ? AND order_key >= ? AND order_key < ? ORDER BY order_key");
    return library_.performRead([&](db::Connection& c) {
        auto [lower, upper] = folderKeyRange(c, folder);
        db::StatementLease s =
            c.query(sql, folder.list().rawValue, db::Blob(lower), db::Blob(upper));
        return decodeAll(s);
    });
}

std::vector<FolderNode> Folders::allFolders(ListID list) {
    static const std::string sql = folderSelect("list_id = ? ORDER BY order_key");
    return library_.performRead([&](db::Connection& c) {
        db::StatementLease s = c.query(sql, list.rawValue);
        return decodeAll(s);
    });
}

std::vector<Folders::FolderPlace> Folders::folderPlaces(ListID list) {
    // The list's range of the table in order, as the roll-up of totals
    // reads it, and only the columns wanted.
    static const std::string sql =
        "SELECT path, flags FROM folder WHERE id BETWEEN ? AND ? AND +list_id = ?";
    return library_.performRead([&](db::Connection& c) {
        std::vector<FolderPlace> places;
        db::StatementLease s =
            c.query(sql, listLowerBound(list), listUpperBound(list), list.rawValue);
        while (s.step()) {
            const db::Row row = s.row();
            const int64_t flags = row.int64(1);
            places.push_back({readFileSystemBytes(row, 0), (flags & 1) != 0, (flags & 4) != 0});
        }
        return places;
    });
}

}  // namespace kel
