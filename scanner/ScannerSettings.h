// What a scan is asked to do: the profile, the extraction options derived
// from it, and the knobs of batching, concurrency and progress. A plain
// value; the scan's job and its extraction run each hold or read one
// without knowing the scanner's entry points (scanner/Scanner.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "metadata/ExtractionHooks.h"
#include "metadata/ExtractionOptions.h"
#include "model/ScanProfile.h"
#include "scanner/DirectoryWalk.h"

namespace kel {

struct ScannerSettings {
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
    // A scan that reports its structure tells these, on its own thread,
    // what the structure will hold, ahead of it: the roots once resolved,
    // before the walk, then each folder as the walk finds it, in the
    // structure's order. Unset: nothing is told.
    std::function<void(const std::vector<ScanStructure::Root>&)> structureRootsFound;
    std::function<void(const ScannedFolder&)> structureFolderFound;

    // Settings of `profile` whose extraction options derive from it and `mode`.
    ScannerSettings(ScanProfile profile, MetadataMode mode);
};

}  // namespace kel
