// The run that writes one of the five text formats (csv, tsv, json,
// markdown, html) from a record source into a TextOutput.
//
// Order: make the format's row writer; ask the source for its count only
// when the writer needs it (HTML); write the header; for each batch check
// for cancellation, then write each record's row; at the end check for
// cancellation once more, then write the footer and flush. Any failure (the
// source's, a cancellation, a write) ends the run at once: no footer, no
// final flush. Removing a partial file is the caller's task.
//
// Text is UTF-8 without a byte-order mark; every line ends with "\n".
#pragma once

#include <memory>
#include <span>
#include <string>

#include "export/ColumnRenderer.h"
#include "export/ExportFormat.h"
#include "export/ExportRecordSource.h"
#include "export/text/RowWriter.h"
#include "export/text/TextOutput.h"
#include "model/Cancellation.h"

namespace kel {

class TextExport {
  public:
    // The row writer of a text format (legacyCompatible picks the JSON form
    // and the Markdown and HTML rules); nothing for pdf and xlsx.
    static std::unique_ptr<RowWriter> makeRowWriter(ExportFormat format,
                                                    const ColumnRenderer& renderer);

    static void run(ExportFormat format, const ColumnRenderer& renderer,
                    const ExportRecordSource& source, TextOutput& output,
                    const CancellationToken& token = {});

    // The whole CSV (tabs off) or TSV (tabs on) text of records in memory.
    static std::string delimitedText(std::span<const FileRecord> records, bool tabs,
                                     const ColumnRenderer& renderer);
};

}  // namespace kel
