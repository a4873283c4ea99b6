// The limits of the spreadsheet format that the workbook writer respects.
#pragma once

#include <cstdint>

namespace kel::xlsx {

inline constexpr int64_t kMaxRows = 1048576;              // rows of a sheet, header included
inline constexpr int64_t kMaxCellCharacters = 32767;      // UTF-16 units of a cell text
inline constexpr int64_t kMaxSheetNameLength = 31;        // characters of a sheet name
inline constexpr int64_t kMaxURLLength = 2079;            // UTF-8 bytes of a hyperlink
inline constexpr int64_t kMaxHyperlinksPerSheet = 65530;  // hyperlinks of one sheet

// The preview cell that the preview column (width 33) and a preview row
// (85 points) give, in pixels.
inline constexpr int kPreviewCellWidth = 236;
inline constexpr int kPreviewCellHeight = 113;

}  // namespace kel::xlsx
