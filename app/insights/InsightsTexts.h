// The fixed texts of the Insights screen's frame: its states and header.
#pragma once

namespace kel::InsightsTexts {

// Holds the screen's wording as constants that the including files share, with the ellipsis and
// the curly apostrophe written as escapes so that the source stays plain ASCII.
inline constexpr const char* kWorking = "Working out the numbers\u2026";
inline constexpr const char* kFailureTitle = "Insights couldn\u2019t be worked out";
// The name of a symbol to draw, not wording to show.
inline constexpr const char* kFailureSymbol = "exclamationmark.triangle";
inline constexpr const char* kUpdating = "Updating\u2026";
inline constexpr const char* kMeasureLabel = "Measure";
// The two choices of measure, bytes and count.
inline constexpr const char* kBySize = "By Size";
inline constexpr const char* kByFiles = "By Files";
inline constexpr const char* kMeasureHelp =
    "Rank and draw the breakdowns by total size or by number of files";
inline constexpr const char* kCustomize = "Customize\u2026";
inline constexpr const char* kCustomizeHelp = "Choose, order and add the sections of Insights";

}  // namespace kel::InsightsTexts
