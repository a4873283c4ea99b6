// The PDF table written into a file the exporter prepared (its hidden
// temporary file), synchronised to disk before it returns. A failed write
// or sync gives ExportError::pdfRenderingFailed; the file's removal is the
// exporter's task.
#pragma once

#include "export/ColumnRenderer.h"
#include "export/ExportRecordSource.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

void exportPdfTableToFile(const ColumnRenderer& renderer, const ExportRecordSource& source,
                          const FilePath& path, const CancellationToken& token = {});

}  // namespace kel
