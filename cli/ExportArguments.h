// The export options commands share: format names ("md" for markdown), the
// format a file's extension names, and column lists ("name,size,path").
// Header-only so that kelprobe, which builds only its own folder, could share it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/ColumnArgument.h"
#include "cli/CommandLine.h"
#include "export/ExportFormat.h"
#include "model/Column.h"

namespace kel::cli {

inline ExportFormat formatNamed(const std::string& text) {
    if (text == "md") return ExportFormat::markdown;
    if (std::optional<ExportFormat> format = exportFormatFromRawValue(text)) return *format;
    std::vector<std::string> names{"md"};
    for (ExportFormat format : kAllExportFormats) names.emplace_back(rawValue(format));
    throw UsageError("unknown format '" + text +
                     "'; the formats are csv, tsv, json, markdown (md), html, pdf and xlsx." +
                     didYouMean(text, names));
}

// The format a file name's extension names, if any.
inline std::optional<ExportFormat> formatOfFile(const std::string& path) {
    std::string extension(FilePath(path).extension());
    if (extension.empty()) return std::nullopt;
    for (ExportFormat format : kAllExportFormats)
        if (fileExtension(format) == extension || rawValue(format) == extension) return format;
    return std::nullopt;
}

inline std::vector<ColumnID> columnsNamed(const std::string& text) {
    std::vector<ColumnID> columns;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string name = text.substr(start, comma - start);
        columns.push_back(columnArgument(name));
        start = comma + 1;
    }
    return columns;
}

}  // namespace kel::cli
