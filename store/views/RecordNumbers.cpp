/*
 * Turns record numbers into blobs and back, computes with them as sorted sets, and loads or stores
 * one such set per list. What removedRecords loads can go through removedWithRows or
 * removedWithoutRows and back through keepRemovedRecords, while eraseRecordNumbers applies a set
 * to another sequence of records. The set operations and the erase rely on ascending input, and
 * nothing sorts a loaded blob again, so a set must already ascend when it is stored.
 */
#include "store/views/RecordNumbers.h"

#include <algorithm>
#include <iterator>

#include "store/format/IdentifierList.h"

namespace kel {

// Building each number by shifts gives the same result whatever the host's byte order: bytes 1, 2,
// 0, 0 read as 513. A blob of 10 bytes yields two numbers.
std::vector<uint32_t> recordNumbersOf(std::span<const uint8_t> blob) {
    std::vector<uint32_t> out(blob.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = blob.data() + 4 * i;
        out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return out;
}

std::vector<uint8_t> recordNumbersBlob(const std::vector<uint32_t>& records) {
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

std::vector<uint32_t> sortedRecordNumbers(std::span<const RowID> rows) {
    std::vector<uint32_t> out;
    out.reserve(rows.size());
    for (RowID id : rows) out.push_back(id.record());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Only rows still in `file` are added, so this has to run before they are deleted. With {2, 5}
// noted and rows 5, 7 and 9 given, of which 9 has no row, the result is {2, 5, 7}.
std::vector<uint32_t> removedWithRows(db::Connection& c, const std::vector<uint32_t>& removed,
                                      std::span<const RowID> rows) {
    std::vector<RowID> present;
    db::Statement s = c.prepare("SELECT id FROM file WHERE id IN (SELECT value FROM json_each(?))");
    s.bindText(1, identifierArrayJSON(rows));
    while (s.step()) present.emplace_back(s.row().int64(0));
    const std::vector<uint32_t> now = sortedRecordNumbers(present);
    std::vector<uint32_t> out;
    std::set_union(removed.begin(), removed.end(), now.begin(), now.end(), std::back_inserter(out));
    return out;
}

std::optional<std::vector<uint32_t>> removedWithoutRows(const std::vector<uint32_t>& removed,
                                                        std::span<const RowID> rows) {
    const std::vector<uint32_t> back = sortedRecordNumbers(rows);
    // All or nothing: with {2, 5, 7} noted, putting back 5 and 7 leaves {2}, while 5 and 8 give
    // nullopt.
    if (!std::includes(removed.begin(), removed.end(), back.begin(), back.end()))
        return std::nullopt;
    std::vector<uint32_t> out;
    std::set_difference(removed.begin(), removed.end(), back.begin(), back.end(),
                        std::back_inserter(out));
    return out;
}

void eraseRecordNumbers(std::vector<uint32_t>& records, const std::vector<uint32_t>& removed) {
    if (removed.empty()) return;
    // The last entry is the largest only because `removed` ascends; a larger one before it would
    // be written past the end. Widening before the + 1 keeps 4294967295 from wrapping to 0.
    std::vector<bool> gone(size_t(removed.back()) + 1);
    for (uint32_t record : removed) gone[record] = true;
    std::erase_if(records, [&](uint32_t record) { return record < gone.size() && gone[record]; });
}

namespace {

const char* removedTableName(RemovedRecordsTable table) {
    switch (table) {
        case RemovedRecordsTable::pathOrder:
            return "list_path_removed";
        case RemovedRecordsTable::viewOrders:
            return "list_view_removed";
    }
    return "list_path_removed";
}

}  // namespace

std::vector<uint32_t> removedRecords(db::Connection& c, RemovedRecordsTable table, ListID list) {
    db::Statement s = c.prepare("SELECT removed FROM " + std::string(removedTableName(table)) +
                                " WHERE list_id = ?");
    s.bindInt64(1, list.rawValue);
    // A list without a row reads as an empty set, which is why keepRemovedRecords can delete the
    // row for one.
    return s.step() ? recordNumbersOf(s.row().blobView(0)) : std::vector<uint32_t>();
}

void keepRemovedRecords(db::Connection& c, RemovedRecordsTable table, ListID list,
                        const std::vector<uint32_t>& removed) {
    const std::string name = removedTableName(table);
    if (removed.empty()) {
        c.run("DELETE FROM " + name + " WHERE list_id = ?", list.rawValue);
        return;
    }
    const std::vector<uint8_t> bytes = recordNumbersBlob(removed);
    db::Statement s =
        c.prepare("INSERT OR REPLACE INTO " + name + " (list_id, removed) VALUES (?, ?)");
    s.bindInt64(1, list.rawValue);
    s.bindBlob(2, bytes);
    s.run();
}

}  // namespace kel
