/*
 * Pins the stored text of the grouping choices in both directions, so that each text reads back as
 * the choice it came from, while a text in another case or an empty one is refused.
 */
#include <gtest/gtest.h>

#include "app/values/GroupBy.h"

namespace kel {
namespace {

TEST(GroupBy, RawValuesAreTheCaseNamesInOrder) {
    const std::vector<std::string_view> words = {"folder",      "kind",          "yearModified",
                                                 "yearCreated", "fileExtension", "duplicateSet"};
    // The loop below indexes kAllGroupBys by the positions of words, so unequal lengths must stop
    // the test here.
    ASSERT_EQ(kAllGroupBys.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(rawValue(kAllGroupBys[i]), words[i]);
        EXPECT_EQ(groupByFromRawValue(words[i]), kAllGroupBys[i]);
    }
    EXPECT_FALSE(groupByFromRawValue("Folder"));
    EXPECT_FALSE(groupByFromRawValue(""));
}

}  // namespace
}  // namespace kel
