/*
 * Turns cells into keys that are cheap to compare, then orders rows by those keys. A sort first
 * looks through all rows for columns mixing numbers and texts, because that decides how each text
 * is prepared; only then are the keys built and compared. Single comparisons and whole sorts go
 * through the same row comparison, and differ only in how they break ties.
 */
#include "model/SortKey.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "model/TextMatching.h"

namespace kel {

namespace {

// Answers 0 for a NaN against anything, which would break the ordering, so doubles that may be NaN
// go through compareWithNaNLast.
template <class T>
int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN after every other value, equal to itself.
int compareWithNaNLast(double a, double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    return threeWay(a, b);
}

}  // namespace

SortKey::SortKey(const CellValue& cell, bool textsReadAsNumbers) {
    switch (cell.kind()) {
        case CellValue::Case::integer:
            rank_ = Rank::number;
            // Integers keep their 64 bits instead of becoming doubles, which can't tell
            // 9007199254740993 from 9007199254740992.
            isInteger_ = true;
            integer_ = *cell.intValue();
            break;
        case CellValue::Case::real:
            rank_ = Rank::number;
            number_ = *cell.doubleValue();
            break;
        case CellValue::Case::date:
            rank_ = Rank::date;
            number_ = cell.dateValue()->unixSeconds();
            break;
        case CellValue::Case::boolean:
            rank_ = Rank::boolean;
            flag_ = *cell.boolValue();
            break;
        case CellValue::Case::text: {
            std::string_view text = *cell.stringValue();
            if (textsReadAsNumbers) {
                auto number = numberFromText(text);
                // A text reading as NaN stays a text. One that reads as a number is held as a
                // decimal, even when it is written like an integer.
                if (number && !std::isnan(*number)) {
                    rank_ = Rank::number;
                    number_ = *number;
                    break;
                }
            }
            rank_ = Rank::text;
            text_ = textComparisonKey(text, false);
            break;
        }
    }
}

int compareSortKeys(const SortKey& a, const SortKey& b) {
    // Values of different ranks are never compared by content: any number goes before any date,
    // whatever the two hold.
    if (a.rank_ != b.rank_) return a.rank_ < b.rank_ ? -1 : 1;
    switch (a.rank_) {
        case SortKey::Rank::number:
            if (a.isInteger_ && b.isInteger_) return threeWay(a.integer_, b.integer_);
            if (a.isInteger_ || b.isInteger_) {
                const SortKey& integer = a.isInteger_ ? a : b;
                const SortKey& decimal = a.isInteger_ ? b : a;
                // compareIntDouble takes no NaN, so that case is settled here: the integer goes
                // first, as NaN is last among numbers.
                int c = std::isnan(decimal.number_)
                            ? -1
                            : compareIntDouble(integer.integer_, decimal.number_);
                // c compares the integer with the decimal, so it is turned round when a is the
                // decimal. For a = 2.5 and b = 3, c is 1 and the result is -1.
                return a.isInteger_ ? c : -c;
            }
            return compareWithNaNLast(a.number_, b.number_);
        case SortKey::Rank::date:
            return compareWithNaNLast(a.number_, b.number_);
        case SortKey::Rank::text:
            return compareTextKeys(a.text_, b.text_, false);
        case SortKey::Rank::boolean:
            return threeWay(a.flag_, b.flag_);
    }
    return 0;
}

std::vector<bool> mixedNumberKeys(const std::vector<SortCells>& rows, size_t keyCount) {
    std::vector<bool> hasNumber(keyCount), hasText(keyCount), mixed(keyCount);
    for (const SortCells& row : rows) {
        // A row shorter than keyCount has no cell for the remaining keys and adds nothing to them.
        for (size_t k = 0; k < keyCount && k < row.size(); ++k) {
            if (!row[k]) continue;
            if (row[k]->isNumber()) hasNumber[k] = true;
            if (row[k]->isText()) hasText[k] = true;
        }
    }
    // A column holding 5 and "abc" is mixed, though the two stand in different rows; one holding
    // only 5 and 7 is not.
    for (size_t k = 0; k < keyCount; ++k) mixed[k] = hasNumber[k] && hasText[k];
    return mixed;
}

namespace {

using PreparedRow = std::vector<std::optional<SortKey>>;

// The result has exactly keyCount entries, short rows being filled up with missing cells, so
// compareRows can index both rows without a check. Keys beyond the end of `mixed` count as not
// mixed.
PreparedRow prepare(const SortCells& cells, size_t keyCount, const std::vector<bool>& mixed) {
    PreparedRow row;
    row.reserve(keyCount);
    for (size_t k = 0; k < keyCount; ++k) {
        if (k < cells.size() && cells[k]) {
            row.emplace_back(SortKey(*cells[k], k < mixed.size() && mixed[k]));
        } else {
            row.emplace_back(std::nullopt);
        }
    }
    return row;
}

// -1 when A goes first, +1 when B does, 0 when every key ties.
int compareRows(const PreparedRow& a, const PreparedRow& b, const std::vector<QuerySort>& sorts) {
    for (size_t k = 0; k < sorts.size(); ++k) {
        const auto& x = a[k];
        const auto& y = b[k];
        if (!x && !y) continue;
        if (!x) return 1;  // missing cells last, in both directions
        if (!y) return -1;
        int c = compareSortKeys(*x, *y);
        if (c == 0) continue;
        // Only the comparison of two present cells is reversed for a descending key; the returns
        // for missing cells above come before this.
        return sorts[k].ascending ? c : -c;
    }
    return 0;
}

}  // namespace

// Prepares both rows on every call, which suits single comparisons; sortedRowOrder prepares each
// row once for a whole sort.
bool sortKeysInIncreasingOrder(const SortCells& a, int64_t aPosition, const SortCells& b,
                               int64_t bPosition, const std::vector<QuerySort>& sorts,
                               const std::vector<bool>& mixed) {
    int c = compareRows(prepare(a, sorts.size(), mixed), prepare(b, sorts.size(), mixed), sorts);
    if (c != 0) return c < 0;
    return aPosition < bPosition;
}

std::vector<size_t> sortedRowOrder(const std::vector<SortCells>& rows,
                                   const std::vector<QuerySort>& sorts) {
    std::vector<bool> mixed = mixedNumberKeys(rows, sorts.size());
    std::vector<PreparedRow> prepared;
    prepared.reserve(rows.size());
    for (const SortCells& row : rows) prepared.push_back(prepare(row, sorts.size(), mixed));
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        int c = compareRows(prepared[x], prepared[y], sorts);
        // std::sort doesn't keep equal elements in order, so the index decides ties and the result
        // is the same each time.
        return c != 0 ? c < 0 : x < y;
    });
    return order;
}

