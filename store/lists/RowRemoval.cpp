// Taking rows out of stored lists, and putting them back. Removing rows
// changes only the library: the name indexes lose the rows' entries, the
// folders whose own row went keep their place in the tree without a row,
// and the list's counts and folder totals are computed again. A removal
// with undo first captures the rows (every column that holds a value, with
// its storage class), so that restoring gives back exactly what was there.
//
// A large list's counts and folder totals follow the changed rows (the
// rows' share is taken away or added, and only their folders and those
// above them are totalled again) when that gives what counting all rows
// would; otherwise, and for smaller lists, everything is counted again.
#include <sqlite3.h>

#include <limits>
#include <set>
#include <string>
#include <unordered_set>

#include "store/db/Value.h"
#include "store/folders/FolderLinks.h"
#include "store/folders/FolderTotals.h"
#include "store/folders/Folders.h"
#include "store/format/IdentifierList.h"
#include "store/format/SizeSQL.h"
#include "store/library/ListRows.h"
#include "store/lists/Lists.h"
#include "store/types/ListStates.h"
#include "store/types/RemovedRows.h"
#include "store/types/StoredBytes.h"
#include "store/views/StoredAttributes.h"
#include "store/views/StoredNames.h"
#include "store/views/StoredPathOrder.h"
#include "store/views/StoredViewOrders.h"
#include "store/write/ListWriter.h"

