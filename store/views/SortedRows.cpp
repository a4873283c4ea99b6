#include "store/views/SortedRows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "model/SortKey.h"

namespace kel {

namespace {

// An integer as an unsigned word that orders as the integer does.
uint64_t integerWord(int64_t value) {
    return uint64_t(value) ^ (uint64_t(1) << 63);
}

// A real (never NaN: SQLite stores NaN as NULL) as an unsigned word that
// orders as the real does, with -0 equal to 0 as SQLite compares them.
uint64_t realWord(double value) {
    if (value == 0) value = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

// Sorts `order` by `less`, calling `checkpoint` as CheckedLess does; an
// order already sorted (rows read in their order) costs one pass.
template <class Less>
void sortPositions(std::vector<uint32_t>& order, Less less,
                   const std::function<void()>& checkpoint) {
    if (std::is_sorted(order.begin(), order.end(), less)) return;
    if (!checkpoint) {
        std::sort(order.begin(), order.end(), less);
    } else {
        uint32_t count = 0;
        std::sort(order.begin(), order.end(), CheckedLess(less, checkpoint, count));
    }
}

// Sorts rows of `words` (an array of unsigned words, compared first to
// last) by their words, least significant byte first, keeping the order of
// equal bytes from pass to pass; a byte that all rows share costs no pass.
// `checkpoint` runs every few thousand rows moved or counted.
template <class Row>
void radixSort(std::vector<Row>& rows, const std::function<void()>& checkpoint) {
    constexpr size_t kWords = std::tuple_size_v<decltype(Row::words)>;
    constexpr size_t kDigits = kWords * 8;
    auto digit = [](const Row& row, size_t d) {
        // Digit 0 is the least significant byte of the last word.
        return uint8_t(row.words[kWords - 1 - d / 8] >> (8 * (d % 8)));
    };
    auto step = [&checkpoint, done = size_t(0)]() mutable {
        if ((++done & 0xFFF) == 0 && checkpoint) checkpoint();
    };
    std::vector<std::array<size_t, 256>> counts(kDigits);
    for (const Row& row : rows) {
        for (size_t d = 0; d < kDigits; ++d) ++counts[d][digit(row, d)];
        step();
    }
    std::vector<Row> moved(rows.size());
    for (size_t d = 0; d < kDigits; ++d) {
        std::array<size_t, 256>& count = counts[d];
        if (std::find(count.begin(), count.end(), rows.size()) != count.end()) continue;
        size_t start = 0;
        for (size_t& c : count) {
            const size_t n = c;
            c = start;
            start += n;
        }
        for (const Row& row : rows) {
            moved[count[digit(row, d)]++] = row;
            step();
        }
        rows.swap(moved);
    }
}

// The positions of rows of `Stride` words each (`words` back to back, in
// the order of adding), sorted by their words: the rows move with their
// words, so that comparing two reads one place in memory, not three.
template <size_t Stride>
std::vector<uint32_t> sortedByPackedWords(const std::vector<uint64_t>& words,
                                          const std::function<void()>& checkpoint) {
    struct Row {
        std::array<uint64_t, Stride> words;
        uint32_t position;
    };
    const size_t rowCount = words.size() / Stride;
    std::vector<Row> rows(rowCount);
    for (size_t r = 0; r < rowCount; ++r) {
        std::copy_n(words.begin() + std::ptrdiff_t(r * Stride), Stride, rows[r].words.begin());
        rows[r].position = uint32_t(r);
    }
    auto less = [](const Row& a, const Row& b) { return a.words < b.words; };
    if (rowCount < 1024) {
        uint32_t count = 0;
        std::stable_sort(rows.begin(), rows.end(), CheckedLess(less, checkpoint, count));
    } else if (!std::is_sorted(rows.begin(), rows.end(), less)) {
        radixSort(rows, checkpoint);
    }
    std::vector<uint32_t> order(rowCount);
    for (size_t r = 0; r < rowCount; ++r) order[r] = rows[r].position;
    return order;
}

}  // namespace

std::vector<uint32_t> ascendingPositions(const std::vector<uint64_t>& words) {
    return sortedByPackedWords<1>(words, {});
}

void SortedRows::add(const db::Row& row) {
    ids_.push_back(row.int64(0));
    for (size_t k = 0; k < keys_.size(); ++k) {
        sqlite3_value* stored = row.value(int(k) + 1);
        Value v;
        switch (sqlite3_value_type(stored)) {
            case SQLITE_INTEGER:
                v.storage = Value::number;
                v.integer = sqlite3_value_int64(stored);
                break;
            case SQLITE_FLOAT:
                v.storage = Value::number;
                v.isReal = true;
                v.real = sqlite3_value_double(stored);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = sqlite3_value_type(stored) == SQLITE_TEXT;
                v.storage = text ? Value::text : Value::blob;
                // The length after the pointer: it is that of the converted value.
                const void* bytes = text ? static_cast<const void*>(sqlite3_value_text(stored))
                                         : sqlite3_value_blob(stored);
                const int size = sqlite3_value_bytes(stored);
                v.offset = arena_.size();
                v.length = uint32_t(bytes && size > 0 ? size : 0);
                if (v.length > 0) arena_.append(static_cast<const char*>(bytes), v.length);
                break;
            }
            default:
                break;
        }
        values_.push_back(v);
    }
}

int SortedRows::compare(const Value& a, const Value& b) const {
    if (a.storage != b.storage) return a.storage < b.storage ? -1 : 1;
    switch (a.storage) {
        case Value::null:
            return 0;
        case Value::number:
            // SQLite compares an integer with a real exactly, not by
            // converting the integer.
            if (!a.isReal && !b.isReal) return a.integer < b.integer ? -1 : (a.integer > b.integer);
            if (a.isReal && b.isReal) return a.real < b.real ? -1 : (a.real > b.real);
            if (!a.isReal) return compareIntDouble(a.integer, b.real);
            return -compareIntDouble(b.integer, a.real);
        case Value::text:
        case Value::blob: {
            const size_t common = std::min(a.length, b.length);
            int c = common ? std::memcmp(arena_.data() + a.offset, arena_.data() + b.offset, common)
                           : 0;
            if (c != 0) return c < 0 ? -1 : 1;
            return a.length < b.length ? -1 : (a.length > b.length);
        }
    }
    return 0;
}

bool SortedRows::before(size_t a, size_t b) const {
    const size_t n = keys_.size();
    for (size_t k = 0; k < n; ++k) {
        const Value& x = values_[a * n + k];
        const Value& y = values_[b * n + k];
        if (keys_[k].absentLast) {
            bool xAbsent = x.storage == Value::null, yAbsent = y.storage == Value::null;
            if (xAbsent != yAbsent) return yAbsent;
            if (xAbsent) continue;
        }
        int c = compare(x, y);
        if (c != 0) return keys_[k].descending ? c > 0 : c < 0;
    }
    return ids_[a] < ids_[b];
}

std::optional<std::vector<uint32_t>> SortedRows::sortedByWords(
    const std::function<void()>& checkpoint) const {
    const size_t keyCount = keys_.size();
    const size_t rowCount = ids_.size();
    std::vector<bool> hasNull(keyCount), hasInteger(keyCount), hasReal(keyCount);
    for (size_t i = 0; i < values_.size(); ++i) {
        const Value& v = values_[i];
        const size_t k = i % keyCount;
        if (v.storage == Value::null) {
            hasNull[k] = true;
        } else if (v.storage != Value::number) {
            return std::nullopt;
        } else {
            (v.isReal ? hasReal : hasInteger)[k] = true;
        }
    }
    // Per key a word for NULL or not where the key holds NULL, then the
    // value's word; the id last.
    size_t stride = 1;
    for (size_t k = 0; k < keyCount; ++k) {
        if (hasInteger[k] && hasReal[k]) return std::nullopt;
        stride += hasNull[k] ? 2 : 1;
    }
    std::vector<uint64_t> words(rowCount * stride);
    uint64_t* w = words.data();
    for (size_t r = 0; r < rowCount; ++r) {
        for (size_t k = 0; k < keyCount; ++k) {
            const Value& v = values_[r * keyCount + k];
            const Key& key = keys_[k];
            const bool absent = v.storage == Value::null;
            if (hasNull[k]) {
                // SQLite puts NULL first, and a descending key last; an
                // absent-last key puts it last in both directions.
                bool last = key.absentLast ? absent : absent == key.descending;
                *w++ = last ? 1 : 0;
            }
            const uint64_t value =
                absent ? 0 : (v.isReal ? realWord(v.real) : integerWord(v.integer));
            *w++ = key.descending ? ~value : value;
        }
        *w++ = integerWord(ids_[r]);
    }
    // A word all rows share orders nothing (the files' "isfile" in a
    // folder without subfolders): it is left out.
    std::vector<size_t> varying;
    for (size_t i = 0; i < stride; ++i) {
        for (size_t r = 1; r < rowCount; ++r) {
            if (words[r * stride + i] != words[i]) {
                varying.push_back(i);
                break;
            }
        }
    }
    if (varying.size() < stride) {
        size_t kept = 0;
        for (size_t r = 0; r < rowCount; ++r)
            for (size_t i : varying) words[kept++] = words[r * stride + i];
        words.resize(kept);
        stride = varying.size();
    }
    switch (stride) {
        case 0: {
            std::vector<uint32_t> order(rowCount);
            std::iota(order.begin(), order.end(), 0u);
            return order;
        }
        case 1:
            return sortedByPackedWords<1>(words, checkpoint);
        case 2:
            return sortedByPackedWords<2>(words, checkpoint);
        case 3:
            return sortedByPackedWords<3>(words, checkpoint);
        case 4:
            return sortedByPackedWords<4>(words, checkpoint);
        default:
            break;
    }
    std::vector<uint32_t> order(rowCount);
    std::iota(order.begin(), order.end(), 0u);
    const uint64_t* base = words.data();
    auto less = [base, stride](uint32_t a, uint32_t b) {
        const uint64_t* x = base + size_t(a) * stride;
        const uint64_t* y = base + size_t(b) * stride;
        for (size_t i = 0; i < stride; ++i)
            if (x[i] != y[i]) return x[i] < y[i];
        return false;
    };
    sortPositions(order, less, checkpoint);
    return order;
}

std::vector<uint32_t> SortedRows::sortedPositions(const std::function<void()>& checkpoint) const {
    if (keys_.empty() || values_.empty()) {
        std::vector<uint32_t> order(ids_.size());
        std::iota(order.begin(), order.end(), 0u);
        sortPositions(
            order, [&](uint32_t a, uint32_t b) { return ids_[a] < ids_[b]; }, checkpoint);
        return order;
    }
    if (std::optional<std::vector<uint32_t>> order = sortedByWords(checkpoint)) return *order;
    std::vector<uint32_t> order(ids_.size());
    std::iota(order.begin(), order.end(), 0u);
    sortPositions(
        order, [&](uint32_t a, uint32_t b) { return before(a, b); }, checkpoint);
    return order;
}

void SortedRows::appendSorted(std::vector<RowID>& out, const std::function<void()>& checkpoint) {
    const std::vector<uint32_t> order = sortedPositions(checkpoint);
    out.reserve(out.size() + order.size());
    for (uint32_t i : order) out.emplace_back(ids_[i]);
}

}  // namespace kel
