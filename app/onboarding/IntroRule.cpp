/*
 * Tests the stored version for equality, not order, so a later version than kIntroVersion also
 * makes the tour due.
 */
#include "app/onboarding/IntroRule.h"

namespace kel {

bool introShouldShowAutomatically(Preferences& preferences) {
    if (preferences.string(kIntroShownVersionKey) == kIntroVersion) return false;
    preferences.set(kIntroShownVersionKey, PreferenceValue(kIntroVersion));
    return true;
}

}  // namespace kel
