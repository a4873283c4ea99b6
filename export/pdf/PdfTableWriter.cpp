/*
 * Makes all text drawable before a concrete writer sees it: make() treats the title and headers,
 * append() the cells, and both rely on drawableText().
 */
#include "export/pdf/PdfTableWriter.h"

#include <algorithm>

#include "model/Text.h"

namespace kel {

std::string PdfTableWriter::drawableText(std::string_view text) {
    std::string out = isValidUtf8(text) ? std::string(text) : lossyUtf8(text);
    // A NUL would end the text early in C string calls; "a\0b" becomes "a b" with its length
    // unchanged.
    std::replace(out.begin(), out.end(), '\0', ' ');
    return out;
}

std::unique_ptr<PdfTableWriter> PdfTableWriter::make(std::string title,
                                                     std::vector<std::string> columns,
                                                     int64_t rowCount, PdfByteSink sink) {
    if (columns.empty()) return nullptr;
    const MediaModule& module = mediaModule();
    for (std::string& column : columns) column = drawableText(column);
    return module.pdfTableWriter(drawableText(title), std::move(columns), rowCount,
                                 std::move(sink));
}

void PdfTableWriter::append(std::vector<std::string> cells) {
    // Only cells that need repair are rebuilt; the others are moved on untouched.
    for (std::string& cell : cells)
        if (!isValidUtf8(cell) || cell.find('\0') != std::string::npos) cell = drawableText(cell);
    appendDrawable(std::move(cells));
}

}  // namespace kel
