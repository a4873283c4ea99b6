/*
 * Drives a PdfTableWriter from an export's records or from ready-made rows. Each path makes a
 * writer with the headers, appends rows in order and then either finishes the document or, for
 * pdfColumnsLeftOut(), stops at the layout. Bytes leave through the sink given to the writer, and
 * its refusal shows up in ok() rather than as an exception from the sink.
 */
#include "export/pdf/PdfTableExport.h"

#include "export/ExportError.h"

namespace kel {

void exportPdfTable(const ColumnRenderer& renderer, const ExportRecordSource& source,
                    const PdfByteSink& sink, const CancellationToken& token) {
    const std::vector<ExportColumn> columns = renderer.exportColumns();
    if (columns.empty()) throw ExportError::noColumns();
    const std::string& title = renderer.options().title;
    const int64_t count = source.count(token);

    std::vector<std::string> headers;
    headers.reserve(columns.size());
    for (const ExportColumn& column : columns) headers.push_back(column.header);
    std::unique_ptr<PdfTableWriter> writer = PdfTableWriter::make(
        title.empty() ? kDefaultDocumentTitle : title, std::move(headers), count, sink);
    if (!writer) throw ExportError::pdfRenderingFailed();

    try {
        // Opening the stream belongs inside the try: if it throws, the writer still has to be
        // finished.
        std::unique_ptr<ExportBatchStream> stream = source.batches();
        while (std::optional<ExportBatch> batch = stream->next(token)) {
            // Cancellation is checked here once per batch, so a batch already begun is appended in
            // full.
            token.throwIfCancelled();
            for (const FileRecord& record : *batch) {
                std::vector<std::string> row;
                row.reserve(columns.size());
                for (const ExportColumn& column : columns)
                    row.push_back(renderer.cellText(record, column));
                writer->append(std::move(row));
            }
        }
        // Catches a cancellation that arrived during the last batch, which would otherwise pass as
        // a completed export.
        token.throwIfCancelled();
    } catch (...) {
        // ok() isn't consulted here, so the caller gets the original error and not a rendering
        // failure.
        writer->finish();  // the bytes so far form a complete document
        throw;
    }
    writer->finish();
    // Asked only after finish(), because closing the document can still send bytes that the sink
    // refuses.
    if (!writer->ok()) throw ExportError::pdfRenderingFailed();
}

std::string pdfTableBytes(const ColumnRenderer& renderer, const ExportRecordSource& source,
                          const CancellationToken& token) {
    std::string bytes;
    exportPdfTable(
        renderer, source,
        [&bytes](std::string_view chunk) {
            // Memory takes every chunk, so this sink never reports a refusal.
            bytes.append(chunk);
            return true;
        },
        token);
    return bytes;
}

std::vector<std::string> pdfColumnsLeftOut(const ColumnRenderer& renderer,
                                           const ExportRecordSource& source,
                                           const CancellationToken& token) {
    const std::vector<ExportColumn> columns = renderer.exportColumns();
    if (columns.empty()) return {};
    std::vector<std::string> headers;
    for (const ExportColumn& column : columns) headers.push_back(column.header);
    // The bytes are not wanted: only the widths the layout settles on.
    std::unique_ptr<PdfTableWriter> writer =
        PdfTableWriter::make("", std::move(headers), 0, [](std::string_view) { return true; });
    if (!writer) return {};
    std::unique_ptr<ExportBatchStream> stream = source.batches();
    size_t held = 0;
    // Stops asking for batches once enough rows are held, so a large source isn't read to its end.
    while (held < PdfTableWriter::kMeasuredRows) {
        std::optional<ExportBatch> batch = stream->next(token);
        if (!batch) break;
        for (const FileRecord& record : *batch) {
            // The limit can fall inside a batch. With a limit of 3 and a batch of 5, three rows
            // are appended; the fourth finds held at 3, raises it to 4 and leaves, and the outer
            // loop ends too.
            if (held++ >= PdfTableWriter::kMeasuredRows) break;
            std::vector<std::string> row;
            for (const ExportColumn& column : columns)
                row.push_back(renderer.cellText(record, column));
            writer->append(std::move(row));
        }
    }
    // The rows must be in before this call, as the result is read from the layout. finish() isn't
    // called, since no document is wanted.
    writer->layout();
    return writer->leftOutColumns();
}

std::optional<std::string> renderPdfTable(const std::string& title,
                                          const std::vector<std::string>& headers,
                                          const std::vector<std::vector<std::string>>& rows) {
    std::string bytes;
    std::unique_ptr<PdfTableWriter> writer = PdfTableWriter::make(
        title, headers, int64_t(rows.size()), [&bytes](std::string_view chunk) {
            bytes.append(chunk);
            return true;
        });
    if (!writer) return std::nullopt;
    // Each row is copied, because the caller keeps its table and append() takes its cells by
    // value.
    for (const std::vector<std::string>& row : rows) writer->append(row);
    writer->finish();
    // A document that failed while being drawn is discarded whole, so partial bytes are never
    // returned.
    if (!writer->ok()) return std::nullopt;
    return bytes;
}

}  // namespace kel
