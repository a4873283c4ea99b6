/*
 * Turns scan progress into a short sentence and writes it to the given stream. The constructor
 * decides once whether that stream is a terminal, and show and finish follow that choice. A
 * terminal gets each report over the last one, while other output gets whole lines, limited by the
 * time of the last one printed. Call finish before printing anything else, or the text lands
 * behind the leftover report.
 */
#include "cli/ProgressLine.h"

#include <unistd.h>

#include <cmath>

#include "cli/NumberText.h"
#include "scanner/ProgressThrottle.h"

namespace kel::cli {

namespace {

constexpr double kPlainLineInterval = 5;  // seconds between lines in a log

// A monotonic clock keeps the interval right when the system time is changed.
double monotonicSeconds() {
    return static_cast<double>(monotonicNanoseconds()) / 1e9;
}

}  // namespace

// In a log the first line comes only after the first interval: short scans
// print nothing but their summary.
ProgressLine::ProgressLine(FILE* out)
    : out_(out), terminal_(::isatty(::fileno(out)) == 1), lastPlainLine_(monotonicSeconds()) {}

std::string ProgressLine::describe(const ScanSession::Progress& progress) {
    const ScanProgress& p = progress.scan;
    std::string listed = groupedDigits(progress.rowsWritten) + " listed";
    switch (p.phase) {
        case ScanProgress::Phase::searching:
            return "Searching: " + groupedDigits(p.examined) + " examined, " +
                   countText(p.matched, "item", "items") + " found";
        case ScanProgress::Phase::folderSizes:
            return "Measuring folders: " + countText(p.matched, "item", "items") + " found";
        case ScanProgress::Phase::reading: {
            std::string text = "Reading: " + groupedDigits(p.processed) + " of " +
                               countText(p.matched, "item", "items") + ", " + listed;
            if (p.estimatedSecondsRemaining) {
                // Rounded up before the unit is chosen: 0.2 gives "1 s", while 119.4 becomes 120
                // and gives "2 min". Minutes are then cut off, so 179 is also "2 min".
                double seconds = std::ceil(*p.estimatedSecondsRemaining);
                text += seconds < 120
                            ? ", about " + groupedDigits(static_cast<int64_t>(seconds)) + " s left"
                            : ", about " + groupedDigits(static_cast<int64_t>(seconds / 60)) +
                                  " min left";
            }
            return text;
        }
        case ScanProgress::Phase::finished:
            return "Finishing: " + groupedDigits(p.examined) + " examined, " + listed;
        case ScanProgress::Phase::cancelled:
            return "Cancelling";
    }
    return {};
}

void ProgressLine::show(const ScanSession::Progress& progress) {
    show(describe(progress));
}

void ProgressLine::show(const std::string& text) {
    if (terminal_) {
        // Carriage return and erase-line: the report replaces the previous one.
        std::fprintf(out_, "\r\033[K%s", text.c_str());
        lineShown_ = true;
    } else {
        double now = monotonicSeconds();
        // A report that comes too early is dropped, not kept for later.
        if (now - lastPlainLine_ < kPlainLineInterval) return;
        lastPlainLine_ = now;
        std::fprintf(out_, "%s\n", text.c_str());
    }
    // The terminal line has no newline, so without a flush it could sit in a buffer unseen.
    std::fflush(out_);
}

void ProgressLine::finish() {
    if (terminal_ && lineShown_) {
        std::fprintf(out_, "\r\033[K");
        std::fflush(out_);
    }
    // A second finish then erases nothing, until show writes again.
    lineShown_ = false;
}

}  // namespace kel::cli
