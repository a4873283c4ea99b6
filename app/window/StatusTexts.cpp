/*
 * Turns counts into the status bar's English phrases, choosing singular or plural where the
 * wording differs and grouping digits by locale. The functions share no state and each can be
 * called alone.
 */
#include "app/window/StatusTexts.h"

#include "app/model/LocaleNumber.h"
#include "app/model/ScanIssueCounts.h"

namespace kel {

std::string totalsText(const ViewTotals& totals, const ValueFormatter& formatter) {
    return localeGroupedNumber(totals.count) + " items, " + formatter.byteCountText(totals.bytes);
}

std::string scanProgressText(const std::optional<ScanSession::Progress>& progress) {
    if (!progress) return "Starting\u2026";
    std::string text = "Scanning\u2026 " + localeGroupedNumber(progress->scan.examined) +
                       " checked, " + localeGroupedNumber(progress->rowsWritten) + " listed";
    const ScanIssueCounts issues = ScanIssueCounts::of(progress->scan);
    // The issue summary is added only when a count isn't zero, so a scan without issues ends at
    // "listed".
    if (issues.unreadableFolders != 0 || issues.mediaTimeouts + issues.metadataTimeouts != 0)
        text += ", " + issues.summary();
    return text;
}

std::string unreadableText(int64_t folders) {
    if (folders == 1) return "1 folder couldn't be read";
    return localeGroupedNumber(folders) + " folders couldn't be read";
}

std::optional<std::string> timeoutText(int64_t mediaTimeouts, int64_t metadataTimeouts) {
    // Both kinds of time-out are merged into one count: 2 media and 1 metadata give "3 files timed
    // out".
    const int64_t total = mediaTimeouts + metadataTimeouts;
    if (total < 1) return std::nullopt;
    if (total == 1) return "1 file timed out";
    return localeGroupedNumber(total) + " files timed out";
}

}  // namespace kel
