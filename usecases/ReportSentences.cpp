/*
 * Builds the report sentences by joining fixed English pieces with numbers written by the caller's
 * two functions. Optional parts are appended only when their data exists, each bringing its own
 * leading space, so whatever is left out leaves no gap. Signs need care: plus signs are added
 * here, a negative row count brings its own minus, and byte differences are split into a sign and
 * a magnitude.
 */
#include "usecases/ReportSentences.h"

#include <algorithm>
#include <vector>

#include "model/FileKindNames.h"
#include "model/FilePath.h"
#include "model/RelativeDateText.h"
#include "model/Text.h"

namespace kel {
namespace {

// Only exactly 1 takes the singular; 0 and negative counts take the plural.
std::string counted(const NumberTexts& numbers, int64_t count, const char* singular,
                    const char* plural) {
    return numbers.count(count) + " " + (count == 1 ? singular : plural);
}

// The magnitude of a signed count, so that the most negative value has one.
int64_t magnitude(int64_t value) {
    // Negating in unsigned arithmetic avoids the overflow that -INT64_MIN would cause. -5 gives 5;
    // INT64_MIN gives 2^63, which doesn't fit the signed result and is capped at INT64_MAX.
    const uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return static_cast<int64_t>(std::min<uint64_t>(m, INT64_MAX));
}

}  // namespace

std::string_view kindWord(FileKind kind) {
    switch (kind) {
        case FileKind::other:
            return "other";
        case FileKind::image:
            return "images";
        case FileKind::video:
            return "videos";
        case FileKind::audio:
            return "audio";
        case FileKind::text:
            return "text";
        case FileKind::application:
            return "applications";
        case FileKind::pdf:
            return "pdf";
        case FileKind::folder:
            return "folders";
    }
    // Reached only by a value outside the enumerators, for instance one cast from a number.
    return "other";
}

std::string folderStatsSentence(const FolderStats& stats, const NumberTexts& numbers) {
    std::string text = numbers.count(stats.totals.files) + " " +
                       std::string(filesNoun(stats.totals.files, stats.totals.links)) + " in " +
                       counted(numbers, stats.totals.folders, "folder", "folders") + ", " +
                       numbers.bytes(stats.totals.bytes) + ".";
    if (!stats.byKind.empty()) {
        // The first bucket is taken as the biggest without sorting here, so the sentence is only
        // as right as the order of `byKind`. A key that names no kind drops the sentence.
        if (std::optional<FileKind> kind = fileKindNamed(stats.byKind.front().key))
            text += " Most of the space is " + std::string(kindWord(*kind)) + " (" +
                    numbers.bytes(stats.byKind.front().bytes) + ").";
    }
    if (!stats.largestFiles.empty()) {
        const FolderStats::FileEntry& largest = stats.largestFiles.front();
        // The last path component may hold bytes that aren't UTF-8, so it is converted before
        // joining the text.
        text += " The largest file is " + lossyUtf8(FilePath(largest.path).lastComponent()) + " (" +
                numbers.bytes(largest.bytes) + ").";
    }
    return text;
}

std::string duplicatesSentence(const DuplicateReport& report, const NumberTexts& numbers) {
    if (report.groupCount() < 1) return "No duplicate files.";
    return counted(numbers, report.groupCount(), "set", "sets") + " of duplicates, " +
           numbers.count(report.duplicateFiles()) + " files. " +
           numbers.bytes(report.wastedBytes()) + " could be freed.";
}

std::string changeSummarySentence(const DiffSummary& summary, const KelvaneInfo& base,
                                  TimePoint now, const Calendar& calendar,
                                  const NumberTexts& numbers, std::string_view locale) {
    // Collected first so that the separators fall only between parts that exist: 3 added and 2
    // changed read "+3 added, 2 changed".
    std::vector<std::string> parts;
    if (int64_t n = summary.added().count; n > 0)
        parts.push_back("+" + numbers.count(n) + " added");
    if (int64_t n = summary.removed().count; n > 0) parts.push_back(numbers.count(n) + " removed");
    if (int64_t n = summary.modified().count; n > 0) parts.push_back(numbers.count(n) + " changed");
    if (int64_t n = summary.moved().count; n > 0) parts.push_back(numbers.count(n) + " moved");

    const std::string date =
        relativeDateTimeText(base.finished.value_or(base.created), now, calendar, locale);
    // Returns before the size is looked at, so a size difference without any counted change goes
    // unmentioned.
    if (parts.empty()) return "No changes since " + date + ".";

    std::string sentence;
    for (const std::string& part : parts) sentence += (sentence.empty() ? "" : ", ") + part;
    sentence += " since " + date + ".";
    // Target minus base, so growth is positive: from 5,000 to 3,000 bytes the delta is -2,000,
    // written as "-" and the text for 2,000.
    const int64_t delta = summary.targetBytes - summary.baseBytes;
    if (delta != 0)
        sentence +=
            std::string(" Size ") + (delta > 0 ? "+" : "-") + numbers.bytes(magnitude(delta)) + ".";
    return sentence;
}

std::string scanSentence(std::string_view name, const KelvaneInfo& list,
                         const std::optional<ScanChange>& change, const NumberTexts& numbers) {
    std::string sentence = "Scanned " + lossyUtf8(name) + ": " + numbers.count(list.rowCount) +
                           " items, " + numbers.bytes(list.totalBytes) + ".";
    // The two differences are signed differently: `count` writes a minus itself, while `bytes`
    // receives a magnitude after an explicit sign. A change of -3 rows and 4,096 bytes gives "-3
    // items, +" and the text for 4,096; no change in rows reads "+0 items".
    if (change)
        sentence += std::string(" ") + (change->rows < 0 ? "" : "+") + numbers.count(change->rows) +
                    " items, " + (change->bytes < 0 ? "-" : "+") +
                    numbers.bytes(magnitude(change->bytes)) + " since the last scan.";
    return sentence;
}

}  // namespace kel
