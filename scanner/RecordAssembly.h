// The work of one extraction worker: read one collected item's metadata and
// assemble the record the scan emits for it, with its number, scan root and
// file identity. In modern mode a package also gets its size and the kind
// of the document it stands for.
#pragma once

#include <cstdint>

#include "metadata/ExtractionOptions.h"
#include "metadata/MetadataExtractor.h"
#include "model/FileRecord.h"
#include "scanner/CollectedItem.h"
#include "scanner/ScanRoot.h"
#include "scanner/VolumeCache.h"

namespace kel {

// What every worker of one extraction run shares. The pointers outlive the
// run's workers; `volumes` is null when records carry no identity.
struct RecordContext {
    const ExtractionOptions* options = nullptr;
    ExtractionContext extraction;  // its cancellation is the run's
    VolumeCache* volumes = nullptr;
};

// The record of the item at `index` (0-based, in path order; the record's
// id is index + 1). Throws CancellationError when the run is cancelled
// before or after the extraction; nothing else fails.
FileRecord makeRecord(const CollectedItem& item, int64_t index, const ScanRoot& root,
                      const RecordContext& context);

}  // namespace kel
