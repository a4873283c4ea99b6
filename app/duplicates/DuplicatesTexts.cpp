/*
 * Builds the words and the progress value the duplicates screen shows from data handed in: a
 * search's progress, a report and its figures, one set, one copy, or the result of a move. The
 * functions keep no state and change nothing they are given, so they need no order of calls.
 * Numbers, sizes and dates go through the caller's ValueFormatter, and counted() joins a number to
 * its singular or plural noun. File names and paths pass through visibleFormatting before they
 * enter a text.
 */
#include "app/duplicates/DuplicatesTexts.h"
#include "model/ShownText.h"
#include "model/TrailingSlashes.h"

#include <algorithm>

namespace kel {

namespace {

// "1 file" or "3 files", the count grouped.
std::string counted(int64_t count, const char* one, const char* many,
                    const ValueFormatter& formatter) {
    // Only exactly 1 takes the singular; zero goes on to the formatter and the plural, as in "0
    // files".
    if (count == 1) return std::string("1 ") + one;
    return formatter.groupedText(count) + " " + many;
}

}  // namespace

std::string findButtonTitle(bool hasReport) {
    return hasReport ? DuplicatesTexts::kFindAgain : DuplicatesTexts::kFindDuplicates;
}

std::string findButtonToolTip(bool hasReport) {
    // One operand must be a std::string, since two plain character pointers can't be joined with
    // +.
    return std::string(hasReport ? "Search for duplicates again"
                                 : "Find files with the same contents") +
           " (" + DuplicatesTexts::kShortcut + ")";
}

std::optional<double> duplicatesProgressValue(const std::optional<DuplicateProgress>& progress) {
    // A total below 1 has to leave here, because the next line divides by it.
    if (!progress || progress->total < 1) return std::nullopt;
    // Converted to double first, as an integer division would stay at 0 until the pass ended. 3 of
    // 10 gives 0.15 here, and 0.65 once the second half is added below.
    const double pass = double(progress->done) / double(progress->total) * 0.5;
    return progress->phase == DuplicateProgress::Phase::partialHash ? pass : pass + 0.5;
}

std::string duplicatesProgressText(const std::optional<DuplicateProgress>& progress,
                                   const ValueFormatter& formatter) {
    if (!progress) return "Comparing sizes\u2026";
    // Tested before the verb is chosen: the choice below knows only partialHash and everything
    // else, so a finished search would read "Checking".
    if (progress->phase == DuplicateProgress::Phase::finished) return "Finishing\u2026";
    const char* verb =
        progress->phase == DuplicateProgress::Phase::partialHash ? "Comparing " : "Checking ";
    return verb + formatter.groupedText(progress->done) + " of " +
           counted(progress->total, "file", "files", formatter) + ", " +
           formatter.byteCountText(progress->bytesRead) + " read";
}

std::string wastedBytesText(const ReportFigures& figures, const ValueFormatter& formatter) {
    return formatter.byteCountText(figures.wastedBytes);
}

std::string wastedSummaryText(const DuplicateReport& report, const ReportFigures& figures,
                              const ValueFormatter& formatter) {
    return "wasted by " + formatter.groupedText(figures.duplicateFiles) + " duplicate files in " +
           counted(report.groupCount(), "set", "sets", formatter);
}

std::string unreadableNoticeText(int64_t count, const ValueFormatter& formatter) {
    // The verb changes with the noun ("was", "were"), so counted() isn't enough and the sentence
    // is written twice.
    if (count == 1) return "1 file couldn't be read and was skipped.";
    return formatter.groupedText(count) + " files couldn't be read and were skipped.";
}

std::string unreadableNoticeToolTip(const std::vector<FilePath>& paths,
                                    const ValueFormatter& formatter) {
    std::string text;
    const size_t shown = std::min(paths.size(), DuplicatesTexts::kToolTipPaths);
    for (size_t i = 0; i < shown; ++i) {
        // The break goes before each path but the first, so the text doesn't end in an empty line.
        // Without paths the result is "", which the model's notice takes as no tool tip.
        if (!text.empty()) text += '\n';
        text += visibleFormatting(paths[i].text());
    }
    if (paths.size() > shown)
        text += "\nAnd " + formatter.groupedText(int64_t(paths.size() - shown)) + " more files.";
    return text;
}

std::string duplicateSetTitle(const DuplicateGroup& group) {
    // front() on an empty vector is undefined, so a set without members is named by its number.
    if (group.members.empty()) return "Set " + std::to_string(group.number);
    return visibleFormatting(group.members.front().path.name());
}

int64_t hardLinkCount(const DuplicateGroup& group) {
    // The size is made signed before the subtraction. Five members reaching three distinct files
    // give 2.
    return int64_t(group.members.size()) - group.distinctFiles();
}

std::string duplicateSetDetails(const DuplicateGroup& group, const ValueFormatter& formatter) {
    std::string text = formatter.groupedText(int64_t(group.members.size())) + " copies, " +
                       formatter.byteCountText(group.fileSize) + " each";
    if (const int64_t links = hardLinkCount(group); links > 0)
        text += ", " + counted(links, "hard link", "hard links", formatter);
    return text;
}

std::string setHeaderCopiesText(const DuplicateGroup& group, const ValueFormatter& formatter) {
    return formatter.groupedText(int64_t(group.members.size())) + " identical copies, " +
           formatter.byteCountText(group.fileSize) + " each";
}

std::string setHeaderFreesText(const DuplicateGroup& group, int64_t markedCount,
                               int64_t markedBytes, const ValueFormatter& formatter) {
    // The caller works out markedBytes for this set; it is used only when at least one copy is
    // marked.
    if (markedCount >= 1)
        return formatter.groupedText(markedCount) + " marked for the Trash, " +
               formatter.byteCountText(markedBytes) + ".";
    return "Keeping one copy frees " + formatter.byteCountText(group.wastedBytes()) + ".";
}

std::string duplicateSetWasted(const DuplicateGroup& group, const ValueFormatter& formatter) {
    return formatter.byteCountText(group.wastedBytes());
}

std::string duplicateSetStatus(int64_t markedCount, const ValueFormatter& formatter) {
    if (markedCount == 0) return "wasted";
    return formatter.groupedText(markedCount) + " to Trash";
}

std::string markedSummaryText(int64_t count, int64_t bytes, const ValueFormatter& formatter) {
    return counted(count, "copy", "copies", formatter) + " marked, " +
           formatter.byteCountText(bytes);
}

std::string copyFolderItemTitle(const std::string& label, int64_t copies,
                                const ValueFormatter& formatter) {
    return label + " (" + formatter.groupedText(copies) + ")";
}

FilePath keptFolderPath(const FilePath& chosen) {
    // Uses the path's bytes rather than its lossy text, so a name that isn't valid text still
    // leads to the same folder.
    return FilePath(std::string(withoutTrailingSlashes(chosen.bytes())));
}

std::optional<std::string> moreCopiesText(size_t copies, const ValueFormatter& formatter) {
    // This check also keeps the unsigned subtraction below from wrapping. 512 copies give "And 12
    // more copies."
    if (copies <= kMostCopiesShown) return std::nullopt;
    return "And " + formatter.groupedText(int64_t(copies - kMostCopiesShown)) +
           " more copies. Show in List to see them all.";
}

std::string copyRowAccessibleName(const DuplicateGroup::Member& copy, bool marked) {
    return visibleFormatting(copy.path.name()) + (marked ? ", marked for the Trash" : ", kept");
}

std::string copyModifiedText(const DuplicateGroup::Member& copy, const ValueFormatter& formatter) {
    // The date is optional and may be read only after this check.
    if (!copy.modified) return "Modified unknown";
    return "Modified " + formatter.text(CellValue::date(*copy.modified), ColumnID::date);
}

std::optional<std::string> sameFileCaption(const DuplicateGroup& group,
                                           const DuplicateGroup::Member& copy) {
    // The record number rules out the copy itself, which would otherwise match. The first match in
    // member order wins: with A, B and C all one file, A names B, while B and C name A. Each call
    // walks the set's members, so calling it for every copy of a large set costs quadratic time.
    for (const DuplicateGroup::Member& other : group.members)
        if (other.recordID != copy.recordID && other.sameFile(copy))
            return "Same file as " + visibleFormatting(other.path.name());
    return std::nullopt;
}

std::string binNoticeText(const BinResult& result, const ValueFormatter& formatter) {
    using Kind = BinResult::SkipKind;
    const int64_t moved = int64_t(result.moved.size());
    std::string text = counted(moved, "copy", "copies", formatter) + " moved to the Trash, " +
                       formatter.byteCountText(result.bytesFreed) + " freed.";
    // Leaves out a reason with a count of zero. Each part brings its own leading space, so the
    // sentences join in the order of the calls below.
    auto add = [&](int64_t count, const char* rest) {
        if (count >= 1) text += " " + formatter.groupedText(count) + rest;
    };
    // These two reasons are counted by kind, and the rest of the skipped copies are reported as
    // changed. Six skipped, one the same file and two unreadable, leave three. A kind added to
    // SkipKind would land in that remainder unless it is subtracted too.
    const int64_t sameFile = result.skippedOf(Kind::sameFile);
    const int64_t unreadable = result.skippedOf(Kind::unreadable);
    // A copy no longer reached within the list's folders changed too.
    add(int64_t(result.skipped.size()) - sameFile - unreadable,
        " skipped because they changed since the search.");
    add(sameFile, " skipped because they are the same file as the copy kept.");
    add(unreadable, " skipped because they couldn't be read.");
    add(int64_t(result.failed.size()), " couldn't be moved.");
    if (result.cancelled) text += " The move was stopped before the end.";
    return text;
}

}  // namespace kel
