#include "store/views/StoredPathOrder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "model/Calendar.h"
#include "store/format/IdentifierList.h"
#include "store/types/ListStates.h"
#include "store/views/ViewOrder.h"

namespace kel {

namespace {

constexpr const char* kPathOrderTable = "list_path_order";

std::vector<uint32_t> recordsOf(std::span<const uint8_t> blob) {
    std::vector<uint32_t> out(blob.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = blob.data() + 4 * i;
        out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return out;
}

std::vector<uint8_t> blobOf(const std::vector<uint32_t>& records) {
    std::vector<uint8_t> out(records.size() * 4);
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* p = out.data() + 4 * i;
        p[0] = uint8_t(records[i]);
        p[1] = uint8_t(records[i] >> 8);
        p[2] = uint8_t(records[i] >> 16);
        p[3] = uint8_t(records[i] >> 24);
    }
    return out;
}

std::vector<uint32_t> sortedRecords(std::span<const RowID> rows) {
    std::vector<uint32_t> out;
    out.reserve(rows.size());
    for (RowID id : rows) out.push_back(id.record());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

struct KeptOrder {
    std::vector<uint32_t> records;
    std::vector<uint32_t> removed;
};

std::optional<KeptOrder> keptOrder(db::Connection& c, ListID list) {
    if (!c.tableExists(kPathOrderTable)) return std::nullopt;
    db::Statement s = c.prepare("SELECT records, removed FROM list_path_order WHERE list_id = ?");
    s.bindInt64(1, list.rawValue);
    if (!s.step()) return std::nullopt;
    return KeptOrder{recordsOf(s.row().blobView(0)), recordsOf(s.row().blobView(1))};
}

void keep(db::Connection& c, ListID list, const KeptOrder& order) {
    const std::vector<uint8_t> records = blobOf(order.records);
    const std::vector<uint8_t> removed = blobOf(order.removed);
    db::Statement s = c.prepare(
        "INSERT OR REPLACE INTO list_path_order (list_id, records, removed) VALUES (?, ?, ?)");
    s.bindInt64(1, list.rawValue);
    s.bindBlob(2, records);
    s.bindBlob(3, removed);
    s.run();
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
    for (RowID id : ids) order.records.push_back(id.record());
    keep(c, list, order);
}

std::optional<std::vector<RowID>> storedPathOrder(db::Connection& c, ListID list, bool filesOnly) {
    std::optional<KeptOrder> order = keptOrder(c, list);
    if (!order) return std::nullopt;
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
    if (filesOnly && counts->second != 0) return std::nullopt;
    const int64_t first = listLowerBound(list);
    std::vector<RowID> out;
    out.reserve(size_t(counts->first));
    if (order->removed.empty()) {
        for (uint32_t record : order->records) out.emplace_back(first + int64_t(record));
        return out;
    }
    std::vector<bool> gone(size_t(order->removed.back()) + 1);
    for (uint32_t record : order->removed) gone[record] = true;
    for (uint32_t record : order->records)
        if (record >= gone.size() || !gone[record]) out.emplace_back(first + int64_t(record));
    return out;
}

void notePathOrderRemovals(db::Connection& c, ListID list, std::span<const RowID> rows) {
    std::optional<KeptOrder> order = keptOrder(c, list);
    if (!order || rows.empty()) return;
    // Only the rows there are: ids without a row change nothing.
    std::vector<RowID> present;
    {
        db::Statement s =
            c.prepare("SELECT id FROM file WHERE id IN (SELECT value FROM json_each(?))");
        s.bindText(1, identifierArrayJSON(rows));
        while (s.step()) present.emplace_back(s.row().int64(0));
    }
    std::vector<uint32_t> removed;
    const std::vector<uint32_t> now = sortedRecords(present);
    std::set_union(order->removed.begin(), order->removed.end(), now.begin(), now.end(),
                   std::back_inserter(removed));
    order->removed = std::move(removed);
    // Many removed rows: the kept order is written again without them.
    if (order->removed.size() > order->records.size() / 8) {
        std::vector<bool> gone(size_t(order->removed.back()) + 1);
        for (uint32_t record : order->removed) gone[record] = true;
        std::erase_if(order->records,
                      [&](uint32_t record) { return record < gone.size() && gone[record]; });
        order->removed.clear();
    }
    keep(c, list, *order);
}

void notePathOrderRestores(db::Connection& c, ListID list, std::span<const RowID> rows) {
    std::optional<KeptOrder> order = keptOrder(c, list);
    if (!order || rows.empty()) return;
    const std::vector<uint32_t> back = sortedRecords(rows);
    // Rows put back return to their place only when they were noted as
    // removed; any other could be one the kept order never held.
    if (!std::includes(order->removed.begin(), order->removed.end(), back.begin(), back.end())) {
        forgetPathOrder(c, list);
        return;
    }
    std::vector<uint32_t> removed;
    std::set_difference(order->removed.begin(), order->removed.end(), back.begin(), back.end(),
                        std::back_inserter(removed));
    order->removed = std::move(removed);
    keep(c, list, *order);
}

bool hasStoredPathOrder(db::Connection& c, ListID list) {
    return c.tableExists(kPathOrderTable) &&
           c.fetchOne<int64_t>("SELECT 1 FROM list_path_order WHERE list_id = ?", list.rawValue);
}

void forgetPathOrder(db::Connection& c, ListID list) {
    if (!c.tableExists(kPathOrderTable)) return;
    c.run("DELETE FROM list_path_order WHERE list_id = ?", list.rawValue);
}

}  // namespace kel
