// The running totals of a workbook's "Summary" sheet (per kind, per
// lower-cased extension, and the files' total) and the sheet itself.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <map>
#include <string>

#include "export/xlsx/XlsxFormats.h"
#include "model/FileRecord.h"

namespace kel::xlsx {

struct Summary {
    struct Bucket {
        int64_t count = 0;
        int64_t bytes = 0;
        bool operator==(const Bucket&) const = default;
    };

    std::map<FileKind, Bucket> byKind;
    std::map<std::string, Bucket> byExtension;  // "(none)" for names without one
    Bucket total;                               // files only: folders count in byKind alone

    void add(const FileRecord& record);
};

// Kind table (in kind order), "Total (files)", an empty row, the extension
// table (largest byte total first, then by extension), "Total (files)".
void writeSummarySheet(lxw_worksheet* sheet, const Summary& summary, const CellFormats& formats);

}  // namespace kel::xlsx
