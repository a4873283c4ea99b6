// The rows of a view with the values they are ordered by, sorted in memory
// exactly as SQLite's ORDER BY orders the same stored values: NULL first,
// then numbers (integers and reals compared by value), then texts, then
// blobs (both byte by byte, a proper prefix first); ties by ascending row
// id. Sorting a million rows this way costs a fraction of SQLite's sorter,
// which spills to temporary files beyond the page cache.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/db/Statement.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

// A comparison for std::sort that runs `checkpoint` every few thousand
// comparisons, so a sort of many rows can be stopped by a checkpoint that
// throws (std::sort then leaves the range in some order of its elements).
// Copies share one count. An empty checkpoint is never called.
template <class Less>
class CheckedLess {
  public:
    CheckedLess(Less less, const std::function<void()>& checkpoint, uint32_t& count)
        : less_(std::move(less)), checkpoint_(&checkpoint), count_(&count) {}
    template <class T>
    bool operator()(const T& a, const T& b) const {
        if ((++*count_ & 0xFFF) == 0 && *checkpoint_) (*checkpoint_)();
        return less_(a, b);
    }

  private:
    Less less_;
    const std::function<void()>* checkpoint_;
    uint32_t* count_;
};

// The positions of `words` in ascending order of their values, equal ones
// in the order of their positions.
std::vector<uint32_t> ascendingPositions(const std::vector<uint64_t>& words);

class SortedRows {
  public:
    struct Key {
        bool descending = false;
        // Rows without a value after those with one, in both directions
        // (the "(C IS NULL)" term); otherwise NULL sorts as SQLite sorts it.
        bool absentLast = true;
    };

    explicit SortedRows(std::vector<Key> keys) : keys_(std::move(keys)) {}

    // Adds the current row: its id in column 0, the key values in columns
    // 1, 2, … in key order.
    void add(const db::Row& row);
    size_t size() const { return ids_.size(); }

    // Sorts the rows added so far and appends their ids to `out`.
    // `checkpoint` runs every few thousand comparisons and may throw to stop
    // the sort (out is then left as it was).
    void appendSorted(std::vector<RowID>& out, const std::function<void()>& checkpoint = {});
    // The positions (in the order of adding) of the rows added so far, in
    // sorted order: for callers that keep more of each row than its id.
    std::vector<uint32_t> sortedPositions(const std::function<void()>& checkpoint = {}) const;

  private:
    // 16 bytes, so that the values a sort compares stay close together.
    struct Value {
        enum Class : uint8_t { null = 0, number = 1, text = 2, blob = 3 };
        Class storage = null;
        bool isReal = false;
        uint32_t length = 0;  // texts and blobs: their size (SQLite keeps below 2^31)
        union {
            int64_t integer = 0;
            double real;
            uint64_t offset;  // texts and blobs: their bytes in the arena
        };
    };
    int compare(const Value& a, const Value& b) const;
    bool before(size_t a, size_t b) const;
    // The sorted positions by words that order as `before` does, when
    // every key's values are NULL or numbers of one storage class (all
    // integers or all reals): each row's keys and id become a few unsigned
    // words compared in turn, far quicker than comparing Values. Nothing
    // when a key holds texts, blobs or both kinds of number.
    std::optional<std::vector<uint32_t>> sortedByWords(
        const std::function<void()>& checkpoint) const;

    std::vector<Key> keys_;
    std::vector<int64_t> ids_;
    std::vector<Value> values_;  // keys_.size() per row
    std::string arena_;
};

}  // namespace kel
