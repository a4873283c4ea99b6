// Lists of a list's record numbers (the low 32 bits of its row ids) kept as
// one blob: 32-bit numbers, little-endian, back to back. The kept orders of
// large lists store them so that a million rows read as one value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "store/db/Connection.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

// The numbers a blob holds; trailing bytes short of a number are ignored.
std::vector<uint32_t> recordNumbersOf(std::span<const uint8_t> blob);
// The blob holding `records`, in their order.
std::vector<uint8_t> recordNumbersBlob(const std::vector<uint32_t>& records);
// The distinct record numbers of `rows`, ascending.
std::vector<uint32_t> sortedRecordNumbers(std::span<const RowID> rows);

// Kept orders note the rows taken out of them apart, as ascending records.
// The records noted once `rows` are taken out too: only rows there are
// (ids without a row change nothing), added to `removed`.
std::vector<uint32_t> removedWithRows(db::Connection& c, const std::vector<uint32_t>& removed,
                                      std::span<const RowID> rows);
// The records noted once `rows` are put back; nothing when one of them was
// not noted (it could be one the kept order never held).
std::optional<std::vector<uint32_t>> removedWithoutRows(const std::vector<uint32_t>& removed,
                                                        std::span<const RowID> rows);
// The tables that note, per list, the records taken out of its kept orders.
enum class RemovedRecordsTable {
    pathOrder,   // list_path_removed
    viewOrders,  // list_view_removed
};
// The records noted as taken out of the list's kept orders, ascending.
std::vector<uint32_t> removedRecords(db::Connection& c, RemovedRecordsTable table, ListID list);
// Notes `removed` (ascending) as the list's records taken out; none
// clears the note.
void keepRemovedRecords(db::Connection& c, RemovedRecordsTable table, ListID list,
                        const std::vector<uint32_t>& removed);

// Takes the ascending `removed` records out of `records`.
void eraseRecordNumbers(std::vector<uint32_t>& records, const std::vector<uint32_t>& removed);

}  // namespace kel
