/*
 * Maps export formats and size units to and from their raw values and JSON. The switch in rawValue
 * is the one table of format texts: the reverse lookup, the file extension and both JSON
 * directions go through it, so they can't drift apart. A new format needs a case there and an
 * entry in kAllExportFormats.
 */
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
    // Reached only by a value that is none of the enumerators. With no default case in the switch,
    // a compiler can still warn about a missing one.
    return "csv";
}

std::optional<ExportFormat> exportFormatFromRawValue(std::string_view text) {
    // A format absent from kAllExportFormats could be written by rawValue but not read back here.
    for (ExportFormat format : kAllExportFormats)
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

std::string_view fileExtension(ExportFormat format) {
    return format == ExportFormat::markdown ? "md" : rawValue(format);
}

Json toJson(ExportFormat format) {
    return std::string(rawValue(format));
}

ExportFormat exportFormatFromJson(const Json& value) {
    const std::string text = json::asString(value);
    if (std::optional<ExportFormat> format = exportFormatFromRawValue(text)) return *format;
    throw DecodingError::dataCorrupted("Cannot initialize ExportFormat from invalid String value " +
                                       text);
}

Json toJson(SizeUnit unit) {
    return rawValue(unit);
}

SizeUnit sizeUnitFromJson(const Json& value) {
    const int64_t raw = json::asInt64(value);
    if (std::optional<SizeUnit> unit = sizeUnitFromRawValue(raw)) return *unit;
    throw DecodingError::dataCorrupted("Cannot initialize SizeUnit from invalid Int value " +
                                       std::to_string(raw));
}

}  // namespace kel
