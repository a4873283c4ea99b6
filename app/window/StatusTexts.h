// The texts of the list screen's status bar: the view's totals, a running
// scan's progress, and the issues of the scan that made the list. Counts
// carry the locale's digit grouping (ICU's default locale); the word stays
// "items" for every count.
//
// Pure; main thread (the shared value formatter is made there first).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/values/ValueFormatter.h"
#include "kit/ScanSession.h"
#include "store/types/StoreTypes.h"

namespace kel {

inline constexpr const char* kScanIssuesHelp =
    "Folders that couldn't be read (permissions, or a disk error) are missing from the list. "
    "Files that timed out are listed, without the details that took too long to read (for "
    "example a video's duration on a slow network drive).";
inline constexpr const char* kUnreadableHelp =
    "Show the folders this scan couldn't read. Their contents are missing from the list.";

// "1,234 items, 5.6 MB".
std::string totalsText(const ViewTotals& totals, const ValueFormatter& formatter);
// "Starting…" before the first report, else "Scanning… N checked, M
// listed", with ", " and the issue summary when the progress counts any.
std::string scanProgressText(const std::optional<ScanSession::Progress>& progress);
// "1 folder couldn't be read" / "N folders couldn't be read".
std::string unreadableText(int64_t folders);
// "1 file timed out" / "N files timed out"; none below 1.
std::optional<std::string> timeoutText(int64_t mediaTimeouts, int64_t metadataTimeouts);

}  // namespace kel
