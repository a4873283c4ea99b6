// The scanner's entry points over its settings (scanner/ScannerSettings.h). A Scanner is a plain
// value; each scan works on a copy taken when it starts, and two scans share
// no state.
#pragma once

#include <functional>
#include <vector>

#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/FileRecord.h"
#include "scanner/ScanStream.h"
#include "scanner/ScannerSettings.h"

namespace kel {

struct Scanner : ScannerSettings {
    // A scanner of `profile` whose extraction options derive from it and `mode`.
    Scanner(ScanProfile profile, MetadataMode mode) : ScannerSettings(std::move(profile), mode) {}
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
