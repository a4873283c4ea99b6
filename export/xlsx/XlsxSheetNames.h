// Sheet names: valid (none of [ ] : * ? / \, no apostrophe at either end,
// at most 31 characters) and unique in a workbook regardless of letter case
// (" (2)", " (3)", … added to a shortened name). The plural sheet titles of
// the kinds and the order of kinds in sheets and the summary.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/FileKind.h"

namespace kel::xlsx {

// `used` holds the workbook's names in lower case; the chosen name joins it.
std::string sanitizedSheetName(std::string_view title, std::set<std::string>& used);

// "Folders", "Images", "Videos", "Audio", "Text", "Applications", "PDFs",
// "Other".
std::string_view sheetTitle(FileKind kind);
// "Folder", "Image", … as the summary names a kind.
std::string_view summaryKindName(FileKind kind);
// Folder first, then image … pdf, other last.
int kindRank(FileKind kind);
inline bool kindOrder(FileKind a, FileKind b) {
    return kindRank(a) < kindRank(b);
}
// Every kind in that order.
const std::vector<FileKind>& kindsInOrder();

}  // namespace kel::xlsx
