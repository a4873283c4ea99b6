// What the running and done views of the Verify Files window say and
// decide: the progress ring's arc and centre, the progress lines, the rate
// with the time left, the outcome of a result with its title and detail
// line, the status tiles' help and accessible texts, the notes under the
// tiles and the empty state. Counts carry the locale's digit grouping;
// byte amounts come from the given formatter; durations are ICU's, with
// full unit names and no fractions.
//
// Pure; main thread (the formatter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/manifest/Manifest.h"
#include "analysis/verify/Verifier.h"
#include "analysis/verify/VerifyResult.h"
#include "model/TimePoint.h"

namespace kel {

class ValueFormatter;

// The short arc the ring shows while listing or while the total is unknown.
inline constexpr double kRingActivityFraction = 0.08;

struct RingState {
    double fraction = kRingActivityFraction;
    // "…", or the whole percentage cut toward zero ("42%").
    std::string centre;

    bool operator==(const RingState&) const = default;
};
RingState progressRing(const Verifier::Progress& progress);

// "Listing the folder’s files…" or "Reading files…".
std::string progressHeadline(const Verifier::Progress& progress);
// "3 of 1,234 files, 1.2 MB of 4 GB"; none while listing or with no files.
std::optional<std::string> progressCountLine(const Verifier::Progress& progress,
                                             const ValueFormatter& bytes);
// "48.2 MB/s, about 3 minutes left": none before a start, within the first
// 2 seconds or before any byte was read; the time left is at least 1 second.
std::optional<std::string> rateText(const Verifier::Progress& progress,
                                    const std::optional<TimePoint>& started, TimePoint now,
                                    const ValueFormatter& bytes);

// Whole seconds in hours, minutes and seconds with full unit names, zero
// units left out, at most `maxUnits` units ("2 minutes, 5 seconds").
std::string durationText(int64_t seconds, int maxUnits);

enum class VerifyOutcome : uint8_t { passed, stopped, problems };
// Passed only when the result is all OK (never with skipped checksum
// lines), else stopped when it was stopped, else problems.
VerifyOutcome verifyOutcome(const VerifyResult& result);

// "Stopped after 3 files", "The file is intact", "All 12 files are intact",
// "4 files need a look", or, when every item is OK but checksum lines were
// skipped, "1 checksum line couldn’t be read".
std::string summaryTitle(const VerifyResult& result);
// "“Photos” against “Photos, Today at 10:42”, 1.2 GB read in 2 minutes,
// 5 seconds." (“the checksums” without a source title).
std::string summaryDetail(const VerifyResult& result, const std::optional<std::string>& sourceTitle,
                          const ValueFormatter& bytes);

// "Show the ok files. Same checksum as saved." ("Hide" while on).
std::string statusTileToolTip(VerifyResult::Status status, bool isOn);
// "OK, 12": the name and the count as a plain integer.
std::string statusTileAccessibleName(VerifyResult::Status status, int64_t count);
// Whether the done view shows a tile for `status`: unreadable only above 0.
bool showsStatusTile(VerifyResult::Status status, int64_t count);

// "REASON New files weren’t looked for."; none without a reason.
std::optional<std::string> noNewFilesNote(const Manifest& manifest);
// "2 lines of “NAME” couldn’t be read, so the files they name weren’t
// checked."; none without skipped lines.
std::optional<std::string> skippedLinesNote(const Manifest& manifest);
// The kept skipped lines, "Line N: TEXT" each, then "and N more lines"
// when more were skipped than kept.
std::string skippedLinesDetail(const Manifest& manifest);

// "Every file matches its checksum." when the result passed, else "Click a
// count above to show those files.".
std::string resultsEmptyText(const VerifyResult& result);

}  // namespace kel
