#include "store/views/StoredViewOrders.h"

#include <algorithm>

#include "model/Calendar.h"
#include "store/types/ListStates.h"
#include "store/views/RecordNumbers.h"
#include "store/views/ViewOrder.h"

namespace kel {

namespace {

constexpr const char* kOrderTable = "list_view_order";

// What each kept blob of a list holds (its `sort` value). Stored: never
// renumbered.
enum class Kept : int64_t {
    folderRows = 0,      // the folder rows' records, ascending
    sizeDescending = 1,  // every row, sizes largest first, then by id
    name = 2,            // every row by name key, then by id
};
constexpr Kept kKeptOrders[] = {Kept::folderRows, Kept::sizeDescending, Kept::name};

std::optional<std::vector<uint32_t>> keptRecords(db::Connection& c, ListID list, Kept which) {
    db::Statement s =
        c.prepare("SELECT records FROM list_view_order WHERE list_id = ? AND sort = ?");
    s.bindInt64(1, list.rawValue);
    s.bindInt64(2, int64_t(which));
    if (!s.step()) return std::nullopt;
    return recordNumbersOf(s.row().blobView(0));
}

// How many rows the kept orders hold, without reading them; nothing when
// none are kept.
std::optional<int64_t> keptViewOrderCount(db::Connection& c, ListID list) {
    if (!c.tableExists(kOrderTable)) return std::nullopt;
    return c.fetchOne<int64_t>(
        "SELECT length(records) / 4 FROM list_view_order WHERE list_id = ? AND sort = ?",
        list.rawValue, int64_t(Kept::sizeDescending));
}

void keepRecords(db::Connection& c, ListID list, Kept which, const std::vector<uint32_t>& records) {
    const std::vector<uint8_t> bytes = recordNumbersBlob(records);
    db::Statement s = c.prepare(
        "INSERT OR REPLACE INTO list_view_order (list_id, sort, records) VALUES (?, ?, ?)");
    s.bindInt64(1, list.rawValue);
    s.bindInt64(2, int64_t(which));
    s.bindBlob(3, bytes);
    s.run();
}

// The records of the list's rows in the kept order `which`, computed as
// any view of the list computes it.
std::vector<uint32_t> computedRecords(db::Connection& c, ListID list, Kept which) {
    ViewSpec view;
    view.list = list;
    std::vector<uint32_t> out;
    if (which == Kept::folderRows) {
        // Exactly the rows a files-only view leaves out, found in the
        // narrow attributes index when the list has it.
        const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
        db::Statement s = sql.select(c, "id", " AND NOT coalesce(flags & 4 = 0, 0)");
        while (s.step()) out.push_back(RowID(s.row().int64(0)).record());
        std::sort(out.begin(), out.end());
        return out;
    }
    view.sort = {which == Kept::name ? QuerySort{ColumnID::name, true}
                                     : QuerySort{ColumnID::size, false}};
    const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
    std::optional<std::vector<RowID>> ids = indexOrderedIDs(c, view, sql);
    if (!ids) ids = sqlOrderedIDs(c, view, sql);
    out.reserve(ids->size());
    for (RowID id : *ids) out.push_back(id.record());
    return out;
}

// A record's part in a read of the kept orders.
enum Mark : uint8_t { kNoRow, kFileRow, kFolderRow, kRemoved };

}  // namespace

void createViewOrderTables(db::Connection& c) {
    c.execute(
        "CREATE TABLE IF NOT EXISTS list_view_order (list_id INTEGER NOT NULL, sort INTEGER NOT "
        "NULL, records BLOB NOT NULL, PRIMARY KEY (list_id, sort))");
    c.execute(
        "CREATE TABLE IF NOT EXISTS list_view_removed (list_id INTEGER PRIMARY KEY, removed BLOB "
        "NOT NULL)");
}

void storeViewOrders(db::Connection& c, ListID list) {
    if (!c.tableExists(kOrderTable)) return;
    forgetViewOrders(c, list);
    for (Kept which : kKeptOrders) keepRecords(c, list, which, computedRecords(c, list, which));
}

std::optional<std::vector<RowID>> storedViewOrder(db::Connection& c, const ViewSpec& view,
                                                  const ViewSQL& sql) {
    if (view.sort.size() > 1) return std::nullopt;
    Kept which = Kept::sizeDescending;  // any order of every row serves row id order
    if (!view.sort.empty()) {
        const QuerySort& key = view.sort[0];
        if (key.column == ColumnID::size && !key.ascending)
            which = Kept::sizeDescending;
        else if (key.column == ColumnID::name && key.ascending)
            which = Kept::name;
        else
            return std::nullopt;
    }
    const std::string range = listRangeCondition(view.list);
    const bool wholeList = sql.condition == range;
    const bool filesOnly = sql.condition == range + " AND flags & 4 = 0";
    if ((!wholeList && !filesOnly) || !c.tableExists(kOrderTable)) return std::nullopt;

    std::optional<std::vector<uint32_t>> records = keptRecords(c, view.list, which);
    if (!records) return std::nullopt;
    std::optional<std::vector<uint32_t>> folders = keptRecords(c, view.list, Kept::folderRows);
    if (!folders) return std::nullopt;
    const std::vector<uint32_t> removed =
        removedRecords(c, RemovedRecordsTable::viewOrders, view.list);
    std::optional<std::pair<int64_t, int64_t>> counts;
    {
        db::Statement s = c.prepare("SELECT file_count, folder_row_count FROM list WHERE id = ?");
        s.bindInt64(1, view.list.rawValue);
        if (s.step() && !s.row().isNull(0) && !s.row().isNull(1))
            counts = {s.row().int64(0), s.row().int64(1)};
    }
    if (!counts) return std::nullopt;

    // Each record's part; the kept rows less the removed ones must be the
    // list's rows and folder rows: the counts tell kept orders that missed
    // a change.
    uint32_t limit = 0;
    for (uint32_t record : *records) limit = std::max(limit, record + 1);
    // Records are dense within a list; far sparser ones are not read here.
    if (uint64_t(limit) > 4 * uint64_t(records->size()) + 64) return std::nullopt;
    std::vector<uint8_t> marks(limit, kNoRow);
    for (uint32_t record : *records) marks[record] = kFileRow;
    for (uint32_t record : *folders) {
        if (record >= limit || marks[record] != kFileRow) return std::nullopt;
        marks[record] = kFolderRow;
    }
    int64_t removedFolders = 0;
    for (uint32_t record : removed) {
        if (record >= limit || marks[record] == kNoRow || marks[record] == kRemoved)
            return std::nullopt;
        if (marks[record] == kFolderRow) ++removedFolders;
        marks[record] = kRemoved;
    }
    if (int64_t(records->size()) - int64_t(removed.size()) != counts->first ||
        int64_t(folders->size()) - removedFolders != counts->second)
        return std::nullopt;

    // Row id order walks the records ascending instead of a kept order.
    if (view.sort.empty()) {
        records->clear();
        for (uint32_t record = 0; record < limit; ++record)
            if (marks[record] != kNoRow) records->push_back(record);
    }
    const int64_t first = listLowerBound(view.list);
    std::vector<RowID> out;
    out.reserve(size_t(filesOnly ? counts->first - counts->second : counts->first));
    auto append = [&](bool files, bool folderRows) {
        for (uint32_t record : *records) {
            const uint8_t mark = marks[record];
            if ((mark == kFileRow && files) || (mark == kFolderRow && folderRows))
                out.emplace_back(first + int64_t(record));
        }
    };
    if (filesOnly) {
        append(true, false);
    } else if (view.foldersFirst) {
        append(false, true);
        append(true, false);
    } else {
        append(true, true);
    }
    return out;
}

std::optional<std::vector<uint32_t>> storedNamePlaces(db::Connection& c, ListID list) {
    ViewSpec view;
    view.list = list;
    view.sort = {QuerySort{ColumnID::name, true}};
    ViewSQL sql;
    sql.condition = listRangeCondition(list);
    const std::optional<std::vector<RowID>> rows = storedViewOrder(c, view, sql);
    if (!rows) return std::nullopt;
    uint32_t limit = 0;
    for (RowID row : *rows) limit = std::max(limit, row.record() + 1);
    std::vector<uint32_t> places(limit, kNoNamePlace);
    for (size_t i = 0; i < rows->size(); ++i) places[(*rows)[i].record()] = uint32_t(i);
    return places;
}

void noteViewOrderRemovals(db::Connection& c, ListID list, std::span<const RowID> rows) {
    const std::optional<int64_t> kept = keptViewOrderCount(c, list);
    if (!kept || rows.empty()) return;
    const std::vector<uint32_t> removed =
        removedWithRows(c, removedRecords(c, RemovedRecordsTable::viewOrders, list), rows);
    // Many removed rows: the kept orders are written again without them;
    // otherwise only the short list of removed rows is.
    if (int64_t(removed.size()) <= *kept / 8) {
        keepRemovedRecords(c, RemovedRecordsTable::viewOrders, list, removed);
        return;
    }
    for (Kept which : kKeptOrders) {
        std::optional<std::vector<uint32_t>> records = keptRecords(c, list, which);
        if (!records) {
            forgetViewOrders(c, list);
            return;
        }
        eraseRecordNumbers(*records, removed);
        keepRecords(c, list, which, *records);
    }
    keepRemovedRecords(c, RemovedRecordsTable::viewOrders, list, {});
}

void noteViewOrderRestores(db::Connection& c, ListID list, std::span<const RowID> rows) {
    if (!keptViewOrderCount(c, list) || rows.empty()) return;
    if (std::optional<std::vector<uint32_t>> removed =
            removedWithoutRows(removedRecords(c, RemovedRecordsTable::viewOrders, list), rows))
        keepRemovedRecords(c, RemovedRecordsTable::viewOrders, list, *removed);
    else
        forgetViewOrders(c, list);
}

bool hasStoredViewOrders(db::Connection& c, ListID list) {
    return c.tableExists(kOrderTable) &&
           c.fetchOne<int64_t>("SELECT 1 FROM list_view_order WHERE list_id = ? LIMIT 1",
                               list.rawValue);
}

void forgetViewOrders(db::Connection& c, ListID list) {
    if (!c.tableExists(kOrderTable)) return;
    c.run("DELETE FROM list_view_order WHERE list_id = ?", list.rawValue);
    c.run("DELETE FROM list_view_removed WHERE list_id = ?", list.rawValue);
}

}  // namespace kel
