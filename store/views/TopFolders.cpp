// Per-folder numbers of a view for the outline (rows directly in a folder
// and in its subtree, and their bytes), the folders holding matches in tree
// order, and the largest folders by their stored totals. One grouped
// statement counts the rows per folder; the roll-up up the folder tree is
// done in memory on the list's parent map.
#include <algorithm>

#include "store/folders/FolderHierarchy.h"
#include "store/folders/FolderTotals.h"
#include "store/format/IdentifierList.h"
#include "store/format/SizeSQL.h"
#include "store/types/StoredBytes.h"
#include "store/views/ViewSQL.h"

namespace kel {

std::unordered_map<FolderID, FileStore::MatchCount> FileStore::matchCounts(db::Connection& c,
                                                                           const ViewSpec& view) {
    ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
    sql.narrowToPrecomputedMatches(c);
    std::unordered_map<FolderID, MatchCount> counts;
    std::vector<std::pair<FolderID, MatchCount>> direct;
    {
        // Folder rows count as rows when the view has them, never as bytes.
        db::Statement s = sql.select(c,
                                     "folder_id, count(*), total(CASE WHEN flags & 4 = 0 THEN " +
                                         std::string(kRoundedSizeSQL) + " END)",
                                     " AND folder_id IS NOT NULL GROUP BY folder_id");
        while (s.step()) {
            db::Row row = s.row();
            const int64_t n = row.int64(1);
            const MatchCount m{n, n, saturatingInt64(row.real(2))};
            direct.emplace_back(FolderID(row.int64(0)), m);
            counts.emplace(FolderID(row.int64(0)), m);
        }
    }
    if (direct.empty()) return counts;

    const Hierarchy::Parents tree = Hierarchy::loadParents(c, view.list);
    // Under a scope the numbers stay inside it: the scope folder's parent
    // and the folders above it are not credited.
    std::optional<int64_t> stop;
    if (view.scope) {
        auto parent = tree.parent.find(view.scope->rawValue);
        if (parent != tree.parent.end()) stop = parent->second;
    }
    for (const auto& [folder, m] : direct) {
        // A damaged parent chain that loops ends after as many steps as the
        // list has folders.
        size_t steps = tree.ids.size();
        for (auto up = tree.parent.find(folder.rawValue); up != tree.parent.end() && steps-- > 0;
             up = tree.parent.find(up->second)) {
            if (stop && up->second == *stop) break;
            MatchCount& a = counts[FolderID(up->second)];
            a.total += m.direct;
            a.bytes = saturatingAdd(a.bytes, m.bytes);
        }
    }
    return counts;
}

std::unordered_map<FolderID, db::Bytes> FileStore::orderKeys(db::Connection& c,
                                                             const std::vector<FolderID>& folders) {
    std::unordered_map<FolderID, db::Bytes> keys;
    if (folders.empty()) return keys;
    db::StatementLease s =
        c.query("SELECT id, order_key FROM folder WHERE id IN (SELECT value FROM json_each(?))",
                identifierArrayJSON(folders));
    while (s.step()) keys.emplace(FolderID(s.row().int64(0)), s.row().blob(1));
    return keys;
}

std::vector<FolderMatch> FileStore::folderMatches(const ViewSpec& view) {
    return performViewRead(view, [&](db::Connection& c, const ViewSQL&) {
        const std::unordered_map<FolderID, MatchCount> counts = matchCounts(c, view);
        std::vector<FolderID> folders;
        for (const auto& [id, m] : counts)
            if (m.total >= 1) folders.push_back(id);
        std::unordered_map<FolderID, FolderNode> nodes = fetchFolders(c, folders);
        const std::unordered_map<FolderID, db::Bytes> keys = orderKeys(c, folders);

        // Order keys compare byte by byte as unsigned values, a prefix
        // first: tree order. A folder without a key sorts as the empty key.
        static const db::Bytes none;
        auto keyOf = [&](FolderID id) -> const db::Bytes& {
            auto k = keys.find(id);
            return k == keys.end() ? none : k->second;
        };
        std::sort(folders.begin(), folders.end(), [&](FolderID a, FolderID b) {
            const db::Bytes &x = keyOf(a), &y = keyOf(b);
            if (x != y) return x < y;
            return a < b;
        });

        std::vector<FolderMatch> out;
        out.reserve(folders.size());
        for (FolderID id : folders) {
            // A folder counted but gone since is left out.
            auto node = nodes.find(id);
            if (node == nodes.end()) continue;
            const MatchCount& m = counts.at(id);
            out.push_back(FolderMatch{std::move(node->second), m.direct, m.total, m.bytes});
        }
        return out;
    });
}

std::vector<FolderNode> FileStore::topFolders(std::optional<FolderID> folder,
                                              std::optional<ListID> list, int64_t limit,
                                              bool childrenOnly) {
    if (!folder && !list) return {};
    const std::string tail = " ORDER BY total_bytes DESC, order_key LIMIT " +
                             std::to_string(std::max<int64_t>(limit, 0));
    const std::string select = std::string(Hierarchy::folderColumns()) + "FROM folder WHERE ";
    return performRead([&](db::Connection& c) {
        std::optional<db::Statement> s;
        if (!folder) {
            s = c.prepare(select +
                          (childrenOnly ? "list_id = ? AND parent_id IS NULL" : "list_id = ?") +
                          tail);
            s->bindAll(list->rawValue);
        } else if (childrenOnly) {
            s = c.prepare(select + "parent_id = ?" + tail);
            s->bindAll(folder->rawValue);
        } else {
            // The whole subtree without the folder itself.
            auto [key, bound] = folderKeyRange(c, *folder);
            s = c.prepare(select + "list_id = ? AND order_key > ? AND order_key < ?" + tail);
            s->bindAll(folder->list().rawValue, db::Blob(key), db::Blob(bound));
        }
        std::vector<FolderNode> out;
        while (s->step()) out.push_back(Hierarchy::decodeNode(s->row()));
        return out;
    });
}

}  // namespace kel
