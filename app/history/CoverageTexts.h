// The sentences of the scan coverage popover that are not about the
// profile itself (ScanCoverage.h has those): its title, how many items the
// scan checked and listed, and how to list everything.
//
// Threading: any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kel {

struct CoverageTexts {
    static constexpr const char* kTitle = "What this scan includes";
    static constexpr const char* kNothingLeftOut = "Every file and folder, with nothing left out.";
    static constexpr const char* kScanSettings = "Scan Settings\u2026";

    // "It listed 1,204 items." while `examined` is unknown or not above
    // `listed`, else "It checked 1,250 items and listed 1,204."; the same
    // words for every count, one included. Numbers in the locale's
    // grouping.
    static std::string countLine(int64_t listed, std::optional<int64_t> examined);

    // The note under the lines: how to list everything, "scan again with a
    // profile" for the newest scan of a tracked folder (`forFolder`), "scan
    // with a profile" otherwise.
    static std::string note(bool forFolder);
};

}  // namespace kel
