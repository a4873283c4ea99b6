#include "store/views/SortedRows.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "model/SortKey.h"

namespace kel {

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

std::vector<uint32_t> SortedRows::sortedPositions(const std::function<void()>& checkpoint) const {
    std::vector<uint32_t> order(ids_.size());
    std::iota(order.begin(), order.end(), 0u);
    auto less = [&](uint32_t a, uint32_t b) { return before(a, b); };
    if (!checkpoint) {
        std::sort(order.begin(), order.end(), less);
    } else {
        uint32_t count = 0;
        std::sort(order.begin(), order.end(), CheckedLess(less, checkpoint, count));
    }
    return order;
}

void SortedRows::appendSorted(std::vector<RowID>& out, const std::function<void()>& checkpoint) {
    const std::vector<uint32_t> order = sortedPositions(checkpoint);
    out.reserve(out.size() + order.size());
    for (uint32_t i : order) out.emplace_back(ids_[i]);
}

}  // namespace kel
