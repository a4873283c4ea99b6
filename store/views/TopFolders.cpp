// Per-folder numbers of a view for the outline (rows directly in a folder
// and in its subtree, and their bytes), the folders holding matches in tree
// order, and the largest folders by their stored totals. One read of each
// row's folder, flags and size counts the rows per folder (or one grouped
// statement, where only SQL's sums give the same bytes); the roll-up up the
// folder tree is done in memory on the list's parent map.
#include <algorithm>

#include "store/folders/FolderHierarchy.h"
#include "store/folders/FolderTotals.h"
#include "store/folders/Folders.h"
#include "store/format/ExactReal.h"
#include "store/format/IdentifierList.h"
#include "store/format/SizeSQL.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/KindFolderMatches.h"
#include "store/views/TreeOrderedMatches.h"
#include "store/views/ViewSQL.h"

namespace kel {

namespace {

// Folder numbers below this are counted in a table indexed by number (4
// bytes each at most), the rest through a hash map.
constexpr uint64_t kDenseFolderNumbers = uint64_t(1) << 22;

// Each folder's rows of the view (folder rows among them) and their bytes,
// in ascending folder id order, counted in memory as the grouped SQL sums
// count them: folder ids, flags and sizes stored as integers, sizes of
// other classes counting as nothing, each folder's partial byte sums within
// ±2^53 so that its sum of reals is exact. Nothing when a row falls outside
// that (a size stored as a real, rounded by SQL; anything else not stored
// as an integer).
std::optional<std::vector<std::pair<FolderID, Views::MatchCount>>> countedDirectMatches(
    db::Connection& c, const ViewSQL& sql, ListID list) {
    std::vector<std::pair<FolderID, Views::MatchCount>> direct;
    // Where each folder's entry is: by folder number for the list's own
    // folders (numbered densely from 0 as they are inserted), by id for
    // any other.
    const int64_t lowest = listLowerBound(list);
    std::vector<uint32_t> byNumber;  // entry + 1; 0 for none yet
    std::unordered_map<int64_t, size_t> byID;
    auto entryOf = [&](int64_t id) -> Views::MatchCount& {
        const uint64_t number = uint64_t(id) - uint64_t(lowest);
        if (number < kDenseFolderNumbers) {
            if (number >= byNumber.size())
                byNumber.resize(std::max<size_t>(number + 1, byNumber.size() * 2));
            uint32_t& at = byNumber[number];
            if (at == 0) {
                direct.emplace_back(FolderID(id), Views::MatchCount{});
                at = uint32_t(direct.size());
            }
            return direct[at - 1].second;
        }
        auto [at, added] = byID.emplace(id, direct.size());
        if (added) direct.emplace_back(FolderID(id), Views::MatchCount{});
        return direct[at->second].second;
    };
    db::Statement s = sql.select(c, "folder_id, flags, c_size", " AND folder_id IS NOT NULL");
    while (s.step()) {
        const db::Row row = s.row();
        sqlite3_value* folder = row.value(0);
        sqlite3_value* flags = row.value(1);
        if (sqlite3_value_type(folder) != SQLITE_INTEGER ||
            sqlite3_value_type(flags) != SQLITE_INTEGER)
            return std::nullopt;
        Views::MatchCount& m = entryOf(sqlite3_value_int64(folder));
        ++m.direct;
        if (sqlite3_value_int64(flags) & 4) continue;
        sqlite3_value* size = row.value(2);
        if (sqlite3_value_type(size) == SQLITE_FLOAT) return std::nullopt;
        if (sqlite3_value_type(size) != SQLITE_INTEGER) continue;
        const int64_t bytes = sqlite3_value_int64(size);
        if (bytes > kLargestExactReal || bytes < -kLargestExactReal) return std::nullopt;
        m.bytes += bytes;
        if (m.bytes > kLargestExactReal || m.bytes < -kLargestExactReal) return std::nullopt;
    }
    std::sort(direct.begin(), direct.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, m] : direct) m.total = m.direct;
    return direct;
}

// The same by the grouped SQL sums.
std::vector<std::pair<FolderID, Views::MatchCount>> summedDirectMatches(db::Connection& c,
                                                                        const ViewSQL& sql) {
    std::vector<std::pair<FolderID, Views::MatchCount>> direct;
    // Folder rows count as rows when the view has them, never as bytes.
    db::Statement s = sql.select(c,
                                 "folder_id, count(*), total(CASE WHEN flags & 4 = 0 THEN " +
                                     std::string(kRoundedSizeSQL) + " END)",
                                 " AND folder_id IS NOT NULL GROUP BY folder_id");
    while (s.step()) {
        db::Row row = s.row();
        const int64_t n = row.int64(1);
        direct.emplace_back(FolderID(row.int64(0)),
                            Views::MatchCount{n, n, saturatingInt64(row.real(2))});
    }
    return direct;
}

// Below this many matched folders they are read by id.
constexpr size_t kFewMatchedFolders = 256;

// Tree order: order keys compared byte by byte as unsigned values, a prefix
// first, then ids; the order SQL gives to "ORDER BY CAST(order_key AS
// BLOB), id". A folder counted but gone since is left out.
std::vector<FolderMatch> matchesByIdentifiers(
    db::Connection& c, const std::vector<FolderID>& folders,
    const std::unordered_map<FolderID, Views::MatchCount>& counts) {
    std::vector<FolderMatch> out;
    out.reserve(folders.size());
    db::Statement s = c.prepare(std::string(Hierarchy::folderColumns()) +
                                "FROM folder WHERE id IN (SELECT value FROM json_each(?)) "
                                "ORDER BY CAST(order_key AS BLOB), id");
    s.bindText(1, identifierArrayJSON(folders));
    while (s.step()) {
        FolderNode node = Hierarchy::decodeNode(s.row());
        auto m = counts.find(node.id);
        if (m == counts.end()) continue;
        const Views::MatchCount& n = m->second;
        out.push_back(FolderMatch{std::move(node), n.direct, n.total, n.bytes});
    }
    return out;
}

// The same for folders that all lie in the list's identifier range, read
// in one pass over that range (only the matched ones decoded) and put in
// the same order here.
std::vector<FolderMatch> matchesByListScan(
    db::Connection& c, ListID list, const std::unordered_map<FolderID, Views::MatchCount>& counts) {
    TreeOrderedMatches matches;
    db::Statement s =
        c.prepare(std::string(Hierarchy::folderColumns()) +
                  ", CAST(order_key AS BLOB) FROM folder WHERE " + listRangeCondition(list));
    while (s.step()) {
        const db::Row row = s.row();
        auto m = counts.find(FolderID(row.int64(0)));
        if (m == counts.end() || m->second.total < 1) continue;
        const Views::MatchCount& n = m->second;
        matches.add(row.blobView(18),
                    FolderMatch{Hierarchy::decodeNode(row), n.direct, n.total, n.bytes});
    }
    return std::move(matches).take();
}

}  // namespace