std::vector<FileRecord> sortRecords(std::vector<FileRecord> records,
                                    const std::vector<QuerySort>& sorts) {
    std::vector<SortCells> rows;
    rows.reserve(records.size());
    for (const FileRecord& record : records) {
        SortCells cells;
        cells.reserve(sorts.size());
        for (const QuerySort& sort : sorts) cells.push_back(record.queryCell(sort.column));
        rows.push_back(std::move(cells));
    }
    std::vector<bool> mixed = mixedNumberKeys(rows, sorts.size());
    std::vector<PreparedRow> prepared;
    prepared.reserve(rows.size());
    for (const SortCells& row : rows) prepared.push_back(prepare(row, sorts.size(), mixed));
    // The keys hold their own copies of the values, so the cells can go before the sort.
    rows.clear();
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indexes, not records: the comparison reads ids from `records`, which must stay
    // untouched until the order is complete.
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        int c = compareRows(prepared[x], prepared[y], sorts);
        if (c != 0) return c < 0;
        if (records[x].id != records[y].id) return records[x].id < records[y].id;
        return x < y;  // stable for equal ids
    });
    std::vector<FileRecord> sorted;
    sorted.reserve(records.size());
    // Each index occurs once in the order, so no record is read after it was moved from.
    for (size_t i : order) sorted.push_back(std::move(records[i]));
    return sorted;
}

}  // namespace kel
