#include "store/folders/FolderExtremes.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "store/folders/FolderHierarchy.h"
#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

// Only dates stored as reals count, as in the folder totals' grouped query.
constexpr const char* kDirectRowsCondition =
    "folder_id IS NOT NULL AND flags & 4 = 0 AND typeof(c_date) = 'real'";

// A statement over the list's file rows, read from its index of files by
// folder when it has one (a fraction of the table's pages).
db::Statement prepareOverRows(db::Connection& c, ListID list, const std::string& select,
                              const std::string& where) {
    const std::string index = perListIndexName(list, kFolderAttributesIndex);
    const std::string condition = " WHERE " + where + " AND " + listRangeCondition(list);
    if (c.indexExists(index)) {
        try {
            return c.prepare(select + " FROM file INDEXED BY " + index + condition);
        } catch (const db::DatabaseError&) {
            // an index of that name that can't serve: read the table
        }
    }
    return c.prepare(select + " FROM file" + condition);
}

// Each folder's own newest and oldest date with their rows.
std::unordered_map<int64_t, FolderAccumulator> directExtremes(db::Connection& c, ListID list) {
    std::unordered_map<int64_t, FolderAccumulator> direct;
    db::Statement s = prepareOverRows(c, list, "SELECT folder_id, c_date", kDirectRowsCondition);
    while (s.step()) {
        FolderAccumulator row;
        row.newest = row.oldest = s.row().real(1);
        row.newestRows = row.oldestRows = 1;
        direct[s.row().int64(0)].add(row);
    }
    return direct;
}

}  // namespace

bool keepsFolderExtremes(db::Connection& c) {
    return c.tableExists(kFolderExtremeTable);
}

void keepFolderExtremes(db::Connection& c, int64_t folder, const FolderAccumulator& totals) {
    if (!totals.extremeRowsKnown) {
        db::StatementLease forget = c.cached("DELETE FROM folder_extreme WHERE folder_id = ?");
        forget->reset();
        forget->bindAll(folder);
        forget->run();
        return;
    }
    db::StatementLease keep = c.cached(
        "INSERT OR REPLACE INTO folder_extreme (folder_id, newest, newest_rows, oldest, "
        "oldest_rows) VALUES (?, ?, ?, ?, ?)");
    keep->reset();
    keep->bindAll(folder, totals.newest, totals.newest ? totals.newestRows : int64_t(0),
                  totals.oldest, totals.oldest ? totals.oldestRows : int64_t(0));
    keep->run();
}

void readFolderExtremes(const db::Row& row, int totalsColumn, int keptColumn,
                        FolderAccumulator& into) {
    into.newest = row.optionalReal(totalsColumn);
    into.oldest = row.optionalReal(totalsColumn + 1);
    const std::optional<double> newest = row.optionalReal(keptColumn);
    const std::optional<double> oldest = row.optionalReal(keptColumn + 2);
    const bool present = !row.isNull(keptColumn + 1) && !row.isNull(keptColumn + 3);
    into.newestRows = present ? row.int64(keptColumn + 1) : 0;
    into.oldestRows = present ? row.int64(keptColumn + 3) : 0;
    // Counts of other dates than the totals' (written before the totals
    // changed some other way) say nothing; so does a date without a row.
    into.extremeRowsKnown = present && newest == into.newest && oldest == into.oldest &&
                            (!newest || into.newestRows > 0) && (!oldest || into.oldestRows > 0);
}

void storeFolderExtremes(db::Connection& c, ListID list) {
    std::unordered_map<int64_t, FolderAccumulator> total = directExtremes(c, list);
    const Hierarchy::Parents tree = Hierarchy::loadParents(c, list);
    for (int64_t id : Hierarchy::deepestFirst(tree)) {
        auto parent = tree.parent.find(id);
        if (parent == tree.parent.end()) continue;
        FolderAccumulator child = total[id];
        total[parent->second].add(child);
    }
    forgetFolderExtremes(c, list);
    const FolderAccumulator none;
    for (int64_t id : tree.ids) {
        auto t = total.find(id);
        keepFolderExtremes(c, id, t == total.end() ? none : t->second);
    }
}

void countDirectExtremes(db::Connection& c, ListID list,
                         std::unordered_map<int64_t, FolderAccumulator>& direct) {
    const std::unordered_map<int64_t, FolderAccumulator> counted = directExtremes(c, list);
    for (auto& [id, a] : direct) {
        auto k = counted.find(id);
        if (k == counted.end()) {
            a.extremeRowsKnown = !a.newest && !a.oldest;
            continue;
        }
        // The same dates the grouped query found, or the counts are not theirs.
        a.extremeRowsKnown = k->second.newest == a.newest && k->second.oldest == a.oldest;
        a.newestRows = k->second.newestRows;
        a.oldestRows = k->second.oldestRows;
    }
}

void forgetFolderExtremes(db::Connection& c, ListID list) {
    if (!keepsFolderExtremes(c)) return;
    c.run("DELETE FROM folder_extreme WHERE folder_id BETWEEN ? AND ?", listLowerBound(list),
          listUpperBound(list));
}

int64_t directRowsAtDate(db::Connection& c, ListID list, int64_t folder, double date) {
    db::Statement s = prepareOverRows(c, list, "SELECT count(*)",
                                      "folder_id = ? AND flags & 4 = 0 AND c_date = ? AND "
                                      "typeof(c_date) = 'real'");
    s.bindAll(folder, date);
    return s.step() ? s.row().int64(0) : 0;
}

}  // namespace kel
