// The cell-level writing of a workbook's data sheets: header rows with their
// column widths, one record value into one cell (numbers, dates as serials
// in the export's time zone, durations as day fractions, sizes in the chosen
// unit, booleans, texts and file hyperlinks, with the forms of the previous
// major version under legacyCompatible), and texts cut to the cell limit.
//
// A CellWriter belongs to one export run and its workbook; one thread.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/ExportOptions.h"
#include "export/xlsx/XlsxFormats.h"
#include "model/FileRecord.h"

#include <unicode/uversion.h>
U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace kel::xlsx {

// `text` as one cell's text: cut at a character boundary to at most 32,767
// UTF-16 units, a NUL byte made a space, and every literal "_xHHHH_" (which
// the format would read as one escaped character) written with its "_" as
// "_x005F_", so the cell shows the seven characters.
std::string clippedCellText(std::string_view text);

// The character width of a column in a data sheet (20 for a column the
// table does not name).
double columnWidth(ColumnID column);

// The file URL of the record's path (a directory URL for folders and
// packages); nothing for a record without a path.
std::optional<std::string> hyperlinkTarget(const FileRecord& record);

// The header row (row 0): "Preview Name" or "Preview" in a preview column
// of width 33, then each column's header; extra columns are 16 wide.
void writeHeaderRow(lxw_worksheet* sheet, const std::vector<ExportColumn>& columns,
                    const CellFormats& formats, bool withPreview, bool previewNames);

class CellWriter {
  public:
    CellWriter(const ColumnRenderer& renderer, const CellFormats& formats);
    ~CellWriter();
    CellWriter(const CellWriter&) = delete;
    CellWriter& operator=(const CellWriter&) = delete;

    // Writes the record's value of `column` into (row, col); an absent or
    // non-finite value leaves the cell empty. `hyperlinkCount` is the
    // sheet's and grows with every link written.
    void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const FileRecord& record,
                   ColumnID column, bool bold, int64_t& hyperlinkCount) const;

    // The spreadsheet serial (days since 1899-12-30) of the date's wall-clock
    // time in the export's time zone, whole seconds.
    double dateSerial(TimePoint date) const;

  private:
    const ColumnRenderer& renderer_;
    const CellFormats& formats_;
    std::unique_ptr<icu::TimeZone> zone_;
};

}  // namespace kel::xlsx
