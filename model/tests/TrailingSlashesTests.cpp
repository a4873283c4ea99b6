/*
 * Checks that withoutTrailingSlashes removes every slash at the end of a path, yet leaves one when
 * the path is all slashes, and keeps dot components and invalid UTF-8 unchanged.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "model/TrailingSlashes.h"

namespace kel {
namespace {

TEST(TrailingSlashes, TheyGoAndTheOtherBytesStay) {
    struct Case {
        std::string_view path;
        std::string_view without;
    } cases[] = {
        {"/a/b//", "/a/b"},
        {"/a/b", "/a/b"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"a/", "a"},
        {"/a/./../b/", "/a/./../b"},
        {"/caf\xc3\xa9\xff/", "/caf\xc3\xa9\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(withoutTrailingSlashes(c.path), c.without) << c.path;
}

}  // namespace
}  // namespace kel
