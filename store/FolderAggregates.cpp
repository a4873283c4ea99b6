// The totals of every folder of a list, recomputed whole in one pass: one
// grouped query gives each folder's own files per kind, the folder tree
// adds the child folders and rolls everything up from the deepest folders,
// and one cached statement writes every folder row.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "store/FileStore.h"
#include "store/FolderHierarchy.h"
#include "store/FolderTotals.h"
#include "store/ListStates.h"

namespace kel {

namespace {

const char* kUpdateFolderTotalsSQL =
    "UPDATE folder SET direct_files = ?, total_files = ?, direct_folders = ?, total_folders = ?,\n"
    "  direct_bytes = ?, total_bytes = ?, newest_modified = ?, oldest_modified = ?, kind_totals = "
    "?\n"
    "WHERE id = ?";

// Builds one row per folder and kind. A size that is neither integer nor real becomes NULL, which
// total() skips though count(*) still counts the file; a real one is rounded, so 2.6 counts as 3.
// Dates count only when stored as reals. Rows with bit 4 of flags set are left out.
std::string groupedQuery(ListID list) {
    const std::string size =
        "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN CAST(round(c_size) AS "
        "INTEGER) END)";
    const std::string date = "(CASE typeof(c_date) WHEN 'real' THEN c_date END)";
    return "SELECT folder_id, kind, count(*), total(" + size + "), max(" + date + "), min(" + date +
           ")\n" + "FROM file WHERE id BETWEEN " + std::to_string(listLowerBound(list)) + " AND " +
           std::to_string(listUpperBound(list)) + " AND folder_id IS NOT NULL AND flags & 4 = 0\n" +
           "GROUP BY folder_id, kind";
}

}  // namespace

void FileStore::computeFolderAggregates(db::Connection& c, ListID list) {
    Hierarchy::Parents tree = Hierarchy::loadParents(c, list);
    std::unordered_map<int64_t, FolderAccumulator> direct;
    direct.reserve(tree.ids.size());
    {
        db::Statement s = c.prepare(groupedQuery(list));
        while (s.step()) {
            db::Row row = s.row();
            int64_t kindNumber = row.int64(1);
            // The kind indexes fixed arrays, so a number outside 0 to kFileKindCount - 1 is
            // counted as kind 0.
            size_t kind =
                kindNumber >= 0 && kindNumber < int64_t(kFileKindCount) ? size_t(kindNumber) : 0;
            int64_t count = row.int64(2);
            // total() answers with a floating-point sum, which can't overflow in SQL but may lie
            // beyond the range of int64_t.
            int64_t bytes = saturatingInt64(row.real(3));
            // A folder has one row per kind, so sums and date extremes are merged into its
            // accumulator across rows.
            FolderAccumulator& a = direct[row.int64(0)];
            a.files += count;
            a.kindFiles[kind] += count;
            a.bytes = saturatingAdd(a.bytes, bytes);
            a.kindBytes[kind] = saturatingAdd(a.kindBytes[kind], bytes);
            if (std::optional<double> newest = row.optionalReal(4))
                if (!a.newest || *newest > *a.newest) a.newest = newest;
            if (std::optional<double> oldest = row.optionalReal(5))
                if (!a.oldest || *oldest < *a.oldest) a.oldest = oldest;
        }
    }
    for (int64_t id : tree.ids) {
        auto parent = tree.parent.find(id);
        // A root has no parent entry and is counted for no one. The subscript also makes an
        // accumulator for a parent that holds no files of its own.
        if (parent != tree.parent.end()) direct[parent->second].folders += 1;
    }

    std::vector<std::pair<int64_t, int64_t>> byDepth;  // (depth, id)
    byDepth.reserve(tree.ids.size());
    for (int64_t id : tree.ids) {
        auto d = tree.depth.find(id);
        byDepth.emplace_back(d == tree.depth.end() ? 0 : d->second, id);
    }
    // Deepest first, so a folder already holds its whole subtree when it is added to its parent.
    // With 3 files at depth 2 under 2 at depth 1, the middle folder reaches 5 before the root
    // receives it.
    std::sort(byDepth.begin(), byDepth.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });

    // Rolled up in a copy, because the direct figures are written beside the totals below.
    std::unordered_map<int64_t, FolderAccumulator> total = direct;
    for (const auto& [depth, id] : byDepth) {
        auto parent = tree.parent.find(id);
        if (parent == tree.parent.end()) continue;
        FolderAccumulator child = total[id];
        total[parent->second].add(child);
    }

    const FolderAccumulator empty;
    db::StatementLease update = c.cached(kUpdateFolderTotalsSQL);
    for (int64_t id : tree.ids) {
        auto d = direct.find(id);
        auto t = total.find(id);
        // A folder with no entry is still written, from the empty accumulator, so figures from an
        // earlier run don't linger.
        const FolderAccumulator& D = d == direct.end() ? empty : d->second;
        const FolderAccumulator& T = t == total.end() ? empty : t->second;
        std::string kinds = encodeKindTotals(T.kindFiles, T.kindBytes);
        // SQLite refuses new bindings on a stepped statement until it is reset.
        update->reset();
        update->bindAll(D.files, T.files, D.folders, T.folders, D.bytes, T.bytes, T.newest,
                        T.oldest, db::Blob(std::string_view(kinds)), id);
        update->run();
    }
    update->reset();
    c.run("UPDATE list SET folder_count = ? WHERE id = ?", int64_t(tree.ids.size()), list.rawValue);
}

}  // namespace kel
