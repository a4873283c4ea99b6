// How the Insights screen arranges the user's shown sections: which are
// available for the list and its statistics, and how they group into
// full-width blocks (the summary, the scan history, the folder map, the
// suggestions) and grids (every breakdown panel, runs of consecutive grid
// sections in the user's order). Also the rows of the four breakdowns the
// layout makes itself (kinds, largest folders, last used; extensions come
// from InsightsActions) and the label of a folder under the list's roots.
//
// Pure functions of their inputs; the rows' actions run on the main
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stats/FolderStats.h"
#include "app/insights/BreakdownRows.h"
#include "app/model/InsightSection.h"
#include "store/types/StoreTypes.h"

namespace kel {

// The summary, the scan history, the folder map and the suggestions are
// drawn across the full width; every other kind is a cell of a grid.
bool isWideSectionKind(const InsightSection::Kind& kind);

// A full-width section, or a run of grid sections in their order.
struct InsightsBlock {
    enum class Type : uint8_t { wide, grid };
    Type type = Type::wide;
    std::vector<InsightSection> sections;  // one for `wide`

    // The wide section's id, or "grid." and the id of the run's first
    // section ("grid." alone for an empty run).
    std::string id() const;
    bool operator==(const InsightsBlock&) const = default;
};

// What decides whether a shown section has anything to show.
struct InsightsAvailability {
    bool historyAvailable = false;  // historyAvailable() of the list's record
    size_t treemapBlocks = 0;       // makeTreemapBlocks() of the statistics
    bool scoped = false;            // the list is narrowed to a folder
    bool hasCards = false;
    bool hasCameras = false;
    bool hasLenses = false;
    bool hasCodecs = false;

    bool isAvailable(const InsightSection::Kind& kind) const;
};

// A finished scan of a tracked folder.
bool historyAvailable(const std::optional<KelvaneInfo>& info);

// The `visible` sections that are available, in order: a wide section ends
// the pending grid run and stands alone; grid sections join the run, so
// grid sections apart only by unavailable wide ones share one grid.
std::vector<InsightsBlock> insightsBlocks(const std::vector<InsightSection>& visible,
                                          const InsightsAvailability& availability);

// "Images", "Videos", …; "Other" for `other`.
std::string_view kindLabel(FileKind kind);

// One row per bucket of `orderedKinds` (already in the screen's bucket
// order): the key as id, the kind's label and colour (a key naming no kind
// reads as `other`), the click showing that kind.
std::vector<BreakdownRow> kindRows(const std::vector<FolderStats::Bucket>& orderedKinds,
                                   const std::function<void(FileKind)>& showKind);

// The largest folders, reordered by number of files (stable) when the
// screen-wide measure is `count`: the path as id, `label` of it, the click
// opening the folder.
std::vector<BreakdownRow> folderRows(std::vector<FolderStats::FolderEntry> largest,
                                     InsightsMeasure screenWide,
                                     const std::function<std::string(const std::string&)>& label,
                                     const std::function<void(const std::string&)>& open);

// The age buckets in the fixed age order, those counting no file left out,
// labelled "Under a month" … "No date", without colour or action.
std::vector<BreakdownRow> lastUsedRows(const std::vector<FolderStats::Bucket>& ageBuckets);

// `path` less the first root (one trailing "/" dropped from a root longer
// than one character) it lies strictly inside, followed by "/"; else
// `path` itself. Compared byte for byte.
std::string folderLabel(const std::string& path, const std::vector<std::string>& roots);
// The list's roots as folderLabel() takes them.
std::vector<std::string> rootTexts(const std::optional<KelvaneInfo>& info);

}  // namespace kel
