// Whether the intro tour opens by itself at launch: once per intro version.
// The version shown last is kept under "IntroShownVersion"; any value but
// the current one (absent, older, or not text) makes it due, and asking
// then records the current one, so the answer is true once.
//
// Threading: any thread (the preferences are thread-safe).
#pragma once

#include "platform/Preferences.h"

namespace kel {

constexpr const char* kIntroShownVersionKey = "IntroShownVersion";
constexpr const char* kIntroVersion = "4";

// The rule (IntroView.shouldShowAutomatically): answers and records.
bool introShouldShowAutomatically(Preferences& preferences);

}  // namespace kel
