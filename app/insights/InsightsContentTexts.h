// The texts of the Insights screen's contents: the files-by-year chart's
// axis labels, readout and caption, the last-used caption, the oldest
// file's date and the fixed words of the sections and the settings pane.
// Counts are grouped and dates written in the user's ICU locale (tests
// name one), never the process locale Qt sets.
//
// Pure; any thread (each call makes its own ICU formatter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stats/FolderStats.h"
#include "app/insights/InsightsPreferences.h"
#include "model/TimePoint.h"

namespace kel {

class ValueFormatter;

namespace InsightsContentTexts {

inline constexpr const char* kNoDates = "No dates in what\u2019s shown.";
inline constexpr const char* kPointingHint =
    "Point at a year for its numbers; click to show its files.";
inline constexpr const char* kChartName = "Files by year";
inline constexpr const char* kSuggestions = "Suggestions";
inline constexpr const char* kMeasure = "Measure";
inline constexpr const char* kSize = "Size";
inline constexpr const char* kFiles = "Files";
inline constexpr const char* kMeasureMenuHelp = "Bars by size or by number of files";
inline constexpr const char* kAllOpened = "By Date Last Opened.";
inline constexpr const char* kSomeModified =
    "By Date Last Opened, or Date Modified for files never opened.";
inline constexpr const char* kOther = "Other";
inline constexpr const char* kNoValue = "No value";
inline constexpr const char* kNoExtension = "No extension";

// The settings pane.
inline constexpr const char* kSettingsIntro =
    "Choose the sections of Insights and drag them into the order you like. Add a breakdown by "
    "any column, such as Tags or Genre.";
inline constexpr const char* kSettingsFootnote =
    "Cameras, Lenses and Video codecs appear only for lists with photos or videos that have "
    "those details.";
inline constexpr const char* kBreakdown = "Breakdown";
inline constexpr const char* kRemoveHelp = "Remove this breakdown";
inline constexpr const char* kRemovePrefix = "Remove ";
inline constexpr const char* kAddBreakdown = "Add Breakdown";
inline constexpr const char* kAddBreakdownHelp =
    "Add a section that breaks the files down by a column\u2019s values";
inline constexpr const char* kRestoreDefaults = "Restore Defaults";
inline constexpr const char* kRestoreDefaultsHelp =
    "The built-in sections, in their first order, without added breakdowns";

// The year panel's "Date" picker: "Modified", then "Created".
struct YearDateOption {
    std::string title;
    InsightsYearDate value;
};
const std::vector<YearDateOption>& yearDateOptions();

// A count axis label: the value's whole part in the locale's short compact
// notation ("1.5K" for 1500 in en_US).
std::string compactCountText(double value, std::string_view locale = {});
// A date in the locale's abbreviated (medium) date style, no time, in the
// time zone `timeZone` (empty: ICU's default).
std::string abbreviatedDateText(TimePoint date, std::string_view locale = {},
                                std::string_view timeZone = {});

// The chart's line while a column is pointed at: "2021: 1,204 files, 3.2 GB.
// Click to show them." ("1 file" for one).
std::string columnReadout(const FolderStats::Bucket& bucket, const ValueFormatter& formatter);
// The chart's line under `hovered`: the readout of the first bucket keyed
// `hovered`, else `caption`, else kPointingHint.
std::string chartLine(const std::vector<FolderStats::Bucket>& buckets,
                      const std::optional<std::string>& hovered,
                      const std::optional<std::string>& caption, const ValueFormatter& formatter);

// "1 file has no creation date.", "1,204 files have no modification date."
// from the first bucket keyed "unknown"; nothing without one or when its
// count is not positive.
std::optional<std::string> yearCaption(const std::vector<FolderStats::Bucket>& buckets,
                                       InsightsYearDate yearDate, const ValueFormatter& formatter);
// kAllOpened when every counted file's age came from its last-opened date,
// else kSomeModified.
std::string lastUsedCaption(const FolderStats& stats);

}  // namespace InsightsContentTexts
}  // namespace kel
