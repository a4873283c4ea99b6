// The scanner's configuration and its entry points. A Scanner is a plain
// value; each scan works on a copy taken when it starts, and two scans share
// no state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "metadata/ExtractionHooks.h"
#include "metadata/ExtractionOptions.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/FileRecord.h"
#include "model/ScanProfile.h"
#include "scanner/DirectoryWalk.h"
#include "scanner/ScanStream.h"

namespace kel {

struct Scanner {
    ScanProfile profile;
    ExtractionOptions extractionOptions;
    int64_t batchSize = 256;                // records per batch; below 1 acts as 1
    std::optional<int64_t> maxConcurrency;  // extraction workers; absent: automatic
    double progressInterval = 0.2;          // seconds between throttled progress events
    int64_t bufferedBatches = 4;            // record batches the consumer may fall behind
    int64_t reorderWindow = 2048;           // items past the oldest unemitted one in flight
    bool capturesFileIdentity = true;
    std::optional<ExtractionHooks> hooks;
    // What the walk asks of file classification (by default the metadata
    // module's file classifier).
    WalkClassifier classifier;

    // A scanner of `profile` whose extraction options derive from it and `mode`.
    Scanner(ScanProfile profile, MetadataMode mode);
    static Scanner legacy(ScanProfile profile) {
        return Scanner(std::move(profile), MetadataMode::legacy);
    }

    // Starts a scan of `roots` and returns its stream of progress and
    // record batches. Returns at once, with the scan running.
    ScanEventStream scanEvents(std::vector<FilePath> roots) const;
    // The same, with the folder structure once, after the walk and before
    // any record.
    ScanTreeStream scanTreeEvents(std::vector<FilePath> roots) const;

    // Runs scanEvents to the end and returns every record in order, handing
    // each progress event to `progress`. Throws CancellationError when
    // `caller` was cancelled during the scan, and the scan's own failure.
    std::vector<FileRecord> collectRecords(
        std::vector<FilePath> roots, const std::function<void(const ScanProgress&)>& progress = {},
        const CancellationToken& caller = {}) const;
};

}  // namespace kel
