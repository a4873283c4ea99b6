/*
 * Writes each record as a JSON object in one of two layouts, legacy and modern. The constructors
 * encode the member names once, and row() then fills in the values from the record or from an
 * extra column. first_ remembers whether an object has been written, so that the comma goes
 * between objects; one writer therefore serves one run of rows. The layouts differ in how they
 * treat repeated headers, booleans, slashes and some numbers.
 */
#include "export/text/JsonRows.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "model/Text.h"

namespace kel {
namespace {

// Bytes from 0x80 up are copied unchanged, so the text has to be valid UTF-8 already. The callers
// below pass free text through lossyUtf8 first.
void appendJsonString(std::string& out, std::string_view text, bool escapeSlashes) {
    out += '"';
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                // JSON allows both "/" and "\/". The legacy rows use the second form, the modern
                // ones the first.
                if (escapeSlashes) out += '\\';
                out += '/';
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// The shortest text that reads back as the same double.
std::string shortestDouble(double x) {
    return formatDouble(x);
}

// A value as the legacy serializer printed it.
std::string legacyValue(const CellValue& value, ColumnID column) {
    switch (value.kind()) {
        case CellValue::Case::text: {
            std::string out;
            appendJsonString(out, lossyUtf8(*value.stringValue()), true);
            return out;
        }
        case CellValue::Case::integer: {
            const int64_t n = *value.intValue();
            // The column decides the number format, not the stored type: an integer in such a
            // column is printed by the same routine as a real value.
            if (ColumnRenderer::isDoubleValued(column)) return shortestDouble(double(n));
            if (ColumnRenderer::isDecimalValued(column))
                return ColumnRenderer::decimalNumberText(double(n));
            return std::to_string(n);
        }
        case CellValue::Case::real: {
            const double x = *value.doubleValue();
            // JSON has no form for infinity or NaN.
            if (!std::isfinite(x)) return "null";
            if (ColumnRenderer::isDecimalValued(column))
                return ColumnRenderer::decimalNumberText(x);
            // Minus zero also equals 0, so it is replaced by plain zero and no "-0" is written.
            return shortestDouble(x == 0 ? 0.0 : x);
        }
        case CellValue::Case::date: {
            std::string out;
            appendJsonString(out, ColumnRenderer::isoDateText(*value.dateValue()), true);
            return out;
        }
        case CellValue::Case::boolean:
            // Booleans are numbers in this layout, while jsonValue writes true and false.
            return *value.boolValue() ? "1" : "0";
    }
    return "null";
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendJsonString(out, text, false);
    return out;
}

std::string jsonValue(const std::optional<CellValue>& value) {
    if (!value) return "null";
    switch (value->kind()) {
        case CellValue::Case::text:
            return jsonString(lossyUtf8(*value->stringValue()));
        case CellValue::Case::integer:
            return std::to_string(*value->intValue());
        case CellValue::Case::real: {
            const double x = *value->doubleValue();
            if (!std::isfinite(x)) return "null";
            // Whole numbers lose their fraction, so 90.0 is written as 90. Below 1e15 the value
            // fits an int64_t and the conversion is exact; larger ones and fractions such as 1.5
            // go to shortestDouble.
            if (x == std::trunc(x) && std::fabs(x) < 1e15) return std::to_string(int64_t(x));
            return shortestDouble(x);
        }
        case CellValue::Case::date:
            return jsonString(ColumnRenderer::isoDateText(*value->dateValue()));
        case CellValue::Case::boolean:
            return *value->boolValue() ? "true" : "false";
    }
    return "null";
}

LegacyJSONRows::LegacyJSONRows(const ColumnRenderer& renderer)
    : renderer_(renderer), columns_(renderer.exportColumns()) {
    // Maps a header to the position of its member. The headers A, B, A give two encoded keys and a
    // memberOf_ of 0, 1, 0, so in row() the third column overwrites the value of the first but
    // keeps its place in the object.
    std::map<std::string, size_t> members;
    for (const ExportColumn& column : columns_) {
        // emplace leaves an existing entry as it is. For a new header, the current size is the
        // index its key is about to get.
        auto [it, inserted] = members.emplace(column.header, encodedKeys_.size());
        if (inserted) {
            std::string key;
            appendJsonString(key, lossyUtf8(column.header), true);
            encodedKeys_.push_back(std::move(key));
        }
        memberOf_.push_back(it->second);
    }
}

void LegacyJSONRows::row(const FileRecord& record, std::string& out) {
    // The later of two columns with one header gives the member's value.
    std::vector<std::string> values(encodedKeys_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const ExportColumn& column = columns_[i];
        std::string value;
        if (column.extra) {
            const ExportExtraColumn& extra = renderer_.options().extraColumns[*column.extra];
            // The text is fetched even when a number follows, but the number wins. A column with
            // neither is written as null.
            std::optional<std::string> text = extra.value ? extra.value(record) : std::nullopt;
            if (std::optional<int64_t> number = extra.integerValue(record)) {
                value = std::to_string(*number);
            } else if (text) {
                appendJsonString(value, lossyUtf8(*text), true);
            } else {
                value = "null";
            }
        } else if (const CellValue* cell = record.values.find(column.id)) {
            value = legacyValue(*cell, column.id);
        } else {
            value = "null";
        }
        values[memberOf_[i]] = std::move(value);
    }
    if (!first_) out += ",\n";
    first_ = false;
    // Without columns the legacy layout still has an empty line between the braces.
    if (values.empty()) {
        out += "  {\n\n  }";
        return;
    }
    out += "  {\n";
    for (size_t m = 0; m < values.size(); ++m) {
        out += "    ";
        out += encodedKeys_[m];
        out += " : ";
        out += values[m];
        out += m + 1 < values.size() ? ",\n" : "\n";
    }
    out += "  }";
}

ModernJSONRows::ModernJSONRows(const ColumnRenderer& renderer)
    : renderer_(renderer), columns_(renderer.exportColumns()) {
    std::map<std::string, int> seen;
    for (const ExportColumn& column : columns_) {
        // Repeated headers stay separate members here: A, A, A become "A", "A (2)" and "A (3)", so
        // no column's value replaces another's.
        const int n = ++seen[column.header];
        std::string key = column.header;
        if (n >= 2) key += " (" + std::to_string(n) + ")";
        encodedKeys_.push_back(jsonString(lossyUtf8(key)));
    }
}

void ModernJSONRows::row(const FileRecord& record, std::string& out) {
    out += first_ ? "  {\n" : ",\n  {\n";
    first_ = false;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const ExportColumn& column = columns_[i];
        out += "    ";
        out += encodedKeys_[i];
        out += " : ";
        if (column.extra) {
            const ExportExtraColumn& extra = renderer_.options().extraColumns[*column.extra];
            // The number is tried first, and the text is fetched only when there is none.
            if (std::optional<int64_t> number = extra.integerValue(record)) {
                out += std::to_string(*number);
            } else {
                std::optional<std::string> text = extra.value ? extra.value(record) : std::nullopt;
                out += text ? jsonString(lossyUtf8(*text)) : std::string("null");
            }
        } else {
            const CellValue* cell = record.values.find(column.id);
            // A value the record does not hold is written as null, so each object has the same
            // members in the same order.
            out += cell ? jsonValue(*cell) : std::string("null");
        }
        out += i + 1 < columns_.size() ? ",\n" : "\n";
    }
    out += "  }";
}

}  // namespace kel
