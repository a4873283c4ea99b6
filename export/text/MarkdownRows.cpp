/*
 * Builds the lines of a Markdown table, each appended to the caller's string. The header gives the
 * title line and the separator line, and each record then gives one line with the same columns in
 * the same order. Both pass their texts through markdownCell, so a line break in the data can't
 * split a table line.
 */
#include "export/text/MarkdownRows.h"

namespace kel {

std::string markdownCell(std::string_view text, bool legacy) {
    if (text.find_first_of(legacy ? std::string_view("\n\r|") : std::string_view("\n\r|\\")) ==
        std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // In the modern form a backslash followed by a bar becomes three backslashes and a bar, so
        // a reader shows both characters again.
        if (c == '\\' && !legacy) {
            out += "\\\\";
        } else if (c == '|') {
            out += "\\|";
        } else if (c == '\r') {
            out += ' ';
            // The pair "\r\n" counts as one break and gives one space; "\n\r" gives two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

MarkdownRows::MarkdownRows(const ColumnRenderer& renderer, bool legacy)
    : legacy_(legacy), renderer_(renderer), columns_(renderer.exportColumns()) {}

void MarkdownRows::header(int64_t, std::string& out) {
    out += '|';
    for (const ExportColumn& column : columns_) {
        out += ' ';
        out += markdownCell(column.header, legacy_);
        out += " |";
    }
    out += "\n|";
    for (size_t i = 0; i < columns_.size(); ++i) out += " --- |";
    out += '\n';
}

void MarkdownRows::row(const FileRecord& record, std::string& out) {
    out += '|';
    for (const ExportColumn& column : columns_) {
        out += ' ';
        out += markdownCell(renderer_.cellText(record, column), legacy_);
        out += " |";
    }
    out += '\n';
}

}  // namespace kel
