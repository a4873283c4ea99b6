/*
 * Adds up counts and bytes while records are exported, then writes them out as two tables on one
 * sheet. Summary::add is called once per record; writeSummarySheet must wait until the last one
 * has been added. Rows are written strictly from top to bottom, as a workbook in constant-memory
 * mode requires.
 */
#include "export/xlsx/XlsxSummary.h"

#include <algorithm>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/xlsx/XlsxCells.h"
#include "export/xlsx/XlsxSheetNames.h"

namespace kel::xlsx {
namespace {

// Moves `row` on itself, unlike writeBucketRow, whose callers do so.
void writeSummaryHeader(lxw_worksheet* sheet, std::string_view title, lxw_row_t& row,
                        const CellFormats& formats) {
    const std::string texts[] = {clippedCellText(title), "Items", "Total Size (bytes)"};
    for (lxw_col_t col = 0; col < 3; ++col)
        worksheet_write_string(sheet, row, col, texts[col].c_str(), formats.header);
    ++row;
}

void writeBucketRow(lxw_worksheet* sheet, lxw_row_t row, std::string_view label,
                    const Summary::Bucket& bucket, const CellFormats& f, bool bold) {
    const std::string text = clippedCellText(label);
    worksheet_write_string(sheet, row, 0, text.c_str(), bold ? f.textBold : f.text);
    worksheet_write_number(sheet, row, 1, double(bucket.count), bold ? f.integerBold : f.integer);
    worksheet_write_number(sheet, row, 2, double(bucket.bytes),
                           bold ? f.byteTotalBold : f.byteTotal);
}

}  // namespace

void Summary::add(const FileRecord& record) {
    const CellValue* size = record.values.find(ColumnID::size);
    // A record without a size still counts as an item, with 0 bytes.
    const int64_t bytes = size ? ColumnRenderer::wholeNumber(*size) : 0;
    Bucket& kind = byKind[record.kind];
    kind.count += 1;
    kind.bytes += bytes;
    // A folder and two files of 10 and 5 bytes give a total of 2 items and 15 bytes; the folder's
    // own size shows only in its kind's row. The extension rows therefore add up to the same
    // total.
    if (record.kind == FileKind::folder) return;
    std::string extension = record.lowercasedExtension();
    Bucket& ext = byExtension[extension.empty() ? "(none)" : extension];
    ext.count += 1;
    ext.bytes += bytes;
    total.count += 1;
    total.bytes += bytes;
}

void writeSummarySheet(lxw_worksheet* sheet, const Summary& summary, const CellFormats& f) {
    worksheet_set_column(sheet, 0, 0, 24, nullptr);
    worksheet_set_column(sheet, 1, 1, 12, nullptr);
    worksheet_set_column(sheet, 2, 2, 20, nullptr);
    lxw_row_t row = 0;
    writeSummaryHeader(sheet, "Kind", row, f);
    // Walks the fixed order rather than the map, whose order is that of the enum values. Kinds
    // without records get no row.
    for (FileKind kind : kindsInOrder()) {
        auto it = summary.byKind.find(kind);
        if (it != summary.byKind.end())
            writeBucketRow(sheet, row++, summaryKindName(kind), it->second, f, false);
    }
    writeBucketRow(sheet, row++, "Total (files)", summary.total, f, true);
    ++row;
    writeSummaryHeader(sheet, "Extension", row, f);
    // Copied out because a map stays sorted by its key, and the table is sorted by bytes.
    std::vector<std::pair<std::string, Summary::Bucket>> extensions(summary.byExtension.begin(),
                                                                    summary.byExtension.end());
    std::stable_sort(extensions.begin(), extensions.end(), [](const auto& a, const auto& b) {
        if (a.second.bytes != b.second.bytes) return a.second.bytes > b.second.bytes;
        // Equal sizes fall back to the extension, which is unique here, so the order is the same
        // on every run.
        return a.first < b.first;
    });
    for (const auto& [extension, bucket] : extensions)
        writeBucketRow(sheet, row++, extension, bucket, f, false);
    writeBucketRow(sheet, row++, "Total (files)", summary.total, f, true);
}

}  // namespace kel::xlsx
