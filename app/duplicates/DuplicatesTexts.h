// The duplicates screen's words: its fixed texts, and the texts made from a
// search's progress, a report, a set and a notice. Counts follow the
// formatter's locale with grouping ("1,204"); byte counts are the
// formatter's (the "SizeFormat" setting). Singular only for exactly one.
//
// Threading: any thread that owns the formatter it passes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/bin/BinResult.h"
#include "analysis/duplicates/DuplicateFinder.h"
#include "analysis/duplicates/DuplicateReport.h"
#include "app/duplicates/ReportFigures.h"
#include "app/values/ValueFormatter.h"
#include "model/FilePath.h"

namespace kel {

struct DuplicatesTexts {
    static constexpr const char* kScopeTitle = "Search";
    static constexpr const char* kWholeList = "Whole list";
    static constexpr const char* kCurrentView = "Current view";
    static constexpr const char* kScopeToolTip =
        "Search the whole list, or only what the list shows now (folder, filters and search)";
    static constexpr const char* kCancel = "Cancel";
    static constexpr const char* kMoving = "Moving to the Trash\u2026";
    static constexpr const char* kShowInList = "Show in List";
    static constexpr const char* kShowInListToolTip =
        "Show only the duplicates in the list, grouped by set";
    static constexpr const char* kFromLastSearch = "From the last search. Find again to re-check.";
    static constexpr const char* kStartTitle = "Find duplicate files";
    static constexpr const char* kStartText =
        "Files are compared by size, then by their contents, so only true copies are found. "
        "Nothing is moved until you confirm.";
    static constexpr const char* kFindDuplicates = "Find Duplicates";
    static constexpr const char* kFindAgain = "Find Again";
    static constexpr const char* kNoDuplicatesTitle = "No Duplicates";
    static constexpr const char* kNoDuplicatesText =
        "Every file in this search has different contents.";
    static constexpr const char* kNoSetTitle = "No Set Selected";
    static constexpr const char* kNoSetText = "Choose a set on the left to compare its copies.";
    static constexpr const char* kSetListName = "Duplicate sets";
    static constexpr const char* kShortcut = "Ctrl+Shift+R";
    // The mark bar.
    static constexpr const char* kAutoSelect = "Auto Select";
    static constexpr const char* kAutoSelectToolTip =
        "Mark copies to move to the Trash. One copy of every set is always kept.";
    static constexpr const char* kKeepNewest = "Keep the Newest Copy";
    static constexpr const char* kKeepOldest = "Keep the Oldest Copy";
    static constexpr const char* kKeepNearestTop = "Keep the Copy Nearest the Top Folder";
    static constexpr const char* kKeepCopiesIn = "Keep Copies In";
    static constexpr const char* kChooseFolder = "Choose Folder\u2026";
    static constexpr const char* kClearSelection = "Clear Selection";
    static constexpr const char* kMoveToBin = "Move to Trash\u2026";
    static constexpr const char* kOlderScanToolTip =
        "This is an older scan. Show the latest scan to move files to the Trash.";
    static constexpr const char* kKeepCopiesHere = "Keep Copies Here";
    static constexpr const char* kKeepCopiesHereMessage =
        "Copies in this folder are kept; the others in each set are marked.";
    static constexpr const char* kCantMove = "These copies can't be moved.";
    // How many folders "Keep Copies In" lists.
    static constexpr size_t kCopyFolderItems = 12;
    // How many unreadable paths the notice's tool tip names.
    static constexpr size_t kToolTipPaths = 20;
};

// The Find button: "Find Again" once there is a report.
std::string findButtonTitle(bool hasReport);
std::string findButtonToolTip(bool hasReport);

// The progress bar's value in 0…1: the partial-hash pass fills the first
// half, the full-hash pass (and finishing) the second; none (a busy bar)
// without progress or with a total below 1.
std::optional<double> duplicatesProgressValue(const std::optional<DuplicateProgress>& progress);
// "Comparing sizes…", "Finishing…", or "Comparing 3 of 10 files, 1.2 MB
// read" ("Checking" in the full-hash pass).
std::string duplicatesProgressText(const std::optional<DuplicateProgress>& progress,
                                   const ValueFormatter& formatter);

// The results header: the wasted bytes, and "wasted by 7 duplicate files
// in 3 sets" (distinct files of every set, the kept ones included).
std::string wastedBytesText(const ReportFigures& figures, const ValueFormatter& formatter);
std::string wastedSummaryText(const DuplicateReport& report, const ReportFigures& figures,
                              const ValueFormatter& formatter);

// "1 file couldn't be read and was skipped." or "2 files couldn't be read
// and were skipped.".
std::string unreadableNoticeText(int64_t count, const ValueFormatter& formatter);
// The unreadable paths as lossy text, one a line, at most kToolTipPaths,
// then "And 3 more files.".
std::string unreadableNoticeToolTip(const std::vector<FilePath>& paths,
                                    const ValueFormatter& formatter);

// A set's row in the set list: the first copy's file name (or "Set 12"
// without copies); "3 copies, 1.2 MB each", with ", 1 hard link" when
// copies are one file; the wasted bytes; "wasted", or "2 to Trash" with
// copies marked.
std::string duplicateSetTitle(const DuplicateGroup& group);
std::string duplicateSetDetails(const DuplicateGroup& group, const ValueFormatter& formatter);
std::string duplicateSetWasted(const DuplicateGroup& group, const ValueFormatter& formatter);
std::string duplicateSetStatus(int64_t markedCount, const ValueFormatter& formatter);
// A set's header in its detail: "3 identical copies, 1.2 MB each"; then
// "2 marked for the Trash, 2.4 MB." with marked copies (the bytes they free,
// markedBytesOf: hard links count once), else "Keeping one copy frees
// 2.4 MB.".
std::string setHeaderCopiesText(const DuplicateGroup& group, const ValueFormatter& formatter);
std::string setHeaderFreesText(const DuplicateGroup& group, int64_t markedCount,
                               int64_t markedBytes, const ValueFormatter& formatter);

// The mark bar's summary: "1 copy marked, 1.2 MB" / "3 copies marked, …".
std::string markedSummaryText(int64_t count, int64_t bytes, const ValueFormatter& formatter);
// A "Keep Copies In" item: the folder's label and its copies, "Photos/2021 (12)".
std::string copyFolderItemTitle(const std::string& label, int64_t copies,
                                const ValueFormatter& formatter);
// A folder chosen in the panel as autoSelect takes it: trailing "/"
// removed while longer than "/".
FilePath keptFolderPath(const FilePath& chosen);

// The set detail's line after its first 500 copies: "And 1 more copies.
// Show in List to see them all."; none for 500 copies or fewer.
inline constexpr size_t kMostCopiesShown = 500;
std::optional<std::string> moreCopiesText(size_t copies, const ValueFormatter& formatter);

// A copy row's words.
struct CopyRowTexts {
    static constexpr const char* kKeepThisCopy = "Keep This Copy";
    static constexpr const char* kMoveThisCopy = "Move This Copy to the Trash";
    static constexpr const char* kReveal = "Show in File Manager";
    static constexpr const char* kOpen = "Open";
};
// "report.pdf, marked for the Trash" / "report.pdf, kept".
std::string copyRowAccessibleName(const DuplicateGroup::Member& copy, bool marked);
// "Modified " + the date as the list's date column shows it, or "unknown".
std::string copyModifiedText(const DuplicateGroup::Member& copy, const ValueFormatter& formatter);
// "Same file as " + the name of the first other copy that is one file with
// `copy` (a hard link); none when there is none.
std::optional<std::string> sameFileCaption(const DuplicateGroup& group,
                                           const DuplicateGroup::Member& copy);

// What a move to the Trash did: "2 copies moved to the Trash, 1.2 MB freed.",
// then the skipped copies by reason ("1 skipped because they changed since
// the search.", "… are the same file as the copy kept.", "… couldn't be
// read."), the failed ones ("1 couldn't be moved.") and, for a run that
// stopped early, "The move was stopped before the end.".
std::string binNoticeText(const BinResult& result, const ValueFormatter& formatter);

// Members beyond the first of each file they reach.
int64_t hardLinkCount(const DuplicateGroup& group);

}  // namespace kel
