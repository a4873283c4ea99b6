/*
 * Drives a text export from the record source to the output. The run picks a row writer by format,
 * lets it append each piece to one reused string and hands that string to the output, which does
 * the buffering. The header is written before the first batch is requested, the footer only after
 * the stream has ended without a failure. For records already in memory, delimitedText gathers
 * everything in one string instead.
 */
#include "export/text/TextExport.h"

#include <stdexcept>

#include "export/html/HtmlRows.h"
#include "export/text/DelimitedRows.h"
#include "export/text/JsonRows.h"
#include "export/text/MarkdownRows.h"

namespace kel {

std::unique_ptr<RowWriter> TextExport::makeRowWriter(ExportFormat format,
                                                     const ColumnRenderer& renderer) {
    const bool legacy = renderer.options().legacyCompatible;
    switch (format) {
        case ExportFormat::csv:
            return std::make_unique<DelimitedRows>(renderer, ',');
        case ExportFormat::tsv:
            return std::make_unique<DelimitedRows>(renderer, '\t');
        case ExportFormat::json:
            if (legacy) return std::make_unique<LegacyJSONRows>(renderer);
            return std::make_unique<ModernJSONRows>(renderer);
        case ExportFormat::markdown:
            return std::make_unique<MarkdownRows>(renderer, legacy);
        case ExportFormat::html:
            return std::make_unique<HTMLRows>(renderer, legacy);
        // These two aren't text formats: the caller gets null, which run() turns into an
        // exception.
        case ExportFormat::pdf:
        case ExportFormat::xlsx:
            break;
    }
    return nullptr;
}

void TextExport::run(ExportFormat format, const ColumnRenderer& renderer,
                     const ExportRecordSource& source, TextOutput& output,
                     const CancellationToken& token) {
    std::unique_ptr<RowWriter> writer = makeRowWriter(format, renderer);
    // Checked before the first write, so an unsupported format leaves the output untouched.
    if (!writer) throw std::invalid_argument("not a text export format");
    const int64_t count = writer->needsCount() ? source.count(token) : 0;
    std::string text;
    text.reserve(4096);
    writer->header(count, text);
    output.write(text);
    std::unique_ptr<ExportBatchStream> stream = source.batches();
    while (std::optional<ExportBatch> batch = stream->next(token)) {
        token.throwIfCancelled();
        for (const FileRecord& record : *batch) {
            // The previous row is already with the output; without clearing, it would be written
            // again in front of this one.
            text.clear();
            writer->row(record, text);
            output.write(text);
        }
    }
    token.throwIfCancelled();
    text.clear();
    writer->footer(text);
    output.write(text);
    // The output holds back less than a chunk, so without this the tail of the export would stay
    // in its buffer.
    output.flush();
}

std::string TextExport::delimitedText(std::span<const FileRecord> records, bool tabs,
                                      const ColumnRenderer& renderer) {
    DelimitedRows rows(renderer, tabs ? '\t' : ',');
    std::string text;
    rows.header(int64_t(records.size()), text);
    for (const FileRecord& record : records) rows.row(record, text);
    rows.footer(text);
    return text;
}

}  // namespace kel
