/*
 * Checks how byte counts become text, in units of 1000 with halves rounded up. Tables cover the
 * automatic choice of unit, the fixed units and both ends of the 64-bit range, and the remaining
 * tests cover separators and the scaling step that gives the digits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/ByteCountText.h"

namespace kel {
namespace {

struct Case {
    SizeUnit unit;
    int64_t count;
    const char* text;
};

TEST(ExportByteCountText, EnglishSeparators) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    // KB takes no decimals, MB one, GB and above up to two, and trailing zeros go: 1200000000 is
    // "1.2 GB". The automatic unit is chosen after rounding: 999499 is 999 KB, but 999500 would
    // round to 1000 KB and becomes "1 MB". Only an exact 0 reads "Zero"; 499 in KB is "0 KB". The
    // minimum has no positive counterpart in int64_t, so its sign needs care.
    const Case cases[] = {
        {SizeUnit::automatic, 0, "Zero KB"},
        {SizeUnit::kb, 0, "Zero KB"},
        {SizeUnit::mb, 0, "Zero KB"},
        {SizeUnit::gb, 0, "Zero KB"},
        {SizeUnit::bytes, 0, "Zero bytes"},
        {SizeUnit::automatic, 1, "1 byte"},
        {SizeUnit::automatic, -1, "-1 byte"},
        {SizeUnit::bytes, 1, "1 byte"},
        {SizeUnit::automatic, 999, "999 bytes"},
        {SizeUnit::bytes, 12345, "12,345 bytes"},
        {SizeUnit::automatic, 1000, "1 KB"},
        {SizeUnit::automatic, 1499, "1 KB"},
        {SizeUnit::automatic, 1500, "2 KB"},
        {SizeUnit::automatic, 999499, "999 KB"},
        {SizeUnit::automatic, 999500, "1 MB"},
        {SizeUnit::automatic, 1234567, "1.2 MB"},
        {SizeUnit::automatic, 1250000, "1.3 MB"},
        {SizeUnit::automatic, 1234567890, "1.23 GB"},
        {SizeUnit::automatic, 1200000000, "1.2 GB"},
        {SizeUnit::automatic, 1005000000, "1.01 GB"},
        {SizeUnit::automatic, 999999999, "1 GB"},
        {SizeUnit::automatic, 1500000000000, "1.5 TB"},
        {SizeUnit::automatic, 1000000000000000000, "1 EB"},
        {SizeUnit::automatic, max, "9.22 EB"},
        {SizeUnit::automatic, min, "-9.22 EB"},
        {SizeUnit::bytes, min, "-9,223,372,036,854,775,808 bytes"},
        {SizeUnit::kb, 1234567, "1,235 KB"},
        {SizeUnit::kb, 999, "1 KB"},
        {SizeUnit::kb, 499, "0 KB"},
        {SizeUnit::kb, max, "9,223,372,036,854,776 KB"},
        {SizeUnit::mb, 1234567, "1.2 MB"},
        {SizeUnit::mb, 50000, "0.1 MB"},
        {SizeUnit::gb, 1234567, "0 GB"},
        {SizeUnit::gb, min, "-9,223,372,036.85 GB"},
    };
    for (const Case& c : cases) {
        ByteCountText text(c.unit, ".", ",");
        EXPECT_EQ(text.string(c.count), c.text) << c.count << " unit " << int(c.unit);
    }
}

// An empty grouping separator turns grouping off.
TEST(ExportByteCountText, SwappedSeparatorsAndNoGrouping) {
    EXPECT_EQ(ByteCountText(SizeUnit::kb, ",", ".").string(1234567), "1.235 KB");
    EXPECT_EQ(ByteCountText(SizeUnit::automatic, ",", ".").string(1234567), "1,2 MB");
    EXPECT_EQ(ByteCountText(SizeUnit::bytes, ".", "").string(1234567), "1234567 bytes");
}

// Numbers follow the locale while the unit stays "KB" or "MB". For an empty locale name only the
// presence of a decimal separator is required.
TEST(ExportByteCountText, SeparatorsComeFromTheLocaleOnly) {
    EXPECT_EQ(ByteCountText::forLocale(SizeUnit::kb, "de_DE").string(1234567), "1.235 KB");
    EXPECT_EQ(ByteCountText::forLocale(SizeUnit::automatic, "de_DE").string(1234567), "1,2 MB");
    EXPECT_EQ(ByteCountText::forLocale(SizeUnit::kb, "en_US").string(1234567), "1,235 KB");
    ByteCountText root = ByteCountText::forLocale(SizeUnit::automatic, "");
    EXPECT_FALSE(root.decimalSeparator.empty());
}

TEST(ExportByteCountText, ScaledRoundsHalfUpWithoutOverflow) {
    // The largest value leaves no room to add half a unit before dividing by 1000^6: 18.4467 has
    // to become 18.45 without wrapping.
    ByteCountText::Scaled s = ByteCountText::scaled(std::numeric_limits<uint64_t>::max(), 6);
    EXPECT_EQ(s.integer, 18u);
    EXPECT_EQ(s.fraction, 45u);
    // 1.005 rounds to 1.01, held as fraction 1 with 2 digits. The digit count keeps the leading
    // zero; without it this would read as 1.1.
    s = ByteCountText::scaled(1005000000, 3);
    EXPECT_EQ(s.integer, 1u);
    EXPECT_EQ(s.fraction, 1u);
    EXPECT_EQ(s.digits, 2);
}

}  // namespace
}  // namespace kel
