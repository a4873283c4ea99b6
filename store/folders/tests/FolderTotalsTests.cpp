/*
 * Exercises the building blocks of folder totals: sums that clamp at the int64 limits, the blob
 * that holds counts and bytes per kind, and the merging of one accumulator into another. The blob
 * is tested both as written and when cut short or carrying a kind byte out of range.
 */
#include <gtest/gtest.h>

#include <limits>

#include "store/folders/FolderTotals.h"

namespace kel {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(FolderTotals, SaturatingArithmetic) {
    EXPECT_EQ(saturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(saturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(saturatingAdd(5, -7), -2);
    EXPECT_EQ(saturatingInt64(std::nan("")), 0);
    // Clamping already applies at 9.2e18, a little below the int64 maximum of about 9.223e18,
    // while 9.19e18 still converts exactly.
    EXPECT_EQ(saturatingInt64(9.2e18), kMax);
    EXPECT_EQ(saturatingInt64(9.21e18), kMax);
    EXPECT_EQ(saturatingInt64(-9.2e18), kMin);
    EXPECT_EQ(saturatingInt64(9.19e18), int64_t(9190000000000000000));
    EXPECT_EQ(saturatingInt64(-10.9), -10);
}

TEST(FolderTotals, KindTotalsBlob) {
    KindCounts files{}, bytes{};
    EXPECT_EQ(encodeKindTotals(files, bytes), "");
    files[1] = 2, bytes[1] = 30, files[4] = 1, bytes[4] = 5, bytes[6] = 99;  // kind 6 has no files
    std::string blob = encodeKindTotals(files, bytes);
    // Two entries of 17 bytes: a kind byte, then the file count and the byte total, 8 bytes each
    // with the low byte first. Kind 4 therefore starts at offset 17.
    ASSERT_EQ(blob.size(), 34u);
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(blob[1], 2);
    EXPECT_EQ(blob[9], 30);
    EXPECT_EQ(blob[17], 4);
    DecodedKindTotals decoded = decodeKindTotals(blob);
    EXPECT_EQ(decoded.files[1], 2);
    EXPECT_EQ(decoded.bytes[4], 5);
    EXPECT_FALSE(decoded.present[6]);

    // 20 bytes: one entry and three ignored; 16 bytes: nothing.
    EXPECT_TRUE(decodeKindTotals(blob.substr(0, 20)).present[1]);
    EXPECT_FALSE(decodeKindTotals(blob.substr(0, 16)).present[1]);
    // A kind byte of 9 counts as other; two entries of one kind are summed.
    std::string odd = blob.substr(0, 17);
    odd[0] = 9;
    odd += odd;
    DecodedKindTotals other = decodeKindTotals(odd);
    EXPECT_EQ(other.files[0], 4);
    EXPECT_EQ(other.bytes[0], 60);
}

TEST(FolderTotals, AccumulatorsAddDatesAndKinds) {
    FolderAccumulator a, b;
    // a.bytes starts at the limit, so adding 10 must leave it there.
    a.files = 1, a.bytes = kMax, a.newest = 5, a.kindFiles[2] = 1;
    b.files = 2, b.bytes = 10, b.newest = 9, b.oldest = 1, b.kindBytes[2] = kMax;
    b.kindFiles[2] = 2;
    a.add(b);
    EXPECT_EQ(a.files, 3);
    EXPECT_EQ(a.bytes, kMax);
    EXPECT_EQ(a.newest, 9);
    EXPECT_EQ(a.oldest, 1);
    EXPECT_EQ(a.kindFiles[2], 3);
    EXPECT_EQ(a.kindBytes[2], kMax);
}

}  // namespace
}  // namespace kel
