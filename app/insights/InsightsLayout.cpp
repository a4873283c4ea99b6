/*
 * Decides what the Insights screen shows and in which order, then makes the rows of the breakdowns
 * it builds itself. insightsBlocks() drops the unavailable sections and sorts the rest into wide
 * blocks and grids by isWideSectionKind(). The row builders copy figures from the statistics and
 * attach the caller's callbacks, so nothing here touches the list or the application.
 */
#include "app/insights/InsightsLayout.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/FileKindNames.h"

namespace kel {

bool isWideSectionKind(const InsightSection::Kind& kind) {
    using Case = InsightSection::Kind::Case;
    switch (kind.kindCase()) {
        case Case::tiles:
        case Case::history:
        case Case::treemap:
        case Case::suggestions:
            return true;
        // A kind not named above becomes a grid cell, and isAvailable() likewise treats it as
        // available, so a new kind needs a case in either switch only to behave otherwise.
        default:
            return false;
    }
}

std::string InsightsBlock::id() const {
    if (type == Type::wide) return sections.empty() ? std::string() : sections.front().id();
    // The id follows the run's first section: hiding or moving that one changes the grid's id,
    // while changes further along the run do not.
    return "grid." + (sections.empty() ? std::string() : sections.front().id());
}

bool InsightsAvailability::isAvailable(const InsightSection::Kind& kind) const {
    using Case = InsightSection::Kind::Case;
    switch (kind.kindCase()) {
        case Case::history:
            return historyAvailable;
        case Case::treemap:
            // A single block is not worth a map unless the list is narrowed to a folder; then the
            // map stays available even with no blocks.
            return treemapBlocks >= 2 || scoped;
        case Case::suggestions:
            return hasCards;
        case Case::cameras:
            return hasCameras;
        case Case::lenses:
            return hasLenses;
        case Case::codecs:
            return hasCodecs;
        default:
            return true;
    }
}

bool historyAvailable(const std::optional<KelvaneInfo>& info) {
    return info && info->trackedFolderID && info->state == KelvaneInfo::State::finished;
}

// For tiles, cameras, treemap and lenses the result is a wide block, a grid, a wide block and a
// grid. If the treemap is unavailable it is a wide block and one grid of cameras and lenses.
std::vector<InsightsBlock> insightsBlocks(const std::vector<InsightSection>& visible,
                                          const InsightsAvailability& availability) {
    std::vector<InsightsBlock> blocks;
    InsightsBlock run{InsightsBlock::Type::grid, {}};
    auto endRun = [&] {
        // Two wide sections in a row leave no run between them, and this keeps an empty grid from
        // being added.
        if (run.sections.empty()) return;
        blocks.push_back(std::move(run));
        // A moved-from run has unspecified contents, so it is built anew before sections join it
        // again.
        run = InsightsBlock{InsightsBlock::Type::grid, {}};
    };
    for (const InsightSection& section : visible) {
        if (!availability.isAvailable(section.kind)) continue;
        if (isWideSectionKind(section.kind)) {
            endRun();
            blocks.push_back({InsightsBlock::Type::wide, {section}});
        } else {
            run.sections.push_back(section);
        }
    }
    // No wide section follows the last run, so without this call a trailing grid would be lost.
    endRun();
    return blocks;
}

std::string_view kindLabel(FileKind kind) {
    return fileKindPluralName(kind);
}

std::vector<BreakdownRow> kindRows(const std::vector<FolderStats::Bucket>& orderedKinds,
                                   const std::function<void(FileKind)>& showKind) {
    std::vector<BreakdownRow> rows;
    rows.reserve(orderedKinds.size());
    for (const FolderStats::Bucket& bucket : orderedKinds) {
        // The fallback affects label, colour and click only; the row's id keeps the original key,
        // so such a row stays distinct from the real `other` one.
        const FileKind kind = fileKindNamed(bucket.key).value_or(FileKind::other);
        BreakdownRow row;
        row.id = bucket.key;
        row.label = std::string(kindLabel(kind));
        row.count = bucket.count;
        row.bytes = bucket.bytes;
        row.color = kind;
        if (showKind) row.action = [showKind, kind] { showKind(kind); };
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<BreakdownRow> folderRows(std::vector<FolderStats::FolderEntry> largest,
                                     InsightsMeasure screenWide,
                                     const std::function<std::string(const std::string&)>& label,
                                     const std::function<void(const std::string&)>& open) {
    // For any other measure the folders keep the order they came in.
    if (screenWide == InsightsMeasure::count)
        std::stable_sort(largest.begin(), largest.end(),
                         [](const FolderStats::FolderEntry& a, const FolderStats::FolderEntry& b) {
                             return a.files > b.files;
                         });
    std::vector<BreakdownRow> rows;
    rows.reserve(largest.size());
    for (FolderStats::FolderEntry& folder : largest) {
        BreakdownRow row;
        row.label = label ? label(folder.path) : folder.path;
        row.count = folder.files;
        row.bytes = folder.bytes;
        if (open) row.action = [open, path = folder.path] { open(path); };
        // The path is moved out last because the label and the action above still read it.
        row.id = std::move(folder.path);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<BreakdownRow> lastUsedRows(const std::vector<FolderStats::Bucket>& ageBuckets) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> labels{{
        {"0-1m", "Under a month"},
        {"1-6m", "1 to 6 months"},
        {"6-12m", "6 to 12 months"},
        {"1-2y", "1 to 2 years"},
        {"2-3y", "2 to 3 years"},
        {"3-5y", "3 to 5 years"},
        {"5y+", "Over 5 years"},
        {"unknown", "No date"},
    }};
    std::vector<BreakdownRow> rows;
    for (std::string_view key : FolderStats::ageBucketKeys) {
        // The outer loop runs over the fixed keys, so the order of `ageBuckets` does not matter
        // and a bucket with a key outside them is ignored.
        auto bucket = std::find_if(ageBuckets.begin(), ageBuckets.end(),
                                   [key](const FolderStats::Bucket& b) { return b.key == key; });
        if (bucket == ageBuckets.end() || bucket->count < 1) continue;
        BreakdownRow row;
        row.id = std::string(key);
        // The key serves as label until a text is found, so an age key missing from the table
        // still gets a readable row.
        row.label = std::string(key);
        for (const auto& [k, text] : labels)
            if (k == key) row.label = std::string(text);
        row.count = bucket->count;
        row.bytes = bucket->bytes;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string folderLabel(const std::string& path, const std::vector<std::string>& roots) {
    // Each root is copied because its slash may be cut off. Root "/data/" becomes "/data", so
    // "/data/photos" gives "photos"; "/database" stays whole since its next character is "b", and
    // "/data" itself since nothing follows. The first match wins: with "/data" listed before
    // "/data/photos", the path "/data/photos/a" gives "photos/a".
    for (std::string root : roots) {
        if (root.size() > 1 && root.back() == '/') root.pop_back();
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
            path[root.size()] == '/')
            return path.substr(root.size() + 1);
    }
    return path;
}

std::vector<std::string> rootTexts(const std::optional<KelvaneInfo>& info) {
    std::vector<std::string> roots;
    // Without a record there are no roots, and folderLabel() then returns full paths.
    if (!info) return roots;
    for (const FilePath& root : info->roots) roots.push_back(root.text());
    return roots;
}

}  // namespace kel
