// Which columns one export writes, in which order, under which headers, and
// what text each record value becomes in a cell. Every writer works from it:
// the text, HTML and PDF writers from exportColumns() and text(), the
// spreadsheet writer from spreadsheetColumns() and the value helpers.
//
// Headers and cell texts are UTF-8: names, paths and caller texts are taken
// as lossy UTF-8 (ill-formed bytes become U+FFFD), so no writer ever fails
// on a file name.
//
// A plain value; every member is a pure function, safe to call from any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ExportOptions.h"
#include "model/ByteCountText.h"
#include "model/CellValue.h"
#include "model/FileRecord.h"
#include "model/TimePoint.h"

namespace kel {

class ColumnRenderer {
  public:
    // byteText from the options' size unit and locale.
    explicit ColumnRenderer(ExportOptions options);
    ColumnRenderer(ExportOptions options, ByteCountText byteText)
        : options_(std::move(options)), byteText_(std::move(byteText)) {}

    const ExportOptions& options() const { return options_; }
    const ByteCountText& byteText() const { return byteText_; }

    // Extra columns first, then the record columns under their legacy export
    // title (left out without one while legacySkipUntitledColumns is on,
    // else under their title); non-empty overrides win.
    std::vector<ExportColumn> exportColumns() const;
    // Extra columns first, then the record columns under the spreadsheet
    // titles of the legacy switch; duplicateGroup is left out while
    // legacySkipUntitledColumns is on.
    std::vector<ExportColumn> spreadsheetColumns() const;

    // The cell text of a record column ("" without a value; the size column
    // as a byte-count text unless the unit is bytes).
    std::string text(const FileRecord& record, ColumnID column) const;
    // The cell text of an export column: text() for a record column, the
    // extra column's value ("" for none) for an extra one.
    std::string cellText(const FileRecord& record, const ExportColumn& column) const;

    static std::string valueText(const CellValue& value, ColumnID column);
    // Whole-number reading of a cell: doubles truncated and saturated (0 when
    // not finite), texts only when they are an optionally signed decimal
    // integer, dates 0.
    static int64_t wholeNumber(const CellValue& value);
    // "2024-03-05 07:08:09 +0000" (UTC; rounded to the millisecond, then
    // the fraction of the second dropped).
    static std::string dateText(TimePoint date);
    // "2024-03-05T07:08:09Z", the same instant as dateText.
    static std::string isoDateText(TimePoint date);
    // "00:59", "1:02:05".
    static std::string durationText(double seconds);

    // The general format with up to 16 significant digits ("1234", "0.5",
    // "1e+16"), independent of the process locale.
    static std::string numberText(double value);
    // The decimal form of a number: its shortest digits, never an exponent
    // ("2.8", "50").
    static std::string decimalNumberText(double value);
    // size, duration and shutterSpeed: integers count as doubles.
    static bool isDoubleValued(ColumnID column);
    // fNumber and focalLength: numbers are written as decimals.
    static bool isDecimalValued(ColumnID column);
    // The spreadsheet titles of the previous major version (70 entries; no
    // entry for duplicateGroup).
    static std::optional<std::string_view> legacySpreadsheetTitle(ColumnID column);

  private:
    std::vector<ExportColumn> extraExportColumns() const;
    std::string headerWithOverride(ColumnID column, std::string header) const;

    ExportOptions options_;
    ByteCountText byteText_;
};

}  // namespace kel
