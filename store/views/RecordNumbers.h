// Lists of a list's record numbers (the low 32 bits of its row ids) kept as
// one blob: 32-bit numbers, little-endian, back to back. The kept orders of
// large lists store them so that a million rows read as one value.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "store/types/StoreIdentifiers.h"

namespace kel {

// The numbers a blob holds; trailing bytes short of a number are ignored.
std::vector<uint32_t> recordNumbersOf(std::span<const uint8_t> blob);
// The blob holding `records`, in their order.
std::vector<uint8_t> recordNumbersBlob(const std::vector<uint32_t>& records);
// The distinct record numbers of `rows`, ascending.
std::vector<uint32_t> sortedRecordNumbers(std::span<const RowID> rows);

}  // namespace kel
