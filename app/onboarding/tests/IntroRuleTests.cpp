/*
 * Checks that asking whether the intro is due also records it as shown, so that the answer is yes
 * at most once per set of preferences.
 */
#include <gtest/gtest.h>

#include "app/onboarding/IntroRule.h"

namespace kel {
namespace {

TEST(IntroRule, DueOncePerIntroVersion) {
    struct Row {
        std::optional<PreferenceValue> stored;
        bool due;
    };
    const Row rows[] = {
        {std::nullopt, true},
        {PreferenceValue("3"), true},
        {PreferenceValue(4), true},  // a number is not the version text
        {PreferenceValue("4"), false},
    };
    for (const Row& row : rows) {
        PreferenceValue::Dictionary values;
        // An empty row leaves the key out altogether, which stands for preferences that have never
        // recorded an intro.
        if (row.stored) values[kIntroShownVersionKey] = *row.stored;
        auto preferences = Preferences::inMemory(values);
        // This call has to come first: it stores "4", replacing even the number 4, and the two
        // checks after it depend on that.
        EXPECT_EQ(introShouldShowAutomatically(*preferences), row.due);
        EXPECT_EQ(preferences->string(kIntroShownVersionKey), "4");
        EXPECT_FALSE(introShouldShowAutomatically(*preferences));
    }
}

}  // namespace
}  // namespace kel
