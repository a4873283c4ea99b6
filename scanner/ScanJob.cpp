/*
 * Carries one scan from the chosen paths to the end of its event buffer. The roots are walked one
 * after another, their items are gathered and sorted together, and only then does the extraction
 * start, so the structure and the phase events leave in a fixed order. The throttle, the folder
 * sizer, the last-opened sources and the MIME database belong to the run and are lent by pointer
 * or reference, so they must outlive the walks and the extraction. A failure or cancellation
 * during these steps is caught and ends the buffer.
 */
#include "scanner/ScanJob.h"

#include <algorithm>
#include <optional>

#include <atomic>
#include <mutex>
#include <thread>

#include "scanner/ExtractionRun.h"
#include "scanner/PathOrder.h"

namespace kel {

namespace {

// Remaining fields keep their defaults; the finished event fills in its time estimate and timeout
// counts afterwards.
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

}  // namespace

ScanJob::ScanJob(ScannerSettings scanner, std::vector<FilePath> roots, ScanSink sink,
                 CancellationToken cancellation)
    : scanner_(std::move(scanner)),
      roots_(std::move(roots)),
      sink_(std::move(sink)),
      cancellation_(std::move(cancellation)) {}

void ScanJob::run() {
    EventBuffer& buffer = *sink_.buffer;
    // The zero lets the first throttled event through at once. Events offered directly in this
    // function bypass the throttle, so a change of phase is reported even within the interval.
    ProgressThrottle throttle{scanner_.progressInterval, 0};
    std::vector<ScanRoot> roots;
    roots.reserve(roots_.size());
    for (const FilePath& url : roots_) roots.push_back(resolveScanRoot(url));
    // Engaged only when the consumer wants the structure; otherwise the walk gets a null folder
    // list and neither structure callback is set or called.
    std::optional<std::vector<ScannedFolder>> folders;
    if (sink_.wantsStructure) folders.emplace();

    buffer.offer(progressOf(ScanProgress::Phase::searching, 0, 0, 0, 0));
    Totals totals;
    try {
        if (folders && scanner_.structureRootsFound) {
            std::vector<ScanStructure::Root> found;
            for (const ScanRoot& root : roots)
                found.push_back(ScanStructure::Root{root.path, root.isDirectory});
            scanner_.structureRootsFound(found);
        }
        for (size_t index = 0; index < roots.size(); ++index) {
            cancellation_.throwIfCancelled();
            WalkRequest request;
            request.root = roots[index];
            request.rootIndex = static_cast<int64_t>(index);
            request.profile = scanner_.profile;
            request.classifier = scanner_.classifier;
            request.folders = folders ? &*folders : nullptr;
            if (folders) request.folderFound = scanner_.structureFolderFound;
            request.throttle = &throttle;
            request.progress = [&buffer](const ScanProgress& p) { buffer.offer(p); };
            // Totals of the roots already walked. If the first root examined 100 entries and
            // matched 40, the second walk is handed 100 and 40, while the first is handed zeros.
            request.before = WalkTotals{totals.examined, static_cast<int64_t>(totals.items.size()),
                                        static_cast<int64_t>(totals.unreadableFolders.size())};
            request.cancellation = cancellation_;
            WalkResult walked = walkFolders(request);
            totals.examined += walked.examined;
            // The first non-empty result is taken over whole, which spares moving its items one by
            // one.
            if (totals.items.empty())
                totals.items = std::move(walked.items);
            else
                std::move(walked.items.begin(), walked.items.end(),
                          std::back_inserter(totals.items));
            // Kept apart from the vector because the sort below moves the items away, while the
            // cancelled event still has to report how many there were.
            totals.collected = static_cast<int64_t>(totals.items.size());
            std::move(walked.unreadableFolders.begin(), walked.unreadableFolders.end(),
                      std::back_inserter(totals.unreadableFolders));
        }

        // Offered before the extraction is started, which is what puts the structure ahead of
        // every record.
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
        // A moved-from vector has an unspecified content; clearing it makes it empty for certain.
        totals.items.clear();
        int64_t matched = static_cast<int64_t>(items.size());
        int64_t unreadable = static_cast<int64_t>(totals.unreadableFolders.size());

        // Hidden entries count in folder sizes only in modern mode, and only
        // when the profile lists them.
        FolderSizer sizer(scanner_.extractionOptions.mode == MetadataMode::modern &&
                          scanner_.profile.includeHidden);
        if (scanner_.extractionOptions.calculateFolderSizes) {
            buffer.offer(progressOf(ScanProgress::Phase::folderSizes, totals.examined, matched, 0,
                                    unreadable));
            // Must come before the extraction, which is given the same sizer and so finds these
            // sizes already measured.
            prepareFolderSizes(items, roots, sizer);
        }

        // The desktop's record of recently used files, once for all items.
        const ExtractionOptions& extraction = scanner_.extractionOptions;
        // Stays empty when neither condition holds, and the extraction then gets a null pointer.
        std::optional<LastOpenedSources> lastOpened;
        if (extraction.mode == MetadataMode::modern ||
            extraction.lastOpenedSource == LastOpenedSource::lastUsedDateAttribute)
            lastOpened.emplace(RecentlyUsed::read(RecentlyUsed::defaultFile()));
        // The MIME database once for all items, so that a rewrite of it
        // while the scan runs changes no type.
        const std::shared_ptr<const mime::Database> mimeTypes = mime::Database::current();

        ExtractionRequest request;
        request.scanner = &scanner_;
        request.lastOpened = lastOpened ? &*lastOpened : nullptr;
        request.mimeTypes = mimeTypes.get();
        request.items = &items;
        request.roots = &roots;
        request.folderSizer = &sizer;
        request.examined = totals.examined;
        request.unreadableFolders = unreadable;
        request.throttle = &throttle;
        request.buffer = &buffer;
        request.cancellation = cancellation_;
        ExtractionTotals timeouts = extractAll(request);

        // Reached only when the extraction returned without throwing, so the matched count also
        // serves as the processed count.
        ScanProgress finished = progressOf(ScanProgress::Phase::finished, totals.examined, matched,
                                           matched, unreadable);
        finished.estimatedSecondsRemaining = 0.0;
        finished.mediaTimeouts = timeouts.mediaTimeouts;
        finished.metadataTimeouts = timeouts.metadataTimeouts;
        buffer.offer(finished);
        buffer.finish();
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // The token is checked too, so another error that surfaces once the scan is cancelled is
        // also reported as a cancellation.
        if (isCancellation(error) || cancellation_.isCancelled()) {
            buffer.offer(progressOf(ScanProgress::Phase::cancelled, totals.examined,
                                    totals.collected, 0,
                                    static_cast<int64_t>(totals.unreadableFolders.size())));
            buffer.finish(std::make_exception_ptr(CancellationError()));
        } else {
            buffer.finish(error);
        }
    }
}

// Workers share a list of folders and measure them into the one sizer; the results are not
// collected here, since the sizer's memory is the result. The sorted pointers refer into the
// items, which must stay unchanged meanwhile.
void ScanJob::prepareFolderSizes(const std::vector<CollectedItem>& items,
                                 const std::vector<ScanRoot>& roots, FolderSizer& sizer) {
    std::vector<const std::string*> paths;
    for (const CollectedItem& item : items)
        if (item.isDirectory) paths.push_back(&item.path.bytes());
    // In byte order a path comes before every longer path that starts with it, so a folder is seen
    // before its contents.
    std::sort(paths.begin(), paths.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    // Keep only the outermost folders: a folder inside a kept one is
    // answered from the sizer's memory later.
    std::vector<FilePath> outermost;
    for (const std::string* path : paths) {
        if (!outermost.empty()) {
            const std::string& last = outermost.back().bytes();
            // The slash test keeps siblings apart: after "/a/b", the path "/a/b/c" has a slash at
            // index 4 and is skipped, but "/a/bc" has a "c" there and is kept.
            if (path->size() > last.size() && path->compare(0, last.size(), last) == 0 &&
                (*path)[last.size()] == '/')
                continue;
        }
        outermost.emplace_back(*path);
    }
    if (outermost.empty()) return;

    std::vector<FilePath> rootPaths;
    for (const ScanRoot& root : roots) rootPaths.push_back(root.path);
    // Never more workers than folders: a concurrency of 8 with 3 folders gives 3 workers, two new
    // threads and the calling one.
    const size_t workers =
        std::min(static_cast<size_t>(scanConcurrency(rootPaths, scanner_)), outermost.size());
    // Each fetch-and-increment hands an index to exactly one worker, so no folder is measured
    // twice through this list.
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    // A separate source lets one worker's failure stop the others without cancelling the scan's
    // own token; the registration passes a cancellation of the scan on to it and must live until
    // the threads are joined.
    CancellationSource stopOthers;
    CancellationRegistration forward =
        cancellation_.onCancel([stopOthers] { stopOthers.cancel(); });
    auto sizeFolders = [&] {
        for (size_t i = next++; i < outermost.size(); i = next++) {
            try {
                sizer.measure(outermost[i], stopOthers.token());
            } catch (...) {
                // An exception leaving a thread's function would terminate the process, so it is
                // stored. Only the first is kept, because later ones may merely result from the
                // stop it triggers.
                std::lock_guard guard(failureLock);
                if (!failure) failure = std::current_exception();
                stopOthers.cancel();
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < workers; ++i) threads.emplace_back(sizeFolders);
    sizeFolders();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    // Catches a cancellation that arrived too late for a worker to throw.
    cancellation_.throwIfCancelled();
}

}  // namespace kel