namespace kel {

namespace {

std::string quotedColumnName(const std::string& name) {
    std::string quoted = "\"";
    for (char ch : name) {
        quoted += ch;
        if (ch == '"') quoted += '"';
    }
    return quoted + "\"";
}

// The columns of `file` a capture of the rows in `json` keeps: those that
// hold a value in at least one of the rows, the id, and those whose
// default is not NULL (leaving one out must put back exactly what was
// there). A capture of 10,000 rows of a photo list keeps about a quarter
// of the table's columns.
std::vector<std::string> capturedColumns(db::Connection& c, const std::string& json) {
    struct Column {
        std::string name;
        bool nullDefault = true;
    };
    std::vector<Column> all;
    {
        db::Statement s = c.prepare("SELECT name, dflt_value FROM pragma_table_info('file')");
        while (s.step()) all.push_back({s.row().text(0), s.row().isNull(1)});
    }
    std::string counts;
    for (const Column& column : all) {
        if (!counts.empty()) counts += ", ";
        counts += "count(" + quotedColumnName(column.name) + ")";
    }
    db::Statement s =
        c.prepare("SELECT " + counts + " FROM file WHERE id IN (SELECT value FROM json_each(?))");
    s.bindText(1, json);
    std::vector<std::string> kept;
    if (!s.step()) return kept;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == "id" || !all[i].nullDefault || s.row().int64(int(i)) > 0)
            kept.push_back(all[i].name);
    return kept;
}

std::map<ListID, std::vector<RowID>> groupByList(std::span<const RowID> ids) {
    std::map<ListID, std::vector<RowID>> groups;
    for (RowID id : ids) groups[id.list()].push_back(id);
    return groups;
}

// The full-text tables index `file.c_name` with `file` as their content,
// so an entry can only be deleted while its row still holds the name.
std::string unindexSQL(std::string_view table) {
    return "INSERT INTO " + std::string(table) + "(" + std::string(table) +
           ", rowid, c_name) SELECT 'delete', id, c_name FROM file WHERE id IN (SELECT value FROM "
           "json_each(?))";
}

std::string indexSQL(std::string_view table) {
    return "INSERT INTO " + std::string(table) +
           "(rowid, c_name) SELECT id, c_name FROM file WHERE id IN (SELECT value FROM "
           "json_each(?))";
}

[[noreturn]] void refuse(const std::string& what) {
    throw db::DatabaseError::sqlite(SQLITE_MISUSE, "removed rows can't be restored: " + what);
}

// The re-insert names its columns from the captured rows; they must be
// columns of `file` as this library has it, and every row must fill them.
// Returns the position of `id` among them.
size_t checkRestorable(db::Connection& c, const RemovedRows& removed) {
    const std::vector<std::string> known =
        c.fetchColumn<std::string>("SELECT name FROM pragma_table_info('file')");
    const std::unordered_set<std::string> columns(known.begin(), known.end());
    std::unordered_set<std::string> seen;
    std::optional<size_t> idColumn;
    for (size_t i = 0; i < removed.columns.size(); ++i) {
        const std::string& name = removed.columns[i];
        if (!columns.count(name)) refuse("the library has no column " + name);
        if (!seen.insert(name).second) refuse("the column " + name + " appears twice");
        if (name == "id") idColumn = i;
    }
    if (!idColumn) refuse("the rows have no id column");
    if (removed.ids.size() != removed.rows.size()) refuse("ids and rows differ in number");
    for (size_t i = 0; i < removed.rows.size(); ++i) {
        const std::vector<db::Value>& row = removed.rows[i];
        if (row.size() != removed.columns.size()) refuse("a row does not fill every column");
        const int64_t* id = row[*idColumn].integerValue();
        if (!id || *id != removed.ids[i].rawValue) refuse("a row's id differs from its identifier");
    }
    return *idColumn;
}

// What some rows of one list add to its counts, and the folders they lie
// in (folder rows lie in none: they never count in folder totals).
struct RowsShare {
    int64_t rows = 0;
    int64_t folderRows = 0;
    int64_t bytes = 0;
    std::vector<int64_t> folders;
    std::vector<FolderRowShare> folderShares;  // one per file row in a folder
};

RowsShare shareOf(db::Connection& c, const std::string& json) {
    RowsShare share;
    std::set<int64_t> folders;
    db::Statement s = c.prepare("SELECT flags & 4, " + std::string(kBoundedSizeSQL) +
                                ", folder_id, kind, " + std::string(kRoundedSizeSQL) +
                                ", (CASE typeof(c_date) WHEN 'real' THEN c_date END) FROM file "
                                "WHERE id IN (SELECT value FROM json_each(?))");
    s.bindText(1, json);
    while (s.step()) {
        db::Row row = s.row();
        ++share.rows;
        if (row.int64(0) != 0) {
            ++share.folderRows;
            continue;
        }
        if (!row.isNull(1)) share.bytes = saturatingAdd(share.bytes, row.int64(1));
        if (row.isNull(2)) continue;
        folders.insert(row.int64(2));
        const int64_t kind = row.int64(3);
        share.folderShares.push_back(FolderRowShare{
            row.int64(2), kind >= 0 && kind < int64_t(kFileKindCount) ? size_t(kind) : 0,
            row.isNull(4) ? 0 : row.int64(4), row.optionalReal(5)});
    }
    share.folders.assign(folders.begin(), folders.end());
    return share;
}

// Whether the list's counts and folder totals may follow the changed rows
// instead of being counted again from all rows. They must be exact now: a
// finished or cancelled list's were computed by the last writer of its
// rows. And sums must not depend on their order, which holds when no size
// is negative (saturating sums of sizes of 0 or more are the exact sum,
// or the limit); the list's own size index, which only large lists have,
// tells that without reading the rows.
bool totalsFollowRows(db::Connection& c, const KelvaneInfo& info) {
    if (info.state == KelvaneInfo::State::scanning) return false;
    const std::string index = perListIndexName(info.id, 1);
    if (!c.fetchOne<int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                             index))
        return false;
    try {
        db::Statement s = c.prepare("SELECT 1 FROM file INDEXED BY " + index + " WHERE " +
                                    listRangeCondition(info.id) + " AND c_size < 0 LIMIT 1");
        return !s.step();
    } catch (const db::DatabaseError&) {
        return false;  // an index of that name that can't answer
    }
}

// Moves the list's counts by the rows' share, taken away or put back, and
// totals their folders again; false when only counting all rows can.
bool followRows(db::Connection& c, const KelvaneInfo& info, const RowsShare& share, bool added) {
    int64_t bytes = 0;
    if (added) {
        bytes = saturatingAdd(info.totalBytes, share.bytes);
    } else {
        // A saturated total no longer says what remains without it.
        if (info.totalBytes == std::numeric_limits<int64_t>::max()) return false;
        bytes = info.totalBytes - share.bytes;
    }
    const int64_t sign = added ? 1 : -1;
    c.run("UPDATE list SET file_count = ?, folder_row_count = ?, total_bytes = ? WHERE id = ?",
          info.rowCount + sign * share.rows, info.folderRowCount + sign * share.folderRows, bytes,
          info.id.rawValue);
    return Folders::followFolderAggregates(c, info.id, share.folderShares, added) ||
           Folders::updateFolderAggregates(c, info.id, share.folders);
}

