// The texts the tour's views name themselves (the feature pages' texts are
// their records', IntroPage.h). The window's title is the shell's.
#pragma once

#include <string>

namespace kel::intro {

// The hero page.
constexpr const char* kVersionEyebrow = "Version 4";
constexpr const char* kHeroTitle = "Kelvane";
constexpr const char* kHeroSubtitle = "Every file in a folder, listed and ready to export.";
constexpr const char* kHeroNote = "Rebuilt from the ground up for the computer.";
constexpr const char* kTakeTheTour = "Take the Tour";

// The finish page.
constexpr const char* kFinishTitle = "Ready when you are";
constexpr const char* kFinishText =
    "Choose a folder to make your first list. You can open this tour again from the Help menu.";
constexpr const char* kStartExploring = "Start Exploring";
constexpr const char* kChooseAFolder = "Choose a Folder\u2026";

// The bottom bar and the corner.
constexpr const char* kBack = "Back";
constexpr const char* kNext = "Next";
constexpr const char* kSkipTour = "Skip Tour";

// The accessible name of the dot of `page` (counted from 0): "Page 1"…
inline std::string pageDotName(int page) {
    return "Page " + std::to_string(page + 1);
}

}  // namespace kel::intro
