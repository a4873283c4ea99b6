#include "app/duplicates/DuplicatesTexts.h"

#include <algorithm>

namespace kel {

namespace {

// "1 file" or "3 files", the count grouped.
std::string counted(int64_t count, const char* one, const char* many,
                    const ValueFormatter& formatter) {
    if (count == 1) return std::string("1 ") + one;
    return formatter.groupedText(count) + " " + many;
}

}  // namespace

std::string findButtonTitle(bool hasReport) {
    return hasReport ? DuplicatesTexts::kFindAgain : DuplicatesTexts::kFindDuplicates;
}

std::string findButtonToolTip(bool hasReport) {
    return std::string(hasReport ? "Search for duplicates again"
                                 : "Find files with the same contents") +
           " (" + DuplicatesTexts::kShortcut + ")";
}

std::optional<double> duplicatesProgressValue(const std::optional<DuplicateProgress>& progress) {
    if (!progress || progress->total < 1) return std::nullopt;
    const double pass = double(progress->done) / double(progress->total) * 0.5;
    return progress->phase == DuplicateProgress::Phase::partialHash ? pass : pass + 0.5;
}

std::string duplicatesProgressText(const std::optional<DuplicateProgress>& progress,
                                   const ValueFormatter& formatter) {
    if (!progress) return "Comparing sizes\u2026";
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
    if (count == 1) return "1 file couldn't be read and was skipped.";
    return formatter.groupedText(count) + " files couldn't be read and were skipped.";
}

std::string unreadableNoticeToolTip(const std::vector<FilePath>& paths,
                                    const ValueFormatter& formatter) {
    std::string text;
    const size_t shown = std::min(paths.size(), DuplicatesTexts::kToolTipPaths);
    for (size_t i = 0; i < shown; ++i) {
        if (!text.empty()) text += '\n';
        text += paths[i].text();
    }
    if (paths.size() > shown)
        text += "\nAnd " + formatter.groupedText(int64_t(paths.size() - shown)) + " more files.";
    return text;
}

std::string duplicateSetTitle(const DuplicateGroup& group) {
    if (group.members.empty()) return "Set " + std::to_string(group.number);
    return group.members.front().path.name();
}

int64_t hardLinkCount(const DuplicateGroup& group) {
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
                               const ValueFormatter& formatter) {
    if (markedCount >= 1)
        return formatter.groupedText(markedCount) + " marked for the Bin, " +
               formatter.byteCountText(markedCount * group.fileSize) + ".";
    return "Keeping one copy frees " + formatter.byteCountText(group.wastedBytes()) + ".";
}

std::string duplicateSetWasted(const DuplicateGroup& group, const ValueFormatter& formatter) {
    return formatter.byteCountText(group.wastedBytes());
}

std::string duplicateSetStatus(int64_t markedCount, const ValueFormatter& formatter) {
    if (markedCount == 0) return "wasted";
    return formatter.groupedText(markedCount) + " to Bin";
}

}  // namespace kel