void countAgain(db::Connection& c, ListID list) {
    Lists::recountList(c, list);
    Folders::computeFolderAggregates(c, list);
}

}  // namespace

void Lists::recountList(db::Connection& c, ListID list) {
    int64_t rows = 0, folderRows = 0, bytes = 0;
    {
        db::Statement s = c.prepare("SELECT flags & 4, " + std::string(kBoundedSizeSQL) +
                                    " FROM file WHERE " + listRangeCondition(list));
        while (s.step()) {
            db::Row row = s.row();
            ++rows;
            if (row.int64(0) != 0)
                ++folderRows;
            else if (!row.isNull(1))
                bytes = saturatingAdd(bytes, row.int64(1));
        }
    }
    // A file with several names counts once.
    bytes = lessLinkedBytes(bytes, readLinkedFiles(c, list));
    c.run("UPDATE list SET file_count = ?, folder_row_count = ?, total_bytes = ? WHERE id = ?",
          rows, folderRows, bytes, list.rawValue);
}

void Lists::removeRows(db::Connection& c, const std::map<ListID, std::vector<RowID>>& groups) {
    const bool trigram = c.tableExists("file_tri");
    static const std::string unindexFTS = unindexSQL("file_fts");
    static const std::string unindexTrigram = unindexSQL("file_tri");
    for (const auto& [list, ids] : groups) {
        const KelvaneInfo info =
            ListRows::listInfo(c, list);  // missing or being deleted: listNotFound
        const std::string json = identifierArrayJSON(ids);
        // A row that shares its file with another changes the totals by
        // more or less than its size: only counting again tells.
        const bool follow = totalsFollowRows(c, info) && !rowsShareAFile(c, list, json);
        const RowsShare share = follow ? shareOf(c, json) : RowsShare{};
        notePathOrderRemovals(c, list, ids);
        noteViewOrderRemovals(c, list, ids);
        noteAttributeRemovals(c, list, ids);
        c.run(unindexFTS, json);
        if (trigram) c.run(unindexTrigram, json);
        // The folders stay in the tree; only their link to a row goes. The
        // rows' ids lead to their folders (the list's folders are many).
        c.run(
            "UPDATE folder SET row_id = NULL WHERE row_id IN (SELECT value FROM json_each(?)) AND "
            "+list_id = ?",
            json, list.rawValue);
        c.run("DELETE FROM file WHERE id IN (SELECT value FROM json_each(?))", json);
        if (!follow || !followRows(c, info, share, false)) countAgain(c, list);
    }
}

void Lists::removeRecords(std::span<const RowID> ids) {
    if (ids.empty()) return;
    const auto groups = groupByList(ids);
    library_.performWrite([&](db::Connection& c) { removeRows(c, groups); });
}

RemovedRows Lists::captureRemovedRows(std::span<const RowID> ids) {
    RemovedRows removed;
    if (ids.empty()) return removed;
    const std::string json = identifierArrayJSON(ids);
    library_.performRead([&](db::Connection& c) {
        removed.columns = capturedColumns(c, json);
        std::string selectList;
        std::optional<size_t> idColumn;
        for (size_t i = 0; i < removed.columns.size(); ++i) {
            if (i) selectList += ", ";
            selectList += quotedColumnName(removed.columns[i]);
            if (removed.columns[i] == "id") idColumn = i;
        }
        {
            db::Statement s = c.prepare("SELECT " + selectList +
                                        " FROM file WHERE id IN (SELECT value FROM json_each(?))");
            s.bindText(1, json);
            while (s.step()) {
                db::Row row = s.row();
                const int n = row.columnCount();
                std::vector<db::Value> values;
                values.reserve(size_t(n));
                for (int i = 0; i < n; ++i) values.push_back(db::Value::fromColumn(row, i));
                removed.rows.push_back(std::move(values));
                removed.ids.emplace_back(idColumn ? row.int64(int(*idColumn)) : 0);
            }
        }
        db::StatementLease links = c.query(
            "SELECT id, row_id FROM folder WHERE row_id IN (SELECT value FROM json_each(?))", json);
        while (links.step())
            removed.folderLinks.emplace_back(links.row().int64(0), links.row().int64(1));
    });
    if (removed.ids.empty()) return removed;
    // The rows the read found, not the ids asked for, are removed.
    const auto groups = groupByList(removed.ids);
    library_.performWrite([&](db::Connection& c) { removeRows(c, groups); });
    return removed;
}

