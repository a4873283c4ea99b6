/*
 * Gathers per-folder file counts, byte sums and date extremes in memory as rows are added, and
 * separately a flat list of row identities. The totals are converted to accumulators on request
 * and stay in place, while the identities are handed over and emptied when the shared ones are
 * asked for. The two halves share no state, so their calls may interleave freely, but each result
 * covers only what was added before it.
 */
#include "store/write/OwnFileTotals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "store/format/CellCodec.h"

namespace kel {

namespace {

// The number an INTEGER or REAL cell is stored as.
std::optional<double> storedNumber(const OwnFileTotals::StoredCell& stored) {
    if (!stored.cell) return std::nullopt;
    // The storage class decides first: a cell stored as anything but a number yields nothing,
    // whatever kind the value has in memory.
    if (stored.storageClass != storage_class_bit::integer &&
        stored.storageClass != storage_class_bit::real)
        return std::nullopt;
    const CellValue& c = *stored.cell;
    switch (c.kind()) {
        case CellValue::Case::integer:
            return double(*c.intValue());
        case CellValue::Case::real:
            return *c.doubleValue();
        case CellValue::Case::date:
            return c.dateValue()->referenceSeconds();
        case CellValue::Case::boolean:
            return *c.boolValue() ? 1.0 : 0.0;
        case CellValue::Case::text:
            break;
    }
    return std::nullopt;
}

// CAST(round(x) AS INTEGER) as SQLite computes it: halves away from zero,
// and values beyond the 64-bit range clamped to its ends.
int64_t roundedAsInteger(double x) {
    const double r = std::round(x);
    if (r <= double(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    // As a double the 64-bit maximum rounds up to 2^63, which an int64_t cannot hold, so equality
    // must clamp too before the cast. In range, 2.5 gives 3 and -2.5 gives -3.
    if (r >= double(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return int64_t(r);
}

}  // namespace

void OwnFileTotals::add(int64_t folder, FileKind kind, StoredCell size, StoredCell date) {
    Folder& f = folders_[folder];
    // A kind outside the array is counted under index 0 rather than indexing past its end.
    const size_t k = size_t(rawValue(kind)) < kFileKindCount ? size_t(rawValue(kind)) : 0;
    f.files[k] += 1;
    if (std::optional<double> bytes = storedNumber(size)) {
        // An integer size counts as it is, a real one rounded.
        f.sizes[k] += size.storageClass == storage_class_bit::integer
                          ? *bytes
                          : double(roundedAsInteger(*bytes));
    }
    // Only dates stored as reals count, as in the query.
    if (date.storageClass == storage_class_bit::real) {
        if (std::optional<double> seconds = storedNumber(date)) {
            // The first date sets both extremes; ties raise the row counts. Dates 5, 7, 7 leave
            // newest 7 with 2 rows and oldest 5 with 1.
            if (!f.newest || *seconds > *f.newest) {
                f.newest = seconds;
                f.newestRows = 1;
            } else if (*seconds == *f.newest) {
                f.newestRows += 1;
            }
            if (!f.oldest || *seconds < *f.oldest) {
                f.oldest = seconds;
                f.oldestRows = 1;
            } else if (*seconds == *f.oldest) {
                f.oldestRows += 1;
            }
        }
    }
}

std::unordered_map<int64_t, FolderAccumulator> OwnFileTotals::accumulators() const {
    std::unordered_map<int64_t, FolderAccumulator> out;
    out.reserve(folders_.size());
    for (const auto& [id, f] : folders_) {
        FolderAccumulator& a = out[id];
        for (size_t k = 0; k < kFileKindCount; ++k) {
            if (f.files[k] == 0) continue;
            // The double sum becomes an integer once per kind, after all its files are in, and the
            // additions below saturate instead of overflowing.
            const int64_t bytes = saturatingInt64(f.sizes[k]);
            a.files += f.files[k];
            a.kindFiles[k] += f.files[k];
            a.bytes = saturatingAdd(a.bytes, bytes);
            a.kindBytes[k] = saturatingAdd(a.kindBytes[k], bytes);
        }
        a.newest = f.newest;
        a.oldest = f.oldest;
        a.newestRows = f.newestRows;
        a.oldestRows = f.oldestRows;
    }
    return out;
}

void OwnFileTotals::addIdentity(int64_t row, uint64_t inode, int64_t volume) {
    identities_.push_back({inode, volume, row});
}

std::vector<int64_t> OwnFileTotals::takeRowsSharingAnInode() {
    std::vector<Identity> all = std::move(identities_);
    identities_ = {};
    // Ordering by inode, then volume, makes equal pairs adjacent for the scan below. Of (7, 1, row
    // 30), (7, 1, row 10) and (7, 2, row 20), only rows 10 and 30 are returned.
    const auto key = [](const Identity& a) { return std::tie(a.inode, a.volume, a.row); };
    std::sort(all.begin(), all.end(),
              [&](const Identity& a, const Identity& b) { return key(a) < key(b); });
    std::vector<int64_t> rows;
    for (size_t i = 0; i < all.size();) {
        size_t end = i + 1;
        while (end < all.size() && all[end].inode == all[i].inode &&
               all[end].volume == all[i].volume)
            ++end;
        if (end - i >= 2)
            for (size_t j = i; j < end; ++j) rows.push_back(all[j].row);
        i = end;
    }
    // Groups come out in inode order, so their rows need sorting again to be ascending overall.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace kel
