// The one-sentence reports that the automation actions answer with and the
// command line's commands print: a scan's result, folder statistics,
// duplicates and the changes since a scan. Each is assembled from fixed
// pieces with singular and plural words; how counts and byte counts are
// written is the caller's (the actions use the locale's grouping and the
// shared value formatter, the command line its own texts), so that one
// wording serves both.
//
// Names in the sentences are lossy UTF-8 (a byte that is not UTF-8 reads as
// U+FFFD), not escaped: the caller escapes them for a terminal.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/duplicates/DuplicateReport.h"
#include "analysis/stats/FolderStats.h"
#include "model/Calendar.h"
#include "model/FileKind.h"
#include "model/TimePoint.h"
#include "store/diff/DiffSummary.h"
#include "store/types/StoreTypes.h"

namespace kel {

// How the sentences write numbers.
struct NumberTexts {
    // A count with grouping, "1,234"; a negative one with its minus sign.
    std::function<std::string(int64_t)> count;
    // A byte count, "56.7 MB".
    std::function<std::string(int64_t)> bytes;
};

// The word of a file kind in the statistics sentence, in lower case:
// "images", "videos", "audio", "text", "applications", "pdf", "folders",
// "other".
std::string_view kindWord(FileKind kind);

// "1,234 files in 56 folders, 7.8 GB." ("1,234 files and links" when some
// are symbolic links, filesNoun), then " Most of the space is images
// (5.1 GB)." when the first kind bucket names a kind, then " The largest
// file is clip.mov (1.2 GB)." when there is a largest file. "1 file" and
// "1 folder" for one; every other count, zero included, in the plural.
std::string folderStatsSentence(const FolderStats& stats, const NumberTexts& numbers);

// "No duplicate files." or "2 sets of duplicates, 5 files. 20 MB could be
// freed." ("1 set" for one).
std::string duplicatesSentence(const DuplicateReport& report, const NumberTexts& numbers);

// "+3 added, 1 removed, 2 changed since Today at 10:42. Size +1.2 MB." (each
// part only when its count is above 0; moves as "N moved"; items of an
// unknown change unmentioned), or "No changes since Today at 10:42.". The
// base scan's finish time (its creation time when it has none) is told
// relative to `now` in `calendar` and `locale` (ICU's default when empty).
// The size sentence only when the total changed.
std::string changeSummarySentence(const DiffSummary& summary, const KelvaneInfo& base,
                                  TimePoint now, const Calendar& calendar,
                                  const NumberTexts& numbers, std::string_view locale = {});

// What changed in size and rows since the folder's last scan.
struct ScanChange {
    int64_t rows = 0;   // against the newest older finished scan
    int64_t bytes = 0;  // against the next older scan, whatever its state
};

// "Scanned Photos: 1,234 items, 56.7 MB.", then with a change " +2 items,
// +4 KB since the last scan." ("items" for every count; a negative row
// difference carries its minus sign, a size change "-" or "+" before the
// byte count of its magnitude).
std::string scanSentence(std::string_view name, const KelvaneInfo& list,
                         const std::optional<ScanChange>& change, const NumberTexts& numbers);

}  // namespace kel
