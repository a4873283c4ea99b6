// What the list screen's status bar shows for the open list, left to
// right: the totals (once known) with the scan-coverage button, then on the
// right either the progress of the scan that fills this list (with Stop)
// or the issues of the scan that made it. The checked summary and the
// export progress are views of their own.
//
// Threading: main thread.
#pragma once

#include <optional>
#include <string>

#include "app/model/AppModel.h"
#include "app/values/ValueFormatter.h"

namespace kel {

// The inputs of the scan-coverage button.
struct CoverageInputs {
    ScanProfile profile;
    int64_t listed = 0;
    std::optional<int64_t> examined;
    // None for an older scan, a plain list or a folder not loaded.
    std::optional<TrackedFolder> folder;
    bool operator==(const CoverageInputs&) const = default;
};

struct StatusBarContent {
    std::optional<std::string> totals;
    std::optional<CoverageInputs> coverage;
    // Set while a scan fills this list: its progress text.
    std::optional<std::string> scanProgress;
    // Otherwise, each independent: the unreadable-folders button and the
    // time-out label.
    std::optional<std::string> unreadable;
    std::optional<std::string> timeouts;
};

StatusBarContent statusBarContent(const AppModel& app, const ListViewModel& list,
                                  const ValueFormatter& formatter);

}  // namespace kel
