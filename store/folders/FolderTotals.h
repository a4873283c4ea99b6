// The arithmetic of folder totals: saturating byte sums, the conversion of a
// summed size that SQLite hands back as a real, the per-folder accumulator
// the roll-up adds upward, and the kind-totals blob (17 bytes per kind:
// kind number, file count and bytes, both little-endian signed 64-bit).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/FileKind.h"

namespace kel {

// a + b, clamped to the signed 64-bit range instead of overflowing.
int64_t saturatingAdd(int64_t a, int64_t b);

// A summed size read back as a real: NaN → 0; at or above 9.2e18 → the
// largest value, at or below −9.2e18 → the smallest; else truncated.
int64_t saturatingInt64(double value);

using KindCounts = std::array<int64_t, kFileKindCount>;

// Totals of one folder while they are being computed. The rows at the
// newest and the oldest date are counted too, where every part added
// counted them (`extremeRowsKnown`), so that a later removal can tell
// whether an extreme is left without rereading the folder.
struct FolderAccumulator {
    int64_t files = 0;
    int64_t folders = 0;
    int64_t bytes = 0;
    std::optional<double> newest;
    std::optional<double> oldest;
    int64_t newestRows = 0;
    int64_t oldestRows = 0;
    bool extremeRowsKnown = true;
    KindCounts kindFiles{};
    KindCounts kindBytes{};

    void add(const FolderAccumulator& other);
};

// One file row's part in its folders' totals, as the totals' grouped query
// counts it: its kind (outside the known kinds: other), its size as a
// whole number (none: 0) and its date when stored as a real.
struct FolderRowShare {
    int64_t folder = 0;
    size_t kind = 0;
    int64_t bytes = 0;
    std::optional<double> date;
};

// One entry per kind with at least one file, in ascending kind number; no
// files at all gives the empty blob.
std::string encodeKindTotals(const KindCounts& files, const KindCounts& bytes);

// Complete entries from the start (trailing bytes ignored); a kind byte
// outside 0–7 counts as other; entries of one kind are summed, bytes with
// saturation.
struct DecodedKindTotals {
    KindCounts files{};
    KindCounts bytes{};
    std::array<bool, kFileKindCount> present{};
};
DecodedKindTotals decodeKindTotals(std::string_view blob);
// The same for a blob as a column reads it.
inline DecodedKindTotals decodeKindTotals(std::span<const uint8_t> blob) {
    return decodeKindTotals(
        std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
}

}  // namespace kel
