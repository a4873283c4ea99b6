// The texts of the changes screen that read only a comparison's summary:
// its status line, the notices, and the summary cards' details, help and
// accessible labels. Counts are grouped by the locale; byte texts are the
// shared value formatter's.
//
// Threading: main thread (the shared value formatter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/diff/DiffSummary.h"
#include "store/types/ChangeType.h"

namespace kel {

// One summary card: its type, title and tool tip (the modified card's is
// built from the summary).
struct ChangeCard {
    ChangeType type;
    std::string title;
    std::string help;
};

// "1 change, 10 KB to 12 KB", "2 of 3 changes shown, …", "No changes, 12 KB".
std::string changesCountText(const DiffSummary& summary, int64_t shown);
// The notices of the summary's warnings, in their order. With
// `volumeWithoutUUIDRoot` (the newer scan's folder lies on a local volume
// without a UUID), the moves notice names that cause and the folder by its
// name ("the volume of “Photos” has no UUID"), so that it keeps to one line
// as the notice it replaces.
std::vector<std::string> changesNotices(
    const DiffSummary& summary,
    const std::optional<std::string>& volumeWithoutUUIDRoot = std::nullopt);
// Added, removed, modified, moved, and unknown when there is one.
std::vector<ChangeCard> changeCards(const DiffSummary& summary);
// "not compared" for unknown, else the signed size change or "same size".
std::string changeCardDetail(ChangeType type, const ChangeTotals& totals);
// "Added, 1,200, +3 KB".
std::string changeCardAccessibleLabel(const ChangeCard& card, const ChangeTotals& totals);

}  // namespace kel
