// The texts of one change as the changes table and tree show them: the
// badge's hue, the signed size change of an entry, and the short and long
// lines of a folder's changes. Byte counts are the shared value formatter's
// (its size unit in force); counts are grouped by the locale.
//
// Threading: main thread (the shared value formatter).
#pragma once

#include <cstdint>
#include <string>

#include "app/history/ChangeCellRoles.h"
#include "store/diff/ChangeEntry.h"
#include "store/diff/FolderChange.h"

namespace kel {

// The hue of changeBadge's word: green added, red removed, gray touched and
// unknown, orange modified, blue moved, purple renamed, secondary unchanged.
ChangeHue changeHue(const ChangeEntry& entry);

// "+1.2 KB", "−2 KB", "0 KB": sizeChangeText with the shared formatter's
// byte text.
std::string signedByteText(int64_t delta);

// "+1.2 KB", "−300 bytes"; empty for unknown and unchanged entries, folder
// rows, an added empty file and equal sizes.
std::string entrySizeChangeText(const ChangeEntry& entry);

// "+3 −1 ~2 ?1, +1.2 KB": added and moved in, removed and moved out,
// modified and renamed, unknown; each only when above 0.
std::string folderChangeSummary(const FolderChange& change);
// "3 added, 1 removed, …, size +1.2 KB".
std::string folderChangeDescription(const FolderChange& change);

}  // namespace kel
