// The output formats of exports and the size units of byte-count texts.
// Both are plain enumerations with stable raw values: a format is written
// and read as its raw text, a size unit as its number (the number the
// "SizeFormat" preference holds).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/Json.h"
#include "model/SizeUnit.h"

namespace kel {

// The order is the order of the list of all formats; the first five are the
// text formats, then pdf, then xlsx.
enum class ExportFormat : uint8_t { csv, tsv, json, markdown, html, pdf, xlsx };

inline constexpr std::array<ExportFormat, 7> kAllExportFormats{
    ExportFormat::csv,  ExportFormat::tsv, ExportFormat::json, ExportFormat::markdown,
    ExportFormat::html, ExportFormat::pdf, ExportFormat::xlsx};

// "csv", "tsv", "json", "markdown", "html", "pdf", "xlsx".
std::string_view rawValue(ExportFormat format);
// The exact, case-sensitive raw value; nothing for any other text ("md",
// "CSV" and "Markdown" name no format).
std::optional<ExportFormat> exportFormatFromRawValue(std::string_view text);
// The file name extension without the dot: the raw value, except "md" for
// markdown.
std::string_view fileExtension(ExportFormat format);
// csv, tsv, json, markdown and html: the formats the text run writes.
inline constexpr bool isTextFormat(ExportFormat format) {
    return static_cast<uint8_t>(format) <= static_cast<uint8_t>(ExportFormat::html);
}

// JSON forms: a format as its raw text, a size unit as its number; anything
// else is a DecodingError (typeMismatch or dataCorrupted).
Json toJson(ExportFormat format);
ExportFormat exportFormatFromJson(const Json& value);
Json toJson(SizeUnit unit);
SizeUnit sizeUnitFromJson(const Json& value);

}  // namespace kel
