/*
 * Checks that a size difference is written as a sign followed by the caller's text for its
 * magnitude, with no sign for zero.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/values/SizeChangeText.h"

namespace kel {
namespace {

TEST(SizeChangeText, SignsBeforeTheByteText) {
    auto bytes = [](int64_t n) { return std::to_string(n) + " B"; };
    // The lowest int64_t has no positive counterpart, so its magnitude is given as the highest
    // value, one less than the true one.
    const std::vector<std::pair<int64_t, std::string>> rows = {
        {0, "0 B"},
        {12, "+12 B"},
        {-12, "\u221212 B"},
        {std::numeric_limits<int64_t>::min(),
         "\u2212" + std::to_string(std::numeric_limits<int64_t>::max()) + " B"},
    };
    for (const auto& [difference, text] : rows) EXPECT_EQ(sizeChangeText(difference, bytes), text);
}

}  // namespace
}  // namespace kel
