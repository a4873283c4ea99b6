#include "kit/ScanSession.h"

#include <deque>

#include "kit/ScanSessionFolders.h"

#include "model/Hasher.h"
#include "model/TestGate.h"
#include "store/FileStore.h"
#include "store/history/TrackedFolder.h"
#include "store/types/HistoryError.h"
#include "store/types/ScanSettingDifference.h"
#include "store/types/StoredBytes.h"

namespace kel {

uint64_t ScanSession::Progress::hash() const {
    Hasher h;
    h.feed(scan.hash());
    h.feed(rowsWritten);
    return h.value();
}

std::string ScanSession::listName(const std::optional<std::string>& name,
                                  const std::vector<FilePath>& roots) {
    if (name) return *name;
    if (roots.empty()) return "Scan";
    const FilePath& first = roots.front();
    // "/" has no last component; it names itself.
    if (first.lastComponent().empty() && first.isAbsolute()) return "/";
    return first.name();
}

ScanSession::ScanSession(std::shared_ptr<FileStore> store, Scanner scanner,
                         std::vector<FilePath> roots, std::optional<std::string> name,
                         std::optional<std::string> generator)
    : store_(std::move(store)), scanner_(std::move(scanner)), roots_(std::move(roots)) {
    makeList(listName(name, roots_), generator);
}

ScanSession::ScanSession(std::shared_ptr<FileStore> store, Scanner scanner,
                         const TrackedFolder& folder, std::optional<std::string> name,
                         std::optional<std::string> generator)
    : store_(std::move(store)),
      scanner_(std::move(scanner)),
      roots_{folder.url()},
      trackedFolderID_(folder.id) {
    requireListingSettings(folder, scanner_.profile);
    makeList(name ? *name : folder.name, generator);
    try {
        store_->history().linkList(listID_, folder.id);
    } catch (...) {
        try {
            store_->lists().discardList(listID_);
        } catch (...) {
            // The unlinked list is left as an interrupted scan, which the
            // start-up clean-up removes; the linking error is what matters.
        }
        throw;
    }
}

void ScanSession::requireListingSettings(const TrackedFolder& folder, const ScanProfile& profile) {
    // Settings that only add details (folder rows, checksums, folder sizes)
    // may change between a folder's scans; the others would make its scans
    // list different files, so they could no longer be compared.
    std::vector<ScanSettingDifference> differences =
        listingDifferences(scanSettingDifferencesBetween(folder.profile, profile));
    if (!differences.empty()) throw HistoryError::settingsMismatch(std::move(differences));
}

// The roots reach the list with the scan's structure, resolved.
void ScanSession::makeList(const std::string& name, const std::optional<std::string>& generator) {
    writer_ = store_->lists().makeListWriter(name, scanner_.profile, {}, std::nullopt, generator,
                                             TimePoint::now());
    listID_ = writer_->listID();
}

ScanSession::~ScanSession() = default;

namespace {

ScanProgress zeroProgress() {
    return ScanProgress{};  // searching, every counter 0
}

}  // namespace

// Keeps a batch for the next write, encoded at once: the encoding runs here
// while the writing thread writes the previous rows.
void ScanSession::takeBatch(RecordBatch batch, ScanSessionWriter::Group& pending) const {
    pending.rowCount += batch.size();
    pending.batches.push_back(std::move(batch));
    // The batch's records stay where they are while the group moves on.
    pending.rows.push_back(writer_->encode(pending.batches.back()));
}

// Takes the batches already waiting behind the stream's head, up to a full
// write. When the writer falls behind the scan, fewer and larger
// transactions let it catch up.
void ScanSession::gatherWaitingBatches(ScanTreeStream& stream,
                                       ScanSessionWriter::Group& pending) const {
    while (pending.rowCount < kRowsPerWrite) {
        std::optional<RecordBatch> next = stream.nextQueuedBatch();
        if (!next) break;
        takeBatch(std::move(*next), pending);
    }
}

KelvaneInfo ScanSession::run(bool keepPartialOnCancel, bool applyingRetention,
                             const ProgressHandler& progress, const BatchHandler& onBatch,
                             const CancellationToken& cancellation) {
    ScanProgress last = zeroProgress();
    int64_t rowsWritten = 0;
    bool gatePassed = false;
    KelvaneInfo info;
    // Without a batch callback, rows are written on the writing thread.
    std::optional<ScanSessionWriter> writing;
    // The scanner's own scan writes its folders while it walks; the feed
    // outlives the stream, whose thread tells it the folders.
    std::optional<ScanSessionFolders> folders;
    try {
        std::optional<ScanTreeStream> opened;
        if (events_) {
            opened.emplace(events_(scanner_, roots_));
        } else {
            ScanSessionFolders& feed = folders.emplace(*writer_);
            Scanner feeding = scanner_;
            feeding.structureRootsFound = [&feed](const std::vector<ScanStructure::Root>& roots) {
                feed.roots(roots);
            };
            feeding.structureFolderFound = [&feed](const ScannedFolder& f) { feed.folder(f); };
            opened.emplace(feeding.scanTreeEvents(roots_));
        }
        ScanTreeStream& stream = *opened;
        if (!onBatch) writing.emplace(*writer_, kRowsPerWrite);
        // Batches wait here until a write is full or another event comes:
        // the scan sends progress at every tick, so rows are never held back
        // longer than one tick, and each transaction carries many batches.
        ScanSessionWriter::Group pending;
        int64_t rowsHanded = 0;
        // A progress event waits here, with the count of the rows that came
        // before it, until the writing thread has written them: the session
        // goes on taking and encoding batches meanwhile, so the writing
        // thread always has the next rows at hand.
        struct WaitingProgress {
            ScanProgress scan;
            int64_t rows = 0;
        };
        std::deque<WaitingProgress> waiting;
        auto handPending = [&] {
            if (pending.rowCount == 0) return;
            rowsHanded += static_cast<int64_t>(pending.rowCount);
            writing->hand(std::move(pending));
            pending = ScanSessionWriter::Group();
        };
        // Hands on the progress events whose rows are written; with
        // `wait`, waits for all of them.
        auto handWritten = [&](bool wait) {
            if (waiting.empty()) return;
            const int64_t written = wait ? writing->drain() : writing->written();
            while (!waiting.empty() && waiting.front().rows <= written) {
                last = std::move(waiting.front().scan);
                rowsWritten = waiting.front().rows;
                waiting.pop_front();
                if (progress) progress(Progress{last, rowsWritten});
            }
        };
        auto writeEverything = [&] {
            if (!writing) return;
            handPending();
            handWritten(true);
            rowsWritten = writing->drain();
        };
        // The test gate is passed once the first rows are in the library,
        // whichever thread wrote them.
        auto passGateOnceWritten = [&] {
            if (gatePassed) return;
            const int64_t written = writing ? writing->written() : rowsWritten;
            if (written <= 0 && rowsWritten <= 0) return;
            gatePassed = true;
            passTestGate("scan");
        };
        while (std::optional<ScanTreeEvent> event = stream.next(cancellation)) {
            if (auto* p = std::get_if<ScanProgress>(&*event)) {
                if (writing) {
                    handPending();
                    waiting.push_back(WaitingProgress{std::move(*p), rowsHanded});
                    handWritten(false);
                } else {
                    last = std::move(*p);
                    if (progress) progress(Progress{last, rowsWritten});
                }
            } else if (auto* structure = std::get_if<ScanStructure>(&*event)) {
                writeEverything();
                if (folders) folders->end();
                writer_->addStructure(*structure);
            } else if (onBatch) {
                // The caller watches every batch as it is stored: one write each.
                const RecordBatch& batch = std::get<RecordBatch>(*event);
                writer_->appendBatch(batch);
                onBatch(batch);
                rowsWritten += static_cast<int64_t>(batch.size());
            } else {
                takeBatch(std::move(std::get<RecordBatch>(*event)), pending);
                gatherWaitingBatches(stream, pending);
                if (pending.rowCount >= kRowsPerWrite) handPending();
                handWritten(false);
            }
            passGateOnceWritten();
        }
        // Rows gathered before a cancellation matter only to a list kept.
        if (!cancellation.isCancelled() || keepPartialOnCancel) writeEverything();
        // A scan whose rows were all written after its walk ended is held
        // there, before the list is finished.
        passGateOnceWritten();
        // A stream that ended because its consumer was cancelled is no
        // finished scan.
        cancellation.throwIfCancelled();
        if (writing) writing->stop(false);
        info = writer_->finish();
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        const bool cancelled = isCancellation(error) || cancellation.isCancelled();
        // Rows already handed over are written first only for a list kept;
        // the writing threads end before the list is closed.
        if (folders) folders->stop();
        if (writing) writing->stop(cancelled && keepPartialOnCancel);
        try {
            writer_->cancel(cancelled && keepPartialOnCancel);
        } catch (...) {
            // The list may stay behind as an interrupted scan, which the
            // start-up clean-up removes; the scan's own outcome matters more.
        }
        if (cancelled) throw CancellationError();
        std::rethrow_exception(error);
    }

    // Only a tracked folder's scan has older scans to prune. The scan has
    // succeeded by now, so a failed pruning is left for the next one.
    if (applyingRetention && trackedFolderID_) {
        try {
            store_->history().applyRetention(*trackedFolderID_, true);
        } catch (...) {
        }
    }
    if (progress) progress(Progress{last, rowsWritten});
    return info;
}

KelvaneInfo scan(const Scanner& scanner, std::vector<FilePath> roots,
                 std::shared_ptr<FileStore> store, std::optional<std::string> name,
                 const ScanSession::ProgressHandler& progress,
                 const CancellationToken& cancellation) {
    ScanSession session(std::move(store), scanner, std::move(roots), std::move(name));
    return session.run(false, false, progress, {}, cancellation);
}

}  // namespace kel
