// Sorting of records and rows: the prepared form of one sort cell and the
// comparison that every in-memory sort and the store's sorts share. Missing
// cells come last in both directions; ties fall back to the record id (or
// the row position), ascending.
//
// The order is a strict weak ordering whatever a column holds, so std::sort
// is always safe. Where a column holds one kind of value it is exactly
// CellValue::compare without case. Where a column mixes numbers and texts,
// a text that reads wholly as a number sorts as that number, also among
// texts; comparing it numerically with numbers but textually with texts
// would make cycles (" 12" < "3" < 5 < " 12").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CellValue.h"
#include "model/FileQuery.h"
#include "model/FileRecord.h"

namespace kel {

// A text cell trimmed of white space and read as a C-locale floating-point
// number (strtod), which must take the whole trimmed text.
std::optional<double> numberFromText(std::string_view text);
// Exact three-way comparison of an integer with a (non-NaN) double.
int compareIntDouble(int64_t i, double d);

class SortKey {
  public:
    // The kind order: numbers, dates, texts, booleans.
    enum class Rank : uint8_t { number, date, text, boolean };

    // `textsReadAsNumbers`: a text that reads as a number (not NaN) takes
    // the number's rank and value.
    SortKey(const CellValue& cell, bool textsReadAsNumbers);

    Rank rank() const { return rank_; }
    friend int compareSortKeys(const SortKey& a, const SortKey& b);

  private:
    Rank rank_ = Rank::number;
    bool isInteger_ = false;
    bool flag_ = false;
    int64_t integer_ = 0;
    double number_ = 0;  // a decimal, or a date's seconds; NaN sorts last in its rank
    std::string text_;   // the case-insensitive comparison key
};

// -1, 0 or +1.
int compareSortKeys(const SortKey& a, const SortKey& b);

using SortCells = std::vector<std::optional<CellValue>>;

// For each of `keyCount` keys, whether the rows hold both numbers and texts
// in that key's cells.
std::vector<bool> mixedNumberKeys(const std::vector<SortCells>& rows, size_t keyCount);

// Whether row A goes before row B: the keys in order, missing cells last,
// then the smaller position. `mixed` is mixedNumberKeys of all the rows
// being sorted (empty: no key mixes kinds).
bool sortKeysInIncreasingOrder(const SortCells& a, int64_t aPosition, const SortCells& b,
                               int64_t bPosition, const std::vector<QuerySort>& sorts,
                               const std::vector<bool>& mixed = {});

// The indexes of `rows` in sort order, each cell prepared once; ties by index.
std::vector<size_t> sortedRowOrder(const std::vector<SortCells>& rows,
                                   const std::vector<QuerySort>& sorts);

// The records in sort order; records equal in every key by ascending id,
// then in their given order.
std::vector<FileRecord> sortRecords(std::vector<FileRecord> records,
                                    const std::vector<QuerySort>& sorts);

}  // namespace kel
