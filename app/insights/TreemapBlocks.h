// The blocks of the folder map: one per folder directly inside the folder
// the statistics were made for, one for the files lying directly in it,
// and, past 24 blocks, one for the rest; with the texts the map shows for
// them (value, caption, tool tip, accessible label).
//
// Pure functions and plain values; the texts read ValueFormatter::shared()
// and so belong to the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stats/FolderStats.h"
#include "app/history/InsightsMeasure.h"

namespace kel {

inline constexpr std::string_view kFilesHereBlockID = "(files here)";
inline constexpr std::string_view kOtherFoldersBlockID = "(other)";
inline constexpr size_t kTreemapMaxBlocks = 24;

struct TreemapBlock {
    // The folder's path, or "(files here)" or "(other)".
    std::string id;
    // The folder's last path component, "Files in this folder", or the
    // number of folders folded into "(other)" and " more folders".
    std::string name;
    int64_t files = 0;
    int64_t bytes = 0;
    // A folder's path; absent for the two summary blocks. Only blocks with
    // a path open, and they take the accent colour.
    std::optional<std::string> path;

    int64_t value(InsightsMeasure measure) const { return measuredValue(measure, files, bytes); }
    bool operator==(const TreemapBlock&) const = default;
};

// The statistics' child folders (in their order) and then the files-here
// bucket when it counts a file, without those whose measured value is not
// above 0, largest value first (a stable sort: ties keep that order);
// beyond 24 the first 24 and one "(other)" block of the rest, always last.
// O(n log 24): only the blocks returned are made.
std::vector<TreemapBlock> makeTreemapBlocks(const FolderStats& stats, InsightsMeasure measure);

// "1,204 files, 3.2 GB" under the count measure, "3.2 GB, 1,204 files"
// under the bytes measure ("1 file" for exactly one).
std::string treemapValueText(const TreemapBlock& block, InsightsMeasure measure);

// The percentage a value is of `total` (taken as at least 1), rounded to
// the nearest whole number, halves away from zero: 1 of 8 is 13.
int64_t treemapPercent(int64_t value, double total);

// The caption line under the map: the hovered block's name, value text and
// share of what's shown (with " Click to open it." for a folder), or,
// without one, how blocks are sized and how to open and go back.
std::string treemapHelpText(const TreemapBlock* hovered, InsightsMeasure measure, double total);

// "name: value text" and, for a folder, ". Click to open it.".
std::string treemapToolTip(const TreemapBlock& block, InsightsMeasure measure);
// "name, value text".
std::string treemapAccessibleLabel(const TreemapBlock& block, InsightsMeasure measure);

}  // namespace kel
