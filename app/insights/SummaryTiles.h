// The contents of the Insights screen's summary tiles and suggestion
// cards: what each tile reads of the statistics and the duplicates, and
// the symbol, button title and action of each kind of card. The widgets
// draw them (StatTile, InsightCard); the actions arrive as callbacks.
//
// Pure; the callbacks run on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/insights/Insight.h"
#include "analysis/stats/FolderStats.h"

namespace kel {

class ValueFormatter;

struct SummaryTile {
    struct Action {
        std::string title;
        std::function<void()> run;
    };
    std::string title;
    std::string value;
    std::string symbol;  // a symbol name for symbolIcon
    std::optional<std::string> detail;
    std::optional<Action> action;
};

// What the tiles' links do.
struct SummaryTileActions {
    std::function<void()> reviewDuplicates;
    std::function<void(const FolderStats::FileEntry&)> showFile;
};

// "Files", "Total size", "Folders", "Duplicates", then "Largest file" when
// there is one and "Oldest file" when it has a modification date. The
// duplicates tile shows `duplicates`' reclaimable size ("could be freed",
// "Review") when there is such a card, else "None found" and "Find Again"
// when the list's duplicates were searched (`searched`), else "Not
// checked" and "Find Duplicates". `dateText` writes the oldest file's date.
std::vector<SummaryTile> statTiles(const FolderStats& stats, const ValueFormatter& formatter,
                                   const Insight* duplicates, bool searched,
                                   const SummaryTileActions& actions,
                                   const std::function<std::string(TimePoint)>& dateText);

// The first card whose id is `duplicates`, or null.
const Insight* duplicatesCard(const std::vector<Insight>& cards);

// A card's symbol and button title by its id: "Review Duplicates" for the
// duplicates, "Show Files" for the others.
struct SuggestionLook {
    std::string symbol;
    std::string action;
};
SuggestionLook suggestionLook(Insight::ID id);

}  // namespace kel
