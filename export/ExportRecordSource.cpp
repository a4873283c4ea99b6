#include "export/ExportRecordSource.h"

namespace kel {

void addKinds(KindCounts& counts, RecordBatch records) {
    for (const FileRecord& record : records) ++counts[record.kind];
}

KindCounts ExportRecordSource::kindCounts(const CancellationToken& token) const {
    KindCounts counts;
    std::unique_ptr<RecordBatchStream> stream = batches();
    while (std::optional<RecordBatch> batch = stream->next(token)) addKinds(counts, *batch);
    return counts;
}

}  // namespace kel
