// A running job's progress on standard error: one line that is rewritten
// in place when standard error is a terminal, else a plain line every few
// seconds, so that logs stay short.
#pragma once

#include <cstdio>
#include <string>

#include "kit/ScanSession.h"

namespace kel::cli {

class ProgressLine {
  public:
    explicit ProgressLine(FILE* out);

    void show(const ScanSession::Progress& progress);
    // Progress of any other work, in the same words the caller chose, e.g.
    // "Exporting: 120,000 of 1,000,000 rows".
    void show(const std::string& text);
    // Clears the rewritten line before the summary is printed.
    void finish();

    // The words of one report, e.g. "Reading: 5,000 of 10,000 items, 4,864 listed".
    static std::string describe(const ScanSession::Progress& progress);

  private:
    FILE* out_;
    bool terminal_;
    double lastPlainLine_;  // monotonic seconds
    bool lineShown_ = false;
};

}  // namespace kel::cli
