// The PDF format of the export engine: the export's columns and cell texts
// as a paged table (see PdfTableWriter), written into a byte sink: the
// exporter's temporary file or a buffer in memory.
//
// Order: no export columns fail with ExportError::noColumns before the
// source is asked anything; then the count (announced on the first page),
// the writer (ExportError::pdfRenderingFailed when none can be made), and
// for each batch a cancellation check and its rows. When the source fails or
// the export is cancelled, the document is finished and closed with what
// was drawn before the error passes on unchanged; removing a partial file
// is the caller's task. A sink that refuses bytes gives pdfRenderingFailed.
//
// Runs on the calling thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/ExportRecordSource.h"
#include "export/pdf/PdfTableWriter.h"
#include "model/Cancellation.h"

namespace kel {

// The title drawn when the options give none.
inline constexpr const char* kDefaultDocumentTitle = "Kelvane";

void exportPdfTable(const ColumnRenderer& renderer, const ExportRecordSource& source,
                    const PdfByteSink& sink, const CancellationToken& token = {});

// The same into memory.
std::string pdfTableBytes(const ColumnRenderer& renderer, const ExportRecordSource& source,
                          const CancellationToken& token = {});

// The headers of the export columns a PDF table of `source` leaves out for
// want of page width, in order: the layout of exportPdfTable measured
// again over the same first rows, so a caller can name them in its own
// message. Nothing when every column is drawn.
std::vector<std::string> pdfColumnsLeftOut(const ColumnRenderer& renderer,
                                           const ExportRecordSource& source,
                                           const CancellationToken& token = {});

// A table drawn in one go; nothing when there are no columns or no PDF
// surface can be made.
std::optional<std::string> renderPdfTable(const std::string& title,
                                          const std::vector<std::string>& headers,
                                          const std::vector<std::vector<std::string>>& rows);

}  // namespace kel
