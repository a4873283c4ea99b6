/*
 * Ranks a folder's direct contents into a bounded list of blocks and words the texts shown for
 * them. Small candidate records carry the numbers through filtering and ranking, and strings are
 * made only for the blocks that survive. The texts share two helpers for the file count and the
 * value, so caption, tool tip and accessible label agree on the wording.
 */
#include "app/insights/TreemapBlocks.h"

#include <algorithm>
#include <cmath>

#include "app/values/ValueFormatter.h"

namespace kel {

namespace {

// "/R/Big" gives "Big", a path without a slash is returned whole, and one ending in a slash gives
// an empty name.
std::string treemapLastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string treemapCountText(int64_t files) {
    return ValueFormatter::shared().groupedText(files) + (files == 1 ? " file" : " files");
}

}  // namespace

std::vector<TreemapBlock> makeTreemapBlocks(const FolderStats& stats, InsightsMeasure measure) {
    // The candidates by their place in the statistics' order (the folders,
    // then the files here), those with a measured value above 0. Ranking
    // by value, then by place, is the stable sort's order; only the first
    // 24 are ever made into blocks, so a root with 100,000 subfolders costs
    // one pass and a partial sort.
    struct Candidate {
        double value;
        // The index into childFolders, or the number of folders for the files-here bucket, which
        // places it after each of them.
        size_t place;
        int64_t files;
        int64_t bytes;
    };
    // Absent child folders count as none, and the bucket's place is then 0.
    const size_t folders = stats.childFolders ? stats.childFolders->size() : 0;
    std::vector<Candidate> candidates;
    candidates.reserve(folders + 1);
    for (size_t i = 0; i < folders; ++i) {
        const FolderStats::FolderEntry& folder = (*stats.childFolders)[i];
        const int64_t value = measuredValue(measure, folder.files, folder.bytes);
        if (value > 0) candidates.push_back({double(value), i, folder.files, folder.bytes});
    }
    if (stats.filesInFolder && stats.filesInFolder->count > 0) {
        // The bucket is measured like a folder, so files that total 0 bytes drop out under the
        // bytes measure though their count is above 0.
        const int64_t value =
            measuredValue(measure, stats.filesInFolder->count, stats.filesInFolder->bytes);
        if (value > 0)
            candidates.push_back(
                {double(value), folders, stats.filesInFolder->count, stats.filesInFolder->bytes});
    }
    // Places are distinct, so no two candidates tie and the unstable partial sort has just one
    // possible result. That also settles values so large that they become equal as doubles.
    auto ranks = [](const Candidate& a, const Candidate& b) {
        if (a.value > b.value) return true;
        if (b.value > a.value) return false;
        return a.place < b.place;
    };
    const size_t shown = std::min(candidates.size(), kTreemapMaxBlocks);
    const bool folded = candidates.size() > kTreemapMaxBlocks;
    // Candidates past `shown` are left in no particular order, which is harmless because they are
    // only summed.
    std::partial_sort(candidates.begin(), candidates.begin() + ptrdiff_t(shown), candidates.end(),
                      ranks);

    std::vector<TreemapBlock> blocks;
    blocks.reserve(shown + 1);
    for (size_t i = 0; i < shown; ++i) {
        const Candidate& c = candidates[i];
        // This test must come first: the bucket's place is one past the last folder and can't
        // index childFolders.
        if (c.place == folders) {
            blocks.push_back({std::string(kFilesHereBlockID), "Files in this folder", c.files,
                              c.bytes, std::nullopt});
        } else {
            const std::string& path = (*stats.childFolders)[c.place].path;
            blocks.push_back({path, treemapLastComponent(path), c.files, c.bytes, path});
        }
    }
    if (!folded) return blocks;
    // With 30 candidates this reads "6 more folders".
    TreemapBlock rest{std::string(kOtherFoldersBlockID),
                      std::to_string(candidates.size() - kTreemapMaxBlocks) + " more folders", 0, 0,
                      std::nullopt};
    // Both numbers are summed whatever the measure, since the texts show both.
    for (size_t i = kTreemapMaxBlocks; i < candidates.size(); ++i) {
        rest.files += candidates[i].files;
        rest.bytes += candidates[i].bytes;
    }
    blocks.push_back(std::move(rest));
    return blocks;
}

std::string treemapValueText(const TreemapBlock& block, InsightsMeasure measure) {
    const std::string count = treemapCountText(block.files);
    const std::string size = ValueFormatter::shared().byteCountText(block.bytes);
    return measure == InsightsMeasure::count ? count + ", " + size : size + ", " + count;
}

int64_t treemapPercent(int64_t value, double total) {
    // The floor of 1 avoids dividing by zero when nothing is shown. Blocks are rounded separately,
    // so percentages need not add up to 100: three equal blocks show 33 each.
    return int64_t(std::round(double(value) / std::max(total, 1.0) * 100));
}

std::string treemapHelpText(const TreemapBlock* hovered, InsightsMeasure measure, double total) {
    if (hovered) {
        std::string text = hovered->name + ": " + treemapValueText(*hovered, measure) + ", " +
                           std::to_string(treemapPercent(hovered->value(measure), total)) +
                           "% of what\u2019s shown.";
        // The sentence before already ends in a full stop; the tool tip's text doesn't, so there
        // the stop is part of the addition.
        if (hovered->path) text += " Click to open it.";
        return text;
    }
    return std::string("Each block is a folder, sized by ") +
           (measure == InsightsMeasure::count ? "how many files it has" : "what it takes") +
           ". Click one to open it; Ctrl+Up goes back.";
}

std::string treemapToolTip(const TreemapBlock& block, InsightsMeasure measure) {
    std::string text = block.name + ": " + treemapValueText(block, measure);
    if (block.path) text += ". Click to open it.";
    return text;
}

std::string treemapAccessibleLabel(const TreemapBlock& block, InsightsMeasure measure) {
    return block.name + ", " + treemapValueText(block, measure);
}

}  // namespace kel
