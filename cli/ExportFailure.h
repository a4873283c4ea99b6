// What the export commands say when an export fails. Threading: the calling
// thread's.
#pragma once

#include <functional>
#include <string>

#include "cli/ProgressLine.h"

namespace kel::cli {

// Runs `write`, an export to `shownTarget` (a file's shown path or "standard
// output", read when a failure is reported); every failure first finishes
// `line`. A cancellation says "Export cancelled; TARGET was left as it was."
// on standard error and passes on. Export failures become the command's
// error: "The export could not be saved." for a file that was not saved,
// "The export could not be written to standard output." for a stream that
// took no more, the format's own sentence where it is not available, and
// `otherFailure` with the error's detail for any other export error.
void exportReportingFailures(ProgressLine& line, const std::string& shownTarget,
                             const std::string& otherFailure, const std::function<void()>& write);

}  // namespace kel::cli