void Lists::restoreRows(db::Connection& c, const RemovedRows& removed,
                        const std::set<ListID>& lists) {
    const size_t idColumn = checkRestorable(c, removed);
    // Restoring into a list that has gone (or is going) would bring back
    // rows nobody can see and the purge has already passed.
    std::map<ListID, KelvaneInfo> infos;
    for (ListID list : lists) infos.emplace(list, ListRows::listInfo(c, list));

    std::string columns, placeholders;
    for (size_t i = 0; i < removed.columns.size(); ++i) {
        if (i) {
            columns += ", ";
            placeholders += ", ";
        }
        columns += '"' + removed.columns[i] + '"';
        placeholders += '?';
    }
    // A row whose id has been taken again in the meantime is left as it is;
    // only the rows put back are indexed and relinked, since indexing a row
    // twice would corrupt the full-text tables.
    std::vector<RowID> inserted;
    std::set<ListID> unlinked;  // lists where a folder's own row came back unlinked
    {
        db::Statement insert =
            c.prepare("INSERT OR IGNORE INTO file (" + columns + ") VALUES (" + placeholders + ")");
        for (const std::vector<db::Value>& row : removed.rows) {
            insert.reset();
            db::bindValues(insert, row);
            insert.run();
            if (c.changes() > 0) inserted.emplace_back(*row[idColumn].integerValue());
        }
    }
    if (!inserted.empty()) {
        const std::string json = identifierArrayJSON(inserted);
        static const std::string indexFTS = indexSQL("file_fts");
        static const std::string indexTrigram = indexSQL("file_tri");
        c.run(indexFTS, json);
        if (c.tableExists("file_tri")) c.run(indexTrigram, json);
        const std::unordered_set<int64_t> insertedIDs = [&] {
            std::unordered_set<int64_t> ids;
            for (RowID id : inserted) ids.insert(id.rawValue);
            return ids;
        }();
        // A folder linked to another row in the meantime keeps that link.
        for (const auto& [folder, row] : removed.folderLinks) {
            if (!insertedIDs.count(row)) continue;
            c.run("UPDATE folder SET row_id = ? WHERE id = ? AND row_id IS NULL", row, folder);
            if (c.changes() == 0) unlinked.insert(RowID(row).list());
        }
    }
    std::map<ListID, std::vector<RowID>> back;
    for (RowID id : inserted) back[id.list()].push_back(id);
    // The rows return to their place in a kept path order, unless a
    // folder's own row no longer stands for its folder; the other kept
    // orders don't depend on folders.
    for (const auto& [list, rows] : back) {
        if (unlinked.count(list))
            forgetPathOrder(c, list);
        else
            notePathOrderRestores(c, list, rows);
        noteViewOrderRestores(c, list, rows);
        noteNameRestores(c, list, rows);
        noteAttributeRestores(c, list, rows);
    }
    for (const auto& [list, info] : infos) {
        auto rows = back.find(list);
        const std::string json = rows != back.end() ? identifierArrayJSON(rows->second) : "[]";
        const bool follow =
            rows != back.end() && totalsFollowRows(c, info) && !rowsShareAFile(c, list, json);
        if (!follow || !followRows(c, info, shareOf(c, json), true)) countAgain(c, list);
    }
}

void Lists::restoreRemovedRows(const RemovedRows& removed) {
    if (removed.rows.empty()) return;
    std::set<ListID> lists;
    for (RowID id : removed.ids) lists.insert(id.list());
    library_.performWrite([&](db::Connection& c) { restoreRows(c, removed, lists); });
}

}  // namespace kel
