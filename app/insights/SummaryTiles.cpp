/*
 * Turns folder statistics and the optional duplicates card into ready-made tile texts, and maps a
 * card's id to its symbol and button title. The first four tiles are made for any statistics, even
 * all-zero ones; the last two depend on what the statistics hold. Values are formatted here, once,
 * so a finished tile holds its own strings. Clicks travel the other way: a tile's action holds a
 * copy of the caller's callback and, for a file, of its entry.
 */
#include "app/insights/SummaryTiles.h"

#include "app/values/ValueFormatter.h"
#include "model/FilePath.h"

namespace kel {

namespace {

std::string lastComponent(const std::string& path) {
    return FilePath(path).name();
}

// The lambda copies both the callback and the entry, so the action still works after the
// statistics are gone. With an empty callback, running it does nothing.
SummaryTile::Action showAction(const SummaryTileActions& actions,
                               const FolderStats::FileEntry& entry) {
    return {"Show", [show = actions.showFile, entry] {
                if (show) show(entry);
            }};
}

}  // namespace

const Insight* duplicatesCard(const std::vector<Insight>& cards) {
    // The result points into `cards`, so it holds only as long as that vector is neither changed
    // nor destroyed.
    for (const Insight& card : cards)
        if (card.id == Insight::ID::duplicates) return &card;
    return nullptr;
}

std::vector<SummaryTile> statTiles(const FolderStats& stats, const ValueFormatter& formatter,
                                   const Insight* duplicates, bool searched,
                                   const SummaryTileActions& actions,
                                   const std::function<std::string(TimePoint)>& dateText) {
    const FolderStats::Totals& totals = stats.totals;
    std::vector<SummaryTile> tiles;

    SummaryTile files{"Files", formatter.groupedText(totals.files), "doc.on.doc", {}, {}};
    // Both parts can appear together: 3 files without a size and 1 link read "3 without a size,
    // including 1 link".
    if (totals.filesWithoutSize >= 1)
        files.detail = formatter.groupedText(totals.filesWithoutSize) + " without a size";
    // The count takes in symbolic links, listed as themselves.
    if (totals.links >= 1)
        files.detail = (files.detail ? *files.detail + ", " : std::string()) + "including " +
                       formatter.groupedText(totals.links) +
                       (totals.links == 1 ? " link" : " links");
    tiles.push_back(std::move(files));

    SummaryTile size{"Total size", formatter.byteCountText(totals.bytes), "internaldrive", {}, {}};
    // The check also keeps the division from a zero divisor. It is a whole-number division: 10
    // bytes over 3 files give 3.
    if (totals.files >= 1)
        size.detail = formatter.byteCountText(totals.bytes / totals.files) + " on average";
    tiles.push_back(std::move(size));

    tiles.push_back({"Folders", formatter.groupedText(totals.folders), "folder", {}, {}});

    SummaryTile twins{"Duplicates", {}, "square.on.square", {}, {}};
    // A card takes precedence over `searched`, which matters only without one.
    if (duplicates) {
        // A card with no known size still gets this tile, written as zero bytes.
        twins.value = formatter.byteCountText(duplicates->reclaimableBytes.value_or(0));
        twins.detail = "could be freed";
        twins.action = SummaryTile::Action{"Review", actions.reviewDuplicates};
    } else {
        twins.value = searched ? "None found" : "Not checked";
        twins.action = SummaryTile::Action{searched ? "Find Again" : "Find Duplicates",
                                           actions.reviewDuplicates};
    }
    tiles.push_back(std::move(twins));

    // Nothing is compared here: the list's first entry is taken as the largest.
    if (!stats.largestFiles.empty()) {
        const FolderStats::FileEntry& largest = stats.largestFiles.front();
        tiles.push_back({"Largest file", formatter.byteCountText(largest.bytes), "arrow.up.doc",
                         lastComponent(largest.path), showAction(actions, largest)});
    }
    // An entry without a date gets no tile; the second check also guards the dereference below.
    if (stats.oldestFile && stats.oldestFile->modified) {
        const FolderStats::FileEntry& oldest = *stats.oldestFile;
        tiles.push_back({"Oldest file", dateText(*oldest.modified), "clock",
                         lastComponent(oldest.path), showAction(actions, oldest)});
    }
    return tiles;
}

SuggestionLook suggestionLook(Insight::ID id) {
    // Without a default label, a compiler can warn when a new id has no case here; the return
    // after the switch covers such a value at run time.
    switch (id) {
        case Insight::ID::duplicates:
            return {"square.on.square", "Review Duplicates"};
        case Insight::ID::notOpenedInYears:
            return {"clock.badge.questionmark", "Show Files"};
        case Insight::ID::photosWithoutLocation:
            return {"location.slash", "Show Files"};
        case Insight::ID::largeFiles:
            return {"externaldrive.badge.exclamationmark", "Show Files"};
        case Insight::ID::emptyFiles:
            return {"doc", "Show Files"};
    }
    return {"doc", "Show Files"};
}

}  // namespace kel
