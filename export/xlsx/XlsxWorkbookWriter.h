// The XLSX format of the export engine: a record source written as a
// workbook through libxlsxwriter in constant-memory mode, into a file or
// into memory.
//
// The count comes first, so that the sheet plan (one "Files" sheet, or one
// sheet per kind in the order folder, image, video, audio, text,
// application, pdf, other), the continuation sheets ("Files (2)", …) after
// maxDataRowsPerSheet rows and the ZIP64 switch are settled before the first
// row. Records stream batch by batch in chunks of 64 (cancellation checked
// before each), rows strictly ascending per sheet. The delivered records
// are checked against the count; the frozen header and the autofilter are
// set outside legacy mode only, and the "Summary" sheet comes last. Every
// path after the workbook exists ends in exactly one workbook_close.
//
// Errors of the writer's own are ExportError::xlsx with English messages;
// the source's failures, the file system's (std::system_error) and
// cancellation pass through unchanged. Preview files this export wrote into
// "img" are removed when it fails.
//
// Runs on the calling thread (thumbnails are fetched on helper threads).
#pragma once

#include <cstdint>
#include <string>

#include "export/ColumnRenderer.h"
#include "export/ExportRecordSource.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

class XlsxWorkbookWriter {
  public:
    XlsxWorkbookWriter(const ColumnRenderer& renderer, int64_t maxDataRowsPerSheet);

    // Data rows a sheet holds below its header (at least 1).
    int64_t maxDataRowsPerSheet = 1048575;

    // The workbook's bytes. Pictures are always embedded.
    std::string exportData(const ExportRecordSource& source, const CancellationToken& token = {});
    // The workbook written at `path`; with thumbnailsToFolder the preview
    // files go into "img" beside it.
    void exportFile(const ExportRecordSource& source, const FilePath& path,
                    const CancellationToken& token = {});

  private:
    void writeWorkbook(const ExportRecordSource& source, const FilePath& path,
                       bool previewFilesBeside, const CancellationToken& token);

    const ColumnRenderer& renderer_;
};

}  // namespace kel
