// The ordered extraction of a scan: many items are read at the same time by
// a group of workers, yet records leave strictly in path order, in batches,
// through the scan's event buffer (which holds the run back when the
// consumer falls behind). A reorder window bounds how far the workers may
// run ahead of the oldest record not yet emitted, so one slow item (a media
// read that times out, a large file to hash) costs memory for at most the
// window's records while the others keep going.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "metadata/FolderSizer.h"
#include "metadata/LastOpened.h"
#include "metadata/MimeDatabase.h"
#include "model/Cancellation.h"
#include "scanner/CollectedItem.h"
#include "scanner/EventBuffer.h"
#include "scanner/ProgressThrottle.h"
#include "scanner/ScanRoot.h"
#include "scanner/ScannerSettings.h"

namespace kel {

// The machine's count of processors in use (at least 0; 0 when unknown).
int64_t activeProcessorCount();

// Extraction workers of a scan: the scanner's worker count when it has one
// (at least 1), else one per processor, at most 4 when the first root's
// volume is known not to be local.
int64_t scanConcurrency(const std::vector<FilePath>& roots, const ScannerSettings& scanner);

// Media reads allowed at once: the extraction option when set (at least 1),
// else max(1, min(processors / 4, concurrency, 4)).
int64_t mediaConcurrency(int64_t concurrency, const ScannerSettings& scanner);
// The same rule for a given processor count and option.
int64_t mediaConcurrencyFor(int64_t cores, int64_t concurrency,
                            std::optional<int64_t> maxConcurrentMedia);
// How many abandoned media reads the media gate tolerates.
int64_t mediaGateMaxAbandoned(int64_t cores, int64_t mediaConcurrency);

struct ExtractionRequest {
    const ScannerSettings* scanner = nullptr;
    const std::vector<CollectedItem>* items = nullptr;  // in path order
    const std::vector<ScanRoot>* roots = nullptr;       // indexed by the items' rootIndex
    FolderSizer* folderSizer = nullptr;
    const LastOpenedSources* lastOpened = nullptr;  // read once for the scan
    const mime::Database* mimeTypes = nullptr;      // read once for the scan
    int64_t examined = 0;                           // carried into the reading progress
    int64_t unreadableFolders = 0;                  // carried into the reading progress
    ProgressThrottle* throttle = nullptr;           // shared with the walk
    EventBuffer* buffer = nullptr;
    CancellationToken cancellation;
};

struct ExtractionTotals {
    int64_t mediaTimeouts = 0;     // records flagged mediaTimedOut
    int64_t metadataTimeouts = 0;  // records flagged metadataTimedOut
    bool operator==(const ExtractionTotals&) const = default;
};

// Extracts every item and sends its record. Batches close when full, at a
// progress tick (the batches go out before the tick's progress event) and
// at the end. Throws CancellationError when the run is cancelled; the
// workers are stopped and joined before it returns or throws.
ExtractionTotals extractAll(const ExtractionRequest& request);

}  // namespace kel