std::unordered_map<FolderID, Views::MatchCount> Views::matchCounts(db::Connection& c,
                                                                   const ViewSpec& view) {
    ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
    sql.narrowToPrecomputedMatches(c);
    std::unordered_map<FolderID, MatchCount> counts;
    std::optional<std::vector<std::pair<FolderID, MatchCount>>> counted =
        countedDirectMatches(c, sql, view.list);
    const std::vector<std::pair<FolderID, MatchCount>> direct =
        counted ? std::move(*counted) : summedDirectMatches(c, sql);
    for (const auto& [folder, m] : direct) counts.emplace(folder, m);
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

std::vector<FolderMatch> Views::folderMatches(const ViewSpec& view,
                                              const CancellationToken& cancel) {
    return performViewRead(
        view,
        [&](db::Connection& c, const ViewSQL& sql) {
            if (std::optional<std::vector<FolderMatch>> byKind =
                    folderMatchesFromKindTotals(c, view, sql))
                return std::move(*byKind);
            const std::unordered_map<FolderID, MatchCount> counts = matchCounts(c, view);
            std::vector<FolderID> folders;
            bool inList = true;
            for (const auto& [id, m] : counts) {
                if (m.total < 1) continue;
                folders.push_back(id);
                inList = inList && id.rawValue >= listLowerBound(view.list) &&
                         id.rawValue <= listUpperBound(view.list);
            }
            if (folders.empty()) return std::vector<FolderMatch>{};
            // An eighth of the list's folders or more: one pass over its
            // range of the folder table, sorted here, costs less than
            // finding each by id and having SQLite sort whole rows.
            // (The list's folder count is 0 until its first totals.)
            const int64_t listFolders =
                c.fetchOne<int64_t>("SELECT folder_count FROM list WHERE id = ?",
                                    view.list.rawValue)
                    .value_or(0);
            if (inList && folders.size() >= kFewMatchedFolders && listFolders > 0 &&
                int64_t(folders.size()) >= listFolders / 8)
                return matchesByListScan(c, view.list, counts);
            return matchesByIdentifiers(c, folders, counts);
        },
        cancel);
}

std::vector<FolderNode> Views::topFolders(std::optional<FolderID> folder,
                                          std::optional<ListID> list, int64_t limit,
                                          bool childrenOnly) {
    if (!folder && !list) return {};
    const std::string tail = " ORDER BY total_bytes DESC, order_key LIMIT " +
                             std::to_string(std::max<int64_t>(limit, 0));
    const std::string select = std::string(Hierarchy::folderColumns()) + "FROM folder WHERE ";
    return library_.performRead([&](db::Connection& c) {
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
            auto [key, bound] = Folders::folderKeyRange(c, *folder);
            s = c.prepare(select + "list_id = ? AND order_key > ? AND order_key < ?" + tail);
            s->bindAll(folder->list().rawValue, db::Blob(key), db::Blob(bound));
        }
        std::vector<FolderNode> out;
        while (s->step()) out.push_back(Hierarchy::decodeNode(s->row()));
        return out;
    });
}

}  // namespace kel
