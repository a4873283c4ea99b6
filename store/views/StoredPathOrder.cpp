/*
 * Keeps one list's ascending path order as a blob of record numbers and turns it back into row ids
 * on request. storePathOrder writes the blob, and storedPathOrder answers from it only while its
 * size, less the noted removals, equals the list's file_count. Removals and restores normally
 * touch just the short removed list; many removals rewrite the blob, and a restore that was not
 * noted drops it. Nothing is cached in memory, so the functions share state only through the
 * database.
 */
#include "store/views/StoredPathOrder.h"

#include <algorithm>
#include <cstring>

#include "model/Calendar.h"
#include "store/types/ListStates.h"
#include "store/views/RecordNumbers.h"
#include "store/views/ViewOrder.h"

namespace kel {

namespace {

constexpr const char* kPathOrderTable = "list_path_order";

// `records` is in path order and still contains the records in `removed` until a rewrite erases
// them.
struct KeptOrder {
    std::vector<uint32_t> records;
    std::vector<uint32_t> removed;
};

std::optional<KeptOrder> keptOrder(db::Connection& c, ListID list) {
    if (!c.tableExists(kPathOrderTable)) return std::nullopt;
    db::Statement s = c.prepare("SELECT records FROM list_path_order WHERE list_id = ?");
    s.bindInt64(1, list.rawValue);
    if (!s.step()) return std::nullopt;
    return KeptOrder{recordNumbersOf(s.row().blobView(0)),
                     removedRecords(c, RemovedRecordsTable::pathOrder, list)};
}

// How many records the kept order holds, without reading them; nothing
// when none is kept.
std::optional<int64_t> keptPathOrderCount(db::Connection& c, ListID list) {
    if (!c.tableExists(kPathOrderTable)) return std::nullopt;
    // Each record takes 4 bytes, so a 4000-byte blob counts as 1000, records noted as removed
    // included.
    return c.fetchOne<int64_t>("SELECT length(records) / 4 FROM list_path_order WHERE list_id = ?",
                               list.rawValue);
}

void keep(db::Connection& c, ListID list, const KeptOrder& order) {
    const std::vector<uint8_t> records = recordNumbersBlob(order.records);
    db::Statement s =
        c.prepare("INSERT OR REPLACE INTO list_path_order (list_id, records) VALUES (?, ?)");
    s.bindInt64(1, list.rawValue);
    s.bindBlob(2, records);
    s.run();
    keepRemovedRecords(c, RemovedRecordsTable::pathOrder, list, order.removed);
}

}  // namespace

void storePathOrder(db::Connection& c, ListID list) {
    forgetPathOrder(c, list);
    ViewSpec view;
    view.list = list;
    view.sort = {QuerySort{ColumnID::path, true}};
    const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
    KeptOrder order;
    const std::vector<RowID> ids = pathOrderedIDs(c, view, sql);
    order.records.reserve(ids.size());
    // Only the record number within the list is kept; storedPathOrder adds the list's lower bound
    // to get the id back.
    for (RowID id : ids) order.records.push_back(id.record());
    keep(c, list, order);
}

std::optional<std::vector<RowID>> storedPathOrder(db::Connection& c, ListID list, bool filesOnly) {
    std::optional<KeptOrder> order = keptOrder(c, list);
    if (!order) return std::nullopt;
    // Stays empty when the list row is missing or either counter is null, and then no order is
    // returned. With 1000 kept and 3 removed, file_count must be 997.
    std::optional<std::pair<int64_t, int64_t>> counts;
    {
        db::Statement s = c.prepare("SELECT file_count, folder_row_count FROM list WHERE id = ?");
        s.bindInt64(1, list.rawValue);
        if (s.step() && !s.row().isNull(0) && !s.row().isNull(1))
            counts = {s.row().int64(0), s.row().int64(1)};
    }
    // The kept records less the removed ones must be the list's rows: the
    // count tells a kept order that missed a change.
    if (!counts || int64_t(order->records.size()) - int64_t(order->removed.size()) != counts->first)
        return std::nullopt;
    // The blob does not tell folder rows from file rows, so they could not be left out here.
    if (filesOnly && counts->second != 0) return std::nullopt;
    const int64_t first = listLowerBound(list);
    std::vector<RowID> out;
    out.reserve(size_t(counts->first));
    if (order->removed.empty()) {
        for (uint32_t record : order->records) out.emplace_back(first + int64_t(record));
        return out;
    }
    // `removed` is ascending, so its last entry sizes the table: {2, 5} gives 6 flags, and a
    // record of 6 or more is kept without a lookup. back() needs the empty case handled above.
    std::vector<bool> gone(size_t(order->removed.back()) + 1);
    for (uint32_t record : order->removed) gone[record] = true;
    for (uint32_t record : order->records)
        if (record >= gone.size() || !gone[record]) out.emplace_back(first + int64_t(record));
    return out;
}

void notePathOrderRemovals(db::Connection& c, ListID list, std::span<const RowID> rows) {
    const std::optional<int64_t> kept = keptPathOrderCount(c, list);
    if (!kept || rows.empty()) return;
    const std::vector<uint32_t> removed =
        removedWithRows(c, removedRecords(c, RemovedRecordsTable::pathOrder, list), rows);
    // Many removed rows: the kept order is written again without them;
    // otherwise only the short list of removed rows is.
    if (int64_t(removed.size()) <= *kept / 8) {
        // With 1000 kept, 125 removed are still just noted and 126 cause a rewrite. Below 8 kept
        // the limit is 0, so one removal rewrites.
        keepRemovedRecords(c, RemovedRecordsTable::pathOrder, list, removed);
        return;
    }
    std::optional<KeptOrder> order = keptOrder(c, list);
    eraseRecordNumbers(order->records, removed);
    // The erased records must not stay noted, or storedPathOrder would subtract them twice and
    // reject the order.
    order->removed.clear();
    keep(c, list, *order);
}

void notePathOrderRestores(db::Connection& c, ListID list, std::span<const RowID> rows) {
    // Tests that an order is present, not its size: a kept order of 0 records passes.
    if (!keptPathOrderCount(c, list) || rows.empty()) return;
    // Rows put back return to their place only when they were noted as
    // removed; any other could be one the kept order never held.
    if (std::optional<std::vector<uint32_t>> removed =
            removedWithoutRows(removedRecords(c, RemovedRecordsTable::pathOrder, list), rows))
        keepRemovedRecords(c, RemovedRecordsTable::pathOrder, list, *removed);
    else
        forgetPathOrder(c, list);
}

bool hasStoredPathOrder(db::Connection& c, ListID list) {
    // Tells only that a row exists; storedPathOrder may still reject it on the counts.
    return c.tableExists(kPathOrderTable) &&
           c.fetchOne<int64_t>("SELECT 1 FROM list_path_order WHERE list_id = ?", list.rawValue);
}

void forgetPathOrder(db::Connection& c, ListID list) {
    if (!c.tableExists(kPathOrderTable)) return;
    c.run("DELETE FROM list_path_order WHERE list_id = ?", list.rawValue);
    // Noted removals refer to the deleted order, so they go with it.
    c.run("DELETE FROM list_path_removed WHERE list_id = ?", list.rawValue);
}

}  // namespace kel
