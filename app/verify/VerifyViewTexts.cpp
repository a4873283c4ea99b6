/*
 * Turns a run's progress and its result into the words and numbers the window shows. While a run
 * goes on, the ring, headline, count line and rate are each worked out from one Progress value,
 * with the start and current time passed in for the rate. Afterwards the outcome, title, detail
 * and notes come from the finished result and its manifest. durationText serves both stages: one
 * unit for the time left, up to two for the time taken. Nothing is stored between calls, so each
 * text can be asked for alone and in any order.
 */
#include "app/verify/VerifyViewTexts.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "app/model/LocaleNumber.h"
#include "app/values/ValueFormatter.h"
#include "app/verify/VerifyStatusPresentation.h"

namespace kel {

namespace {

constexpr double kRateAfterSeconds = 2;

// A total of zero counts as unknown even after listing, which also keeps progressRing from
// dividing by zero.
bool totalUnknown(const Verifier::Progress& progress) {
    return progress.isListing || progress.bytesTotal <= 0;
}

// "12 seconds" without ICU (its data missing): English full names.
std::string plainUnit(int64_t value, const char* singular, const char* plural) {
    return std::to_string(value) + " " + (value == 1 ? singular : plural);
}

// Found by subtraction, so changed, missing, new and unreadable items all count: 10 items with 7
// ok give 3.
int64_t itemsNeedingALook(const VerifyResult& result) {
    return int64_t(result.items.size()) - result.count(VerifyResult::Status::ok);
}

}  // namespace

RingState progressRing(const Verifier::Progress& progress) {
    if (totalUnknown(progress)) return {kRingActivityFraction, "\u2026"};
    // Clamped because bytesDone may pass the total, which would otherwise show more than 100%.
    const double fraction =
        std::clamp(double(progress.bytesDone) / double(progress.bytesTotal), 0.0, 1.0);
    // Cut rather than rounded, so 999 of 1000 bytes shows 99% and 100% waits for the last byte.
    const auto percent = int64_t(std::trunc(fraction * 100.0));
    return {fraction, std::to_string(percent) + "%"};
}

std::string progressHeadline(const Verifier::Progress& progress) {
    return progress.isListing ? "Listing the folder\u2019s files\u2026" : "Reading files\u2026";
}

std::optional<std::string> progressCountLine(const Verifier::Progress& progress,
                                             const ValueFormatter& bytes) {
    if (progress.isListing || progress.filesTotal < 1) return std::nullopt;
    return localeGroupedNumber(progress.filesDone) + " of " +
           localeCountText(progress.filesTotal, "file", "files") + ", " +
           bytes.byteCountText(progress.bytesDone) + " of " +
           bytes.byteCountText(progress.bytesTotal);
}

std::optional<std::string> rateText(const Verifier::Progress& progress,
                                    const std::optional<TimePoint>& started, TimePoint now,
                                    const ValueFormatter& bytes) {
    if (!started) return std::nullopt;
    const double elapsed = now.unixSeconds() - started->unixSeconds();
    // The negated test also turns away NaN and a clock set back during the run. Requiring some
    // bytes done keeps the rate above zero.
    if (!(elapsed > kRateAfterSeconds) || progress.bytesDone <= 0) return std::nullopt;
    // An average over the whole run, not the latest speed. 300 MB of 1200 MB in 30 seconds gives
    // 10 MB/s and 90 seconds left, which durationText cuts to "1 minute".
    const double rate = double(progress.bytesDone) / elapsed;
    // The lower bounds keep the time left from going negative when bytesDone passes the total, and
    // from growing without limit at under one byte per second.
    const double left = double(std::max<int64_t>(0, progress.bytesTotal - progress.bytesDone)) /
                        std::max(1.0, rate);
    const auto seconds = int64_t(std::max(1.0, left));
    return bytes.byteCountText(int64_t(rate)) + "/s, about " + durationText(seconds, 1) + " left";
}

std::string durationText(int64_t seconds, int maxUnits) {
    seconds = std::max<int64_t>(0, seconds);
    const int64_t parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    struct Unit {
        icu::MeasureUnit* (*make)(UErrorCode&);
        const char* singular;
        const char* plural;
    };
    const Unit units[3] = {{&icu::MeasureUnit::createHour, "hour", "hours"},
                           {&icu::MeasureUnit::createMinute, "minute", "minutes"},
                           {&icu::MeasureUnit::createSecond, "second", "seconds"}};
    // Leading and inner zero units are left out; a zero duration reads in
    // seconds.
    std::vector<int> shown;
    // maxUnits limits the units shown, not how far down the loop looks: 3605 seconds with two
    // units gives "1 hour, 5 seconds". What is left after the last shown unit is dropped, so 3725
    // seconds reads as 1 hour and 2 minutes.
    for (int i = 0; i < 3 && int(shown.size()) < maxUnits; ++i)
        if (parts[i] != 0) shown.push_back(i);
    if (shown.empty()) shown.push_back(2);

    // One status runs through all the ICU calls below. ICU functions do nothing once it holds a
    // failure, so a single check at the end catches an error from any step.
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_WIDE, status);
    std::vector<icu::Measure> measures;
    measures.reserve(shown.size());
    for (int i : shown) {
        // The create functions return a new unit that the caller owns; the Measure adopts it, so
        // it must not be deleted here.
        icu::MeasureUnit* unit = units[i].make(status);
        if (U_FAILURE(status)) break;
        measures.emplace_back(icu::Formattable(parts[i]), unit, status);
    }
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    if (U_SUCCESS(status))
        format.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    // `shown` is complete even if the loop above broke off early, so the plain text still names
    // every chosen unit.
    if (U_FAILURE(status)) {
        std::string plain;
        for (int i : shown) {
            if (!plain.empty()) plain += ", ";
            plain += plainUnit(parts[i], units[i].singular, units[i].plural);
        }
        return plain;
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The order matters: problems takes whatever is neither all ok nor stopped, including a result
// whose only trouble is skipped checksum lines.
VerifyOutcome verifyOutcome(const VerifyResult& result) {
    if (result.allOK()) return VerifyOutcome::passed;
    if (result.wasStopped) return VerifyOutcome::stopped;
    return VerifyOutcome::problems;
}

std::string summaryTitle(const VerifyResult& result) {
    // Tested first because a stopped run says nothing about the files it didn't reach; the title
    // gives only how many were read.
    if (result.wasStopped)
        return "Stopped after " + localeCountText(result.filesRead, "file", "files");
    const int64_t ok = result.count(VerifyResult::Status::ok);
    if (result.allOK())
        return ok == 1 ? std::string("The file is intact")
                       : "All " + localeGroupedNumber(ok) + " files are intact";
    const int64_t needs = itemsNeedingALook(result);
    // Every file that was checked is fine, but some checksums were never read.
    if (needs == 0 && result.manifest.skippedLines > 0)
        return localeCountText(result.manifest.skippedLines, "checksum line", "checksum lines") +
               " couldn\u2019t be read";
    return needs == 1 ? std::string("1 file needs a look")
                      : localeGroupedNumber(needs) + " files need a look";
}

std::string summaryDetail(const VerifyResult& result, const std::optional<std::string>& sourceTitle,
                          const ValueFormatter& bytes) {
    const std::string source =
        sourceTitle ? "\u201C" + *sourceTitle + "\u201D" : std::string("the checksums");
    const double elapsed = result.finished.unixSeconds() - result.started.unixSeconds();
    // A run shorter than a second reads as "1 second"; longer times lose their fraction, so 75.9
    // becomes 1 minute and 15 seconds.
    const auto seconds = int64_t(std::max(1.0, elapsed));
    return "\u201C" + result.root.name() + "\u201D against " + source + ", " +
           bytes.byteCountText(result.bytesRead) + " read in " + durationText(seconds, 2) + ".";
}

std::string statusTileToolTip(VerifyResult::Status status, bool isOn) {
    const VerifyStatusPresentation& presentation = statusPresentation(status);
    std::string name(presentation.name);
    // Goes through unsigned char because tolower is undefined for negative values. It changes
    // single bytes, which suits the table's ASCII names.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::string(isOn ? "Hide" : "Show") + " the " + name + " files. " +
           std::string(presentation.description) + ".";
}

std::string statusTileAccessibleName(VerifyResult::Status status, int64_t count) {
    // The count has no digit grouping here, unlike the visible titles: 1234 stays "1234".
    return std::string(statusPresentation(status).name) + ", " + std::to_string(count);
}

bool showsStatusTile(VerifyResult::Status status, int64_t count) {
    // Only the unreadable tile disappears at zero; the other statuses keep theirs.
    return status != VerifyResult::Status::unreadable || count > 0;
}

std::optional<std::string> noNewFilesNote(const Manifest& manifest) {
    if (!manifest.discovery.noNewFilesBecause) return std::nullopt;
    // The reason is joined with just a space, so it has to be a full sentence with its own full
    // stop.
    return *manifest.discovery.noNewFilesBecause + " New files weren\u2019t looked for.";
}

std::optional<std::string> skippedLinesNote(const Manifest& manifest) {
    if (manifest.skippedLines <= 0) return std::nullopt;
    return localeCountText(manifest.skippedLines, "line", "lines") + " of \u201C" + manifest.name +
           "\u201D couldn\u2019t be read, so the files they name weren\u2019t checked.";
}

std::string skippedLinesDetail(const Manifest& manifest) {
    std::string text;
    for (const Manifest::SkippedLine& line : manifest.skipped) {
        if (!text.empty()) text += "\n";
        text += "Line " + localeGroupedNumber(line.number) + ": " + line.text;
    }
    // The manifest may keep the text of fewer lines than it counted: 25 skipped with 20 kept ends
    // in "and 5 more lines".
    const int64_t more = manifest.skippedLines - int64_t(manifest.skipped.size());
    if (more > 0) {
        if (!text.empty()) text += "\n";
        text += "and " + localeGroupedNumber(more) + " more lines";
    }
    return text;
}

std::string resultsEmptyText(const VerifyResult& result) {
    // Depends on the result alone, not on which tiles are on.
    return result.allOK() ? "Every file matches its checksum."
                          : "Click a count above to show those files.";
}

}  // namespace kel
