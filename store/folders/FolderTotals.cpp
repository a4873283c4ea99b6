/*
 * Adds up folder totals without overflow and packs their per-kind part into bytes. An accumulator
 * merges another into itself, so totals can be rolled upward child by child, with byte sums held
 * at the 64-bit limits. Encoding and decoding share one entry layout, a kind byte and two 8-byte
 * numbers, so a change to one needs the same change in the other. No state is shared between
 * calls.
 */
#include "store/folders/FolderTotals.h"

#include <cmath>
#include <limits>

namespace kel {

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Overflow needs both operands to have the same sign, so the sign of b alone tells which limit
    // was passed.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t saturatingInt64(double value) {
    if (std::isnan(value)) return 0;
    // The bound lies just under 2^63 (about 9.223e18), because casting a double outside the
    // integer's range is undefined.
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

void FolderAccumulator::add(const FolderAccumulator& o) {
    files += o.files;
    folders += o.folders;
    bytes = saturatingAdd(bytes, o.bytes);
    if (o.newest) {
        // A strictly newer date brings its own row count; an equal one adds to it: 2 rows at 300
        // and 1 more at 300 make 3.
        if (!newest || *o.newest > *newest) {
            newest = o.newest;
            newestRows = o.newestRows;
        } else if (*o.newest == *newest) {
            newestRows += o.newestRows;
        }
    }
    if (o.oldest) {
        if (!oldest || *o.oldest < *oldest) {
            oldest = o.oldest;
            oldestRows = o.oldestRows;
        } else if (*o.oldest == *oldest) {
            oldestRows += o.oldestRows;
        }
    }
    extremeRowsKnown = extremeRowsKnown && o.extremeRowsKnown;
    for (size_t i = 0; i < kFileKindCount; ++i) {
        kindFiles[i] += o.kindFiles[i];
        kindBytes[i] = saturatingAdd(kindBytes[i], o.kindBytes[i]);
    }
}

namespace {

void appendLittleEndian(std::string& out, int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

int64_t readLittleEndian(const unsigned char* p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    return static_cast<int64_t>(bits);
}

constexpr size_t kEntrySize = 17;

}  // namespace

std::string encodeKindTotals(const KindCounts& files, const KindCounts& bytes) {
    std::string out;
    out.reserve(51);
    for (size_t i = 0; i < kFileKindCount; ++i) {
        // A kind without files gets no entry, so any bytes held for it are dropped too.
        if (files[i] < 1) continue;
        out.push_back(static_cast<char>(i));
        appendLittleEndian(out, files[i]);
        appendLittleEndian(out, bytes[i]);
    }
    return out;
}

DecodedKindTotals decodeKindTotals(std::string_view blob) {
    DecodedKindTotals out;
    const auto* p = reinterpret_cast<const unsigned char*>(blob.data());
    for (size_t offset = 0; offset + kEntrySize <= blob.size(); offset += kEntrySize) {
        // An unknown kind byte falls back to 0, which also keeps the array index in range.
        size_t kind = p[offset] < kFileKindCount ? p[offset] : 0;
        out.present[kind] = true;
        out.files[kind] = saturatingAdd(out.files[kind], readLittleEndian(p + offset + 1));
        out.bytes[kind] = saturatingAdd(out.bytes[kind], readLittleEndian(p + offset + 9));
    }
    return out;
}

}  // namespace kel
