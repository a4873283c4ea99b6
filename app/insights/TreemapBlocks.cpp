#include "app/insights/TreemapBlocks.h"

#include <algorithm>
#include <cmath>

#include "app/values/ValueFormatter.h"

namespace kel {

namespace {

std::string treemapLastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string treemapCountText(int64_t files) {
    return ValueFormatter::shared().groupedText(files) + (files == 1 ? " file" : " files");
}

}  // namespace

std::vector<TreemapBlock> makeTreemapBlocks(const FolderStats& stats, InsightsMeasure measure) {
    std::vector<TreemapBlock> blocks;
    if (stats.childFolders) {
        blocks.reserve(stats.childFolders->size() + 1);
        for (const FolderStats::FolderEntry& folder : *stats.childFolders)
            blocks.push_back({folder.path, treemapLastComponent(folder.path), folder.files,
                              folder.bytes, folder.path});
    }
    if (stats.filesInFolder && stats.filesInFolder->count > 0)
        blocks.push_back({std::string(kFilesHereBlockID), "Files in this folder",
                          stats.filesInFolder->count, stats.filesInFolder->bytes, std::nullopt});
    std::erase_if(blocks, [measure](const TreemapBlock& b) { return !(b.value(measure) > 0); });
    std::stable_sort(blocks.begin(), blocks.end(),
                     [measure](const TreemapBlock& a, const TreemapBlock& b) {
                         return double(a.value(measure)) > double(b.value(measure));
                     });
    if (blocks.size() <= kTreemapMaxBlocks) return blocks;

    TreemapBlock rest{std::string(kOtherFoldersBlockID),
                      std::to_string(blocks.size() - kTreemapMaxBlocks) + " more folders", 0, 0,
                      std::nullopt};
    for (size_t i = kTreemapMaxBlocks; i < blocks.size(); ++i) {
        rest.files += blocks[i].files;
        rest.bytes += blocks[i].bytes;
    }
    blocks.resize(kTreemapMaxBlocks);
    blocks.push_back(std::move(rest));
    return blocks;
}

std::string treemapValueText(const TreemapBlock& block, InsightsMeasure measure) {
    const std::string count = treemapCountText(block.files);
    const std::string size = ValueFormatter::shared().byteCountText(block.bytes);
    return measure == InsightsMeasure::count ? count + ", " + size : size + ", " + count;
}

int64_t treemapPercent(int64_t value, double total) {
    return int64_t(std::round(double(value) / std::max(total, 1.0) * 100));
}

std::string treemapHelpText(const TreemapBlock* hovered, InsightsMeasure measure, double total) {
    if (hovered) {
        std::string text = hovered->name + ": " + treemapValueText(*hovered, measure) + ", " +
                           std::to_string(treemapPercent(hovered->value(measure), total)) +
                           "% of what\u2019s shown.";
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
