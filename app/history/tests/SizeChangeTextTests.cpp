/*
 * Checks the sign put before a size change: a plus for a gain, U+2212 for a loss and none for
 * zero.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/history/SizeChangeText.h"
#include "app/table/ValueFormatter.h"

namespace kel {
namespace {

TEST(SizeChangeText, SignsGainsAndLossesButNotZero) {
    ValueFormatter formatter(SizeUnit::bytes, "en_US", "UTC");
    struct Case {
        int64_t delta;
        std::string expected;
    };
    // The minimum has no positive counterpart, so its text shows the maximum, one byte less.
    const Case cases[] = {
        {0, "0 bytes"},
        {1000, "+1,000 bytes"},
        {-2048, "\u22122,048 bytes"},
        {std::numeric_limits<int64_t>::min(),
         "\u2212" + formatter.byteCountText(std::numeric_limits<int64_t>::max())},
    };
    for (const Case& c : cases) EXPECT_EQ(sizeChangeText(c.delta, formatter), c.expected);
}

}  // namespace
}  // namespace kel
