#include "scanner/ScanJob.h"

#include <algorithm>
#include <optional>

#include "model/TimePoint.h"
#include "scanner/PathOrder.h"

namespace kel {

namespace {

constexpr int64_t kCancellationStride = 64;

ScanProgress progressOf(ScanProgress::Phase phase, int64_t examined, int64_t matched,
                        int64_t processed, int64_t unreadable) {
    ScanProgress p;
    p.phase = phase;
    p.examined = examined;
    p.matched = matched;
    p.processed = processed;
    p.unreadableFolders = unreadable;
    return p;
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

ScanJob::ScanJob(Scanner scanner, std::vector<FilePath> roots, ScanSink sink,
                 CancellationToken cancellation)
    : scanner_(std::move(scanner)),
      roots_(std::move(roots)),
      sink_(std::move(sink)),
      cancellation_(std::move(cancellation)) {}

void ScanJob::run() {
    EventBuffer& buffer = *sink_.buffer;
    ProgressThrottle throttle{scanner_.progressInterval, 0};
    std::vector<ScanRoot> roots;
    roots.reserve(roots_.size());
    for (const FilePath& url : roots_) roots.push_back(resolveScanRoot(url));
    std::optional<std::vector<ScannedFolder>> folders;
    if (sink_.wantsStructure) folders.emplace();

    buffer.offer(progressOf(ScanProgress::Phase::searching, 0, 0, 0, 0));
    Totals totals;
    try {
        for (size_t index = 0; index < roots.size(); ++index) {
            cancellation_.throwIfCancelled();
            WalkRequest request;
            request.root = roots[index];
            request.rootIndex = static_cast<int64_t>(index);
            request.profile = scanner_.profile;
            request.classifier = scanner_.classifier;
            request.folders = folders ? &*folders : nullptr;
            request.throttle = &throttle;
            request.progress = [&buffer](const ScanProgress& p) { buffer.offer(p); };
            request.before = WalkTotals{totals.examined, static_cast<int64_t>(totals.items.size()),
                                        static_cast<int64_t>(totals.unreadableFolders.size())};
            request.cancellation = cancellation_;
            WalkResult walked = walkFolders(request);
            totals.examined += walked.examined;
            std::move(walked.items.begin(), walked.items.end(), std::back_inserter(totals.items));
            std::move(walked.unreadableFolders.begin(), walked.unreadableFolders.end(),
                      std::back_inserter(totals.unreadableFolders));
        }

        if (sink_.wantsStructure) {
            ScanStructure structure;
            for (const ScanRoot& root : roots)
                structure.roots.push_back(ScanStructure::Root{root.path, root.isDirectory});
            structure.folders = std::move(*folders);
            for (const FilePath& path : totals.unreadableFolders)
                structure.unreadableFolders.push_back(path.text());
            buffer.offer(std::move(structure));
        }

        // One order over all roots together; an entry found under two roots
        // gives two records, the earlier root's first.
        std::vector<CollectedItem> items = sortCollectedItems(std::move(totals.items));
        totals.items.clear();
        int64_t matched = static_cast<int64_t>(items.size());
        int64_t unreadable = static_cast<int64_t>(totals.unreadableFolders.size());

        if (scanner_.extractionOptions.calculateFolderSizes) {
            buffer.offer(progressOf(ScanProgress::Phase::folderSizes, totals.examined, matched, 0,
                                    unreadable));
        }

        emitRecords(items, roots, totals, throttle);

        ScanProgress finished = progressOf(ScanProgress::Phase::finished, totals.examined, matched,
                                           matched, unreadable);
        finished.estimatedSecondsRemaining = 0.0;
        buffer.offer(finished);
        buffer.finish();
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        if (isCancellation(error) || cancellation_.isCancelled()) {
            buffer.offer(progressOf(ScanProgress::Phase::cancelled, totals.examined,
                                    static_cast<int64_t>(totals.items.size()), 0,
                                    static_cast<int64_t>(totals.unreadableFolders.size())));
            buffer.finish(std::make_exception_ptr(CancellationError()));
        } else {
            buffer.finish(error);
        }
    }
}

// Records carry what the walk knows of each item: number, path, kind, flags
// and scan root. Batches close when full, at a throttle tick and at the end;
// at a tick the batches go out before the progress event.
void ScanJob::emitRecords(const std::vector<CollectedItem>& items,
                          const std::vector<ScanRoot>& roots, const Totals& totals,
                          ProgressThrottle& throttle) {
    EventBuffer& buffer = *sink_.buffer;
    const size_t batchSize = static_cast<size_t>(std::max<int64_t>(1, scanner_.batchSize));
    const int64_t matched = static_cast<int64_t>(items.size());
    const int64_t unreadable = static_cast<int64_t>(totals.unreadableFolders.size());
    const TimePoint start = TimePoint::now();

    RecordBatch open;
    open.reserve(std::min(batchSize, items.size()));
    for (size_t index = 0; index < items.size(); ++index) {
        if (static_cast<int64_t>(index) % kCancellationStride == 0)
            cancellation_.throwIfCancelled();
        const CollectedItem& item = items[index];
        FileRecord record;
        record.id = static_cast<int64_t>(index) + 1;
        record.url = item.path;
        record.kind = item.kind;
        record.isDirectory = item.isDirectory;
        record.isPackage = item.isPackage;
        record.scanRoot = roots[static_cast<size_t>(item.rootIndex)].path;
        open.push_back(std::move(record));

        bool tick = throttle.tick();
        if (open.size() >= batchSize || (tick && !open.empty())) {
            buffer.send(std::move(open));
            open = RecordBatch();
            open.reserve(std::min(batchSize, items.size() - index - 1));
        }
        if (tick) {
            int64_t processed = static_cast<int64_t>(index) + 1;
            ScanProgress p = progressOf(ScanProgress::Phase::reading, totals.examined, matched,
                                        processed, unreadable);
            p.currentPath = item.path.text();
            double elapsed = TimePoint::now().secondsSince(start);
            if (processed < matched && elapsed > 2)
                p.estimatedSecondsRemaining =
                    static_cast<double>(matched - processed) * elapsed / processed;
            buffer.offer(std::move(p));
        }
    }
    if (!open.empty()) buffer.send(std::move(open));
    cancellation_.throwIfCancelled();
}

}  // namespace kel
