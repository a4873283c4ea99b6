/*
 * Starts each scan as a job on a new thread, connected to the returned stream by a shared buffer;
 * the collecting call simply pulls such a stream until it ends.
 */
#include "scanner/Scanner.h"

#include "scanner/ScanJob.h"
#include "scanner/WalkClassifiers.h"

namespace kel {

ScannerSettings::ScannerSettings(ScanProfile p, MetadataMode mode)
    : profile(std::move(p)),
      extractionOptions(kel::extractionOptions(profile, mode)),
      classifier(fileClassifierForWalk()) {}

namespace {

ScanTreeStream startScan(const ScannerSettings& scanner, std::vector<FilePath> roots,
                         bool wantsStructure) {
    auto buffer = std::make_shared<EventBuffer>(scanner.bufferedBatches);
    CancellationSource task;
    ScanJob job(scanner, std::move(roots), ScanSink{wantsStructure, buffer}, task.token());
    std::thread thread([job = std::move(job)]() mutable { job.run(); });
    // Gives the buffer the source behind the job's token. This is done before the stream is
    // returned, so no consumer can cancel earlier.
    buffer->attach(task);
    return ScanTreeStream(std::move(buffer), std::move(thread));
}

}  // namespace

ScanEventStream Scanner::scanEvents(std::vector<FilePath> roots) const {
    return ScanEventStream(startScan(*this, std::move(roots), false));
}

ScanTreeStream Scanner::scanTreeEvents(std::vector<FilePath> roots) const {
    return startScan(*this, std::move(roots), true);
}

std::vector<FileRecord> Scanner::collectRecords(
    std::vector<FilePath> roots, const std::function<void(const ScanProgress&)>& progress,
    const CancellationToken& caller) const {
    ScanEventStream stream = scanEvents(std::move(roots));
    std::vector<FileRecord> records;
    while (std::optional<ScanEvent> event = stream.next(caller)) {
        if (auto* p = std::get_if<ScanProgress>(&*event)) {
            if (progress) progress(*p);
        } else {
            RecordBatch& batch = std::get<RecordBatch>(*event);
            std::move(batch.begin(), batch.end(), std::back_inserter(records));
        }
    }
    // A cancelled stream ends like a finished one, so without this check a partial list would pass
    // for a complete one.
    if (caller.isCancelled()) throw CancellationError();
    return records;
}

}  // namespace kel
