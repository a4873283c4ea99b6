/*
 * Turns records into delimited lines of text. DelimitedRows fetches each column's text from the
 * renderer and passes it to its DelimitedWriter, which collects one line and appends it to the
 * caller's string in endRow. The header and the rows walk the same column list, so their fields
 * line up.
 */
#include "export/text/DelimitedRows.h"

namespace kel {

DelimitedWriter::DelimitedWriter(char delimiter) : delimiter_(delimiter) {
    output_.reserve(4096);
}

bool DelimitedWriter::needsQuoting(std::string_view text) const {
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '"' ||
            c == static_cast<unsigned char>(delimiter_))
            return true;
        // U+0085 is C2 85; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(text[i + 1]) == 0x85) return true;
        // The length is tested before the following bytes are read, so a character cut off at the
        // end of the text is not read past.
        if (c == 0xE2 && i + 2 < n && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9))
            return true;
    }
    return false;
}

void DelimitedWriter::writeField(std::string_view text) {
    // Written before each field but the first, so a line has no trailing delimiter.
    if (currentField_ > 0) output_ += delimiter_;
    if (needsQuoting(text)) {
        output_ += '"';
        for (char c : text) {
            // The field a"b becomes "a""b".
            if (c == '"') output_ += '"';
            output_ += c;
        }
        output_ += '"';
    } else {
        output_.append(text);
    }
    ++currentField_;
}

void DelimitedWriter::endRow(std::string& out) {
    output_ += '\n';
    currentField_ = 0;
    out.append(output_);
    output_.clear();
}

DelimitedRows::DelimitedRows(const ColumnRenderer& renderer, char delimiter)
    : renderer_(renderer), columns_(renderer.exportColumns()), writer_(delimiter) {}

void DelimitedRows::header(int64_t, std::string& out) {
    for (const ExportColumn& column : columns_) writer_.writeField(column.header);
    writer_.endRow(out);
}

void DelimitedRows::row(const FileRecord& record, std::string& out) {
    for (const ExportColumn& column : columns_)
        writer_.writeField(renderer_.cellText(record, column));
    writer_.endRow(out);
}

}  // namespace kel
