// Where the writers of the formats that bypass the text run plug into the
// exporter: one entry per format.
#include "export/Exporter.h"
#include "export/pdf/PdfFileWriter.h"
#include "export/pdf/PdfTableExport.h"
#include "export/xlsx/XlsxWorkbookWriter.h"

namespace kel {

std::optional<BinaryExportWriter> Exporter::writerFor(ExportFormat format) {
    switch (format) {
        case ExportFormat::pdf:
            return BinaryExportWriter{
                [](const ExportRecordSource& source, const ColumnRenderer& renderer,
                   const CancellationToken& token) {
                    return pdfTableBytes(renderer, source, token);
                },
                [](const ExportRecordSource& source, const ColumnRenderer& renderer,
                   const FilePath& path, const CancellationToken& token) {
                    exportPdfTableToFile(renderer, source, path, token);
                }};
        case ExportFormat::xlsx:
            return BinaryExportWriter{
                [](const ExportRecordSource& source, const ColumnRenderer& renderer,
                   const CancellationToken& token) {
                    return XlsxWorkbookWriter(renderer, Exporter::kMaxDataRowsPerSheet)
                        .exportData(source, token);
                },
                [](const ExportRecordSource& source, const ColumnRenderer& renderer,
                   const FilePath& path, const CancellationToken& token) {
                    XlsxWorkbookWriter(renderer, Exporter::kMaxDataRowsPerSheet)
                        .exportFile(source, path, token);
                }};
        default:
            return std::nullopt;
    }
}

}  // namespace kel
