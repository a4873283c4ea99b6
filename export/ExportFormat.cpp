#include "export/ExportFormat.h"

namespace kel {

std::string_view rawValue(ExportFormat format) {
    switch (format) {
        case ExportFormat::csv:
            return "csv";
        case ExportFormat::tsv:
            return "tsv";
        case ExportFormat::json:
            return "json";
        case ExportFormat::markdown:
            return "markdown";
        case ExportFormat::html:
            return "html";
        case ExportFormat::pdf:
            return "pdf";
        case ExportFormat::xlsx:
            return "xlsx";
    }
    return "csv";
}

std::optional<ExportFormat> exportFormatFromRawValue(std::string_view text) {
    for (ExportFormat format : kAllExportFormats)
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

std::string_view fileExtension(ExportFormat format) {
    return format == ExportFormat::markdown ? "md" : rawValue(format);
}

std::optional<SizeUnit> sizeUnitFromRawValue(int64_t raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<SizeUnit>(raw);
}

}  // namespace kel
