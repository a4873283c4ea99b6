/*
 * Words a comparison's summary as a status line, a list of notices and a set of cards. changeCards
 * fixes which cards exist and their order; a card's detail and spoken label are then made from its
 * type or title and the totals the caller passes in. Byte figures use the shared formatter's size
 * unit, so the texts have to be built again when that unit changes.
 */
#include "app/history/ChangesScreenTexts.h"

#include <algorithm>

#include "app/history/ChangeTexts.h"
#include "app/model/LocaleNumber.h"
#include "app/values/ValueFormatter.h"
#include "model/FilePath.h"
#include "model/ShownText.h"
#include "model/Text.h"

namespace kel {

namespace {

std::string bytesText(int64_t bytes) {
    return ValueFormatter::shared().byteCountText(bytes);
}

// Starts from a fixed sentence and appends one for each count of at least 1, then the caveat if
// any warning says that checksums are absent.
std::string modifiedHelp(const DiffSummary& summary) {
    std::string help = "Same path, different size or date.";
    if (summary.modifiedContent >= 1)
        help += " " + localeGroupedNumber(summary.modifiedContent) + " with changed content.";
    if (summary.modifiedTouched >= 1)
        help +=
            " " + localeGroupedNumber(summary.modifiedTouched) + " touched only (same checksum).";
    const bool noChecksums =
        std::any_of(summary.warnings.begin(), summary.warnings.end(),
                    [](const DiffWarning& w) { return w.kind == DiffWarning::Kind::noChecksums; });
    if (noChecksums) help += " Without checksums, a touched file can't be told from a changed one.";
    return help;
}

}  // namespace

std::string changesCountText(const DiffSummary& summary, int64_t shown) {
    const int64_t changed = summary.changedCount();
    if (changed == 0) return "No changes, " + bytesText(summary.targetBytes);
    const std::string count =
        changed == 1 ? std::string("1 change") : localeGroupedNumber(changed) + " changes";
    const std::string sizes =
        bytesText(summary.baseBytes) + " to " + bytesText(summary.targetBytes);
    // With 1 change and none shown the line begins "0 of 1 change shown"; when the two numbers
    // agree, the count stands alone.
    if (changed == shown) return count + ", " + sizes;
    return localeGroupedNumber(shown) + " of " + count + " shown, " + sizes;
}

std::vector<std::string> changesNotices(const DiffSummary& summary,
                                        const std::optional<std::string>& volumeWithoutUUIDRoot) {
    std::vector<std::string> notices;
    for (const DiffWarning& warning : summary.warnings) {
        // Only the file identity warning is reworded, and only when a root is given. Every other
        // case goes to warningNotice, which may return nothing; the warning then adds no notice.
        if (warning.kind == DiffWarning::Kind::noFileIdentity && volumeWithoutUUIDRoot) {
            notices.push_back(volumeWithoutUUIDNotice(
                "“" + shownName(lossyUtf8(FilePath(*volumeWithoutUUIDRoot).name())) + "”"));
        } else if (std::optional<std::string> text = warningNotice(warning, localeGroupedNumber)) {
            notices.push_back(std::move(*text));
        }
    }
    return notices;
}

std::vector<ChangeCard> changeCards(const DiffSummary& summary) {
    std::vector<ChangeCard> cards{
        {ChangeType::added, "Added", "Only in the newer scan."},
        {ChangeType::removed, "Removed", "Only in the older scan."},
        {ChangeType::modified, "Modified", modifiedHelp(summary)},
        {ChangeType::moved, "Moved", "The same file at another path (moved or renamed)."},
    };
    // The unknown card is appended last, so the first four cards keep their positions whether or
    // not it is there.
    if (summary.unknown().count >= 1)
        cards.push_back({ChangeType::unknown, "Unknown",
                         "Under a folder that couldn't be read, or not reached by a stopped "
                         "scan: these may or may not still be there."});
    return cards;
}

std::string changeCardDetail(ChangeType type, const ChangeTotals& totals) {
    // The type is tested before the delta, so unknown entries never read as "same size".
    if (type == ChangeType::unknown) return "not compared";
    return totals.delta != 0 ? signedByteText(totals.delta) : std::string("same size");
}

std::string changeCardAccessibleLabel(const ChangeCard& card, const ChangeTotals& totals) {
    return card.title + ", " + localeGroupedNumber(totals.count) + ", " +
           signedByteText(totals.delta);
}

}  // namespace kel
