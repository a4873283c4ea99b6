/*
 * Counts records per file kind, by default over a fresh stream, adding up each batch before the
 * next pull ends its validity.
 */
#include "export/ExportRecordSource.h"

namespace kel {

void addKinds(ExportKindCounts& counts, ExportBatch records) {
    // A kind's first record creates its entry at 0.
    for (const FileRecord& record : records) ++counts[record.kind];
}

ExportKindCounts ExportRecordSource::kindCounts(const CancellationToken& token) const {
    ExportKindCounts counts;
    std::unique_ptr<ExportBatchStream> stream = batches();
    while (std::optional<ExportBatch> batch = stream->next(token)) addKinds(counts, *batch);
    return counts;
}

}  // namespace kel
