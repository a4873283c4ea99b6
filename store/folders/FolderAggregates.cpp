// The totals of every folder of a list, recomputed whole in one pass: one
// grouped query gives each folder's own files per kind, the folder tree
// adds the child folders and rolls everything up from the deepest folders,
// and one cached statement writes every folder row.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "store/folders/FolderExtremes.h"
#include "store/folders/FolderHierarchy.h"
#include "store/folders/FolderLinks.h"
#include "store/folders/FolderTotals.h"
#include "store/folders/Folders.h"
#include "store/format/IdentifierList.h"
#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

const char* kUpdateFolderTotalsSQL =
    "UPDATE folder SET direct_files = ?, total_files = ?, direct_folders = ?, total_folders = ?,\n"
    "  direct_bytes = ?, total_bytes = ?, newest_modified = ?, oldest_modified = ?, kind_totals = "
    "?\n"
    "WHERE id = ?";

// Each folder's own files per kind, with their bytes and dates; `where`
// narrows the list's rows further.
std::string groupedQuery(ListID list, std::string_view where = {}, std::string_view index = {}) {
    const std::string size =
        "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN CAST(round(c_size) AS "
        "INTEGER) END)";
    const std::string date = "(CASE typeof(c_date) WHEN 'real' THEN c_date END)";
    return "SELECT folder_id, kind, count(*), total(" + size + "), max(" + date + "), min(" + date +
           ")\n" + "FROM file" + (index.empty() ? "" : " INDEXED BY " + std::string(index)) +
           " WHERE " + std::string(where) + "id BETWEEN " + std::to_string(listLowerBound(list)) +
           " AND " + std::to_string(listUpperBound(list)) +
           " AND folder_id IS NOT NULL AND flags & 4 = 0\n" + "GROUP BY folder_id, kind";
}

// The grouped query for the folders named by a JSON array, read from the
// list's index of its files by folder when it has one: a wide folder's
// files are then a run of the index, not one table row each.
db::Statement prepareFolderGroups(db::Connection& c, ListID list) {
    const std::string where = "folder_id IN (SELECT value FROM json_each(?)) AND ";
    const std::string index = perListIndexName(list, kFolderAttributesIndex);
    if (c.indexExists(index)) {
        try {
            return c.prepare(groupedQuery(list, where, index));
        } catch (const db::DatabaseError&) {
            // an index of that name that can't serve: read the table
        }
    }
    return c.prepare(groupedQuery(list, where));
}

// Adds one row of the grouped query to its folder's direct totals.
void addGroupedRow(std::unordered_map<int64_t, FolderAccumulator>& direct, const db::Row& row) {
    int64_t kindNumber = row.int64(1);
    size_t kind = kindNumber >= 0 && kindNumber < int64_t(kFileKindCount) ? size_t(kindNumber) : 0;
    int64_t count = row.int64(2);
    int64_t bytes = saturatingInt64(row.real(3));
    FolderAccumulator& a = direct[row.int64(0)];
    a.files += count;
    a.kindFiles[kind] += count;
    a.bytes = saturatingAdd(a.bytes, bytes);
    a.kindBytes[kind] = saturatingAdd(a.kindBytes[kind], bytes);
    if (std::optional<double> newest = row.optionalReal(4))
        if (!a.newest || *newest > *a.newest) a.newest = newest;
    if (std::optional<double> oldest = row.optionalReal(5))
        if (!a.oldest || *oldest < *a.oldest) a.oldest = oldest;
    // The grouped query does not count the rows at a date extreme.
    if (a.newest || a.oldest) a.extremeRowsKnown = false;
}

void writeTotals(db::StatementLease& update, int64_t id, const FolderAccumulator& D,
                 const FolderAccumulator& T) {
    std::string kinds = encodeKindTotals(T.kindFiles, T.kindBytes);
    update->reset();
    update->bindAll(D.files, T.files, D.folders, T.folders, D.bytes, T.bytes, T.newest, T.oldest,
                    db::Blob(std::string_view(kinds)), id);
    update->run();
}

}  // namespace

void Folders::computeFolderAggregates(db::Connection& c, ListID list) {
    std::unordered_map<int64_t, FolderAccumulator> direct;
    {
        db::Statement s = c.prepare(groupedQuery(list));
        while (s.step()) addGroupedRow(direct, s.row());
    }
    if (keepsFolderExtremes(c)) countDirectExtremes(c, list, direct);
    computeFolderAggregates(c, list, std::move(direct), readLinkedFiles(c, list));
}

