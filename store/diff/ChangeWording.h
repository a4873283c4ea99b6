// The words readers show for a change: the badge and the label of the
// changes list, and the "Change" column of the changes export. They follow
// the change type and the detail bits (touched only, content, folder
// changed, scan stopped).
#pragma once

#include <string>

#include "store/diff/ChangeEntry.h"

namespace kel {

// "Added", "Removed", "Touched", "Modified", "Moved", "Renamed", "Unknown",
// "Unchanged".
std::string changeBadge(const ChangeEntry& entry);
// "Modified, touched only", "Moved from a/b/x", "Renamed from old.txt",
// "Unknown, scan stopped", … (paths as lossy UTF-8 text).
std::string changeListLabel(const ChangeEntry& entry);
// "Modified (date only)", "Modified (content)", "Moved", "Renamed", …
std::string changeExportText(const ChangeEntry& entry);

}  // namespace kel