void Folders::computeFolderAggregates(db::Connection& c, ListID list,
                                      std::unordered_map<int64_t, FolderAccumulator> direct,
                                      const LinkedFiles& links) {
    Hierarchy::Parents tree = Hierarchy::loadParents(c, list);
    for (int64_t id : tree.ids) {
        auto parent = tree.parent.find(id);
        if (parent != tree.parent.end()) direct[parent->second].folders += 1;
    }

    std::unordered_map<int64_t, FolderAccumulator> total = direct;
    for (int64_t id : Hierarchy::deepestFirst(tree)) {
        auto parent = tree.parent.find(id);
        if (parent == tree.parent.end()) continue;
        FolderAccumulator child = total[id];
        total[parent->second].add(child);
    }
    discountLinkedNames(links, tree, direct, total);

    const FolderAccumulator empty;
    const bool extremes = keepsFolderExtremes(c);
    if (extremes) forgetFolderExtremes(c, list);
    db::StatementLease update = c.cached(kUpdateFolderTotalsSQL);
    for (int64_t id : tree.ids) {
        auto d = direct.find(id);
        auto t = total.find(id);
        const FolderAccumulator& D = d == direct.end() ? empty : d->second;
        const FolderAccumulator& T = t == total.end() ? empty : t->second;
        writeTotals(update, id, D, T);
        if (extremes && T.extremeRowsKnown) keepFolderExtremes(c, id, T);
    }
    update->reset();
    c.run("UPDATE list SET folder_count = ? WHERE id = ?", int64_t(tree.ids.size()), list.rawValue);
}

bool Folders::updateFolderAggregates(db::Connection& c, ListID list,
                                     const std::vector<int64_t>& changedFolders) {
    // The changed folders and every folder above them, with their depths.
    std::unordered_map<int64_t, std::optional<int64_t>> parentOf;
    std::vector<std::pair<int64_t, int64_t>> byDepth;  // (depth, id)
    {
        db::StatementLease up =
            c.cached("SELECT parent_id, depth FROM folder WHERE id = ? AND list_id = ?");
        for (int64_t start : changedFolders) {
            for (std::optional<int64_t> id = start; id && !parentOf.count(*id);) {
                up->reset();
                up->bindAll(*id, list.rawValue);
                // Rows whose folder has no row add to no folder.
                if (!up->step()) break;
                std::optional<int64_t> parent = up->row().optionalInt64(0);
                byDepth.emplace_back(up->row().int64(1), *id);
                parentOf.emplace(*id, parent);
                id = parent;
            }
        }
    }
    if (parentOf.empty()) return true;
    std::vector<int64_t> ids;
    for (const auto& [depth, id] : byDepth) ids.push_back(id);
    const std::string json = identifierArrayJSON([&] {
        std::vector<FolderID> folders;
        for (int64_t id : ids) folders.emplace_back(id);
        return folders;
    }());

    std::unordered_map<int64_t, FolderAccumulator> direct;
    {
        db::Statement s = prepareFolderGroups(c, list);
        s.bindText(1, json);
        while (s.step()) addGroupedRow(direct, s.row());
    }
    const bool extremes = keepsFolderExtremes(c);
    if (extremes) {
        for (int64_t id : ids) {
            FolderAccumulator& d = direct[id];
            if (d.newest) d.newestRows = directRowsAtDate(c, list, id, *d.newest);
            if (d.oldest) d.oldestRows = directRowsAtDate(c, list, id, *d.oldest);
            d.extremeRowsKnown = true;
        }
    }
    // Children that keep their totals add them as stored; the others are
    // added below once they are computed.
    std::unordered_map<int64_t, FolderAccumulator> total;
    {
        db::StatementLease s = c.query(
            std::string("SELECT id, parent_id, total_files, total_folders, total_bytes, "
                        "newest_modified, oldest_modified, kind_totals") +
                (extremes ? ", e.newest, e.newest_rows, e.oldest, e.oldest_rows FROM folder "
                            "LEFT JOIN folder_extreme e ON e.folder_id = folder.id"
                          : " FROM folder") +
                " WHERE parent_id IN (SELECT value FROM json_each(?))",
            json);
        while (s.step()) {
            db::Row row = s.row();
            const int64_t parent = row.int64(1);
            direct[parent].folders += 1;
            if (parentOf.count(row.int64(0))) continue;
            // Totals never computed, or kept by an older build without
            // kinds: only a computation over all rows can make them.
            if (row.isNull(2) || row.isNull(7)) return false;
            FolderAccumulator child;
            child.files = row.int64(2);
            child.folders = row.int64(3);
            child.bytes = row.int64(4);
            child.newest = row.optionalReal(5);
            child.oldest = row.optionalReal(6);
            if (extremes)
                readFolderExtremes(row, 5, 8, child);
            else
                child.extremeRowsKnown = false;
            DecodedKindTotals kinds = decodeKindTotals(row.blobView(7));
            child.kindFiles = kinds.files;
            child.kindBytes = kinds.bytes;
            total[parent].add(child);
        }
    }
    for (int64_t id : ids) total[id].add(direct[id]);
    std::sort(byDepth.begin(), byDepth.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, id] : byDepth) {
        const std::optional<int64_t>& parent = parentOf.at(id);
        if (parent && parentOf.count(*parent)) total[*parent].add(total[id]);
    }

    db::StatementLease update = c.cached(kUpdateFolderTotalsSQL);
    for (int64_t id : ids) {
        writeTotals(update, id, direct[id], total[id]);
        if (extremes) keepFolderExtremes(c, id, total[id]);
    }
    return true;
}

}  // namespace kel
