// One scan from start to end: a new stored list is created in the library
// as soon as the session exists, the scanner walks the roots, the folder
// structure and every batch of records go to the list's writer in stream
// order, progress is reported, and the list is finished at the end, or, on
// failure or cancellation, kept as a cancelled list or deleted.
//
// A session is used once: construct it, then call run() once. It is the
// only place where the scanner and the store meet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ScanSessionWriter.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/FileRecord.h"
#include "model/ScanProfile.h"
#include "scanner/Scanner.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"
#include "store/write/ListWriter.h"

namespace kel {

class FileStore;

// The generator label stored with every list the application scans.
inline constexpr std::string_view kScanGeneratorLabel = "Kelvane 4";

class ScanSession {
  public:
    // A running scan's progress as the application sees it.
    struct Progress {
        ScanProgress scan;        // the scanner's latest progress, unchanged
        int64_t rowsWritten = 0;  // records appended to the list so far

        bool operator==(const Progress&) const = default;
        uint64_t hash() const;
    };

    using ProgressHandler = std::function<void(const Progress&)>;
    using BatchHandler = std::function<void(const std::vector<FileRecord>&)>;
    // Where the session's events come from: by default the scanner's tree
    // stream over the roots. Tests hand in streams of their own.
    using EventSource =
        std::function<ScanTreeStream(const Scanner& scanner, const std::vector<FilePath>& roots)>;

    // Makes the list (state scanning, no roots yet: they arrive with the
    // scan's structure). The name is `name`, else the last component of the
    // first root, else "Scan". Throws what the store throws; nothing else
    // has been written then.
    ScanSession(std::shared_ptr<FileStore> store, Scanner scanner, std::vector<FilePath> roots,
                std::optional<std::string> name = std::nullopt,
                std::optional<std::string> generator = std::nullopt);
    // The next scan of a tracked folder: its one root is the folder's path,
    // the name is `name`, else the folder's name, and the new list is linked
    // to the folder at once. Throws HistoryError::settingsMismatch, before
    // anything is written, when the profile would list other files than the
    // folder's (kind filter, subfolders, packages, hidden files, quick
    // scan); a list that can't be linked is deleted and the error thrown.
    ScanSession(std::shared_ptr<FileStore> store, Scanner scanner, const TrackedFolder& folder,
                std::optional<std::string> name = std::nullopt,
                std::optional<std::string> generator = std::nullopt);
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    ListID listID() const { return listID_; }
    const std::vector<FilePath>& roots() const { return roots_; }
    const Scanner& scanner() const { return scanner_; }
    // The tracked folder whose next scan this is; absent for a plain scan.
    const std::optional<TrackedFolderID>& trackedFolderID() const { return trackedFolderID_; }

    // Throws HistoryError::settingsMismatch when `profile` would list other
    // files than the folder's scans do (kind filter, subfolders, packages,
    // hidden files, quick scan); settings that only add details may differ.
    static void requireListingSettings(const TrackedFolder& folder, const ScanProfile& profile);

    // The list's name as the session chooses it.
    static std::string listName(const std::optional<std::string>& name,
                                const std::vector<FilePath>& roots);

    void setEventSource(EventSource source) { events_ = std::move(source); }

    // Runs the scan into the list and returns the finished list's record.
    // The callbacks run on the calling thread, in stream order. Without a
    // batch callback, batches are encoded as they arrive and gathered into
    // writes of kRowsPerWrite rows, written on a thread of their own while
    // the next ones gather; every row that arrived before a progress event
    // (or the structure, or the end) is written before it is handled, so
    // the event carries them in its count. A progress event waits for its
    // rows without holding up the batches behind it: those are taken and
    // encoded meanwhile, so the writing thread never waits for the session
    // to wait for it. With a batch callback, each
    // batch is written (and then handed to the callback) on its own. Cancelling
    // `cancellation` ends the scan: the list is then kept as cancelled with
    // the rows written so far when `keepPartialOnCancel` is set, else
    // deleted, and CancellationError is thrown. Any other failure deletes
    // the list and is thrown as it is. `applyingRetention` prunes a tracked
    // folder's older scans after a successful finish; a plain scan has none.
    KelvaneInfo run(bool keepPartialOnCancel, bool applyingRetention,
                    const ProgressHandler& progress = {}, const BatchHandler& onBatch = {},
                    const CancellationToken& cancellation = {});

    // The rows one write gathers before it goes to the list; fewer when the
    // scan reports progress or ends first.
    static constexpr size_t kRowsPerWrite = 4096;

  private:
    void makeList(const std::string& name, const std::optional<std::string>& generator);
    void takeBatch(RecordBatch batch, ScanSessionWriter::Group& pending) const;
    void gatherWaitingBatches(ScanTreeStream& stream, ScanSessionWriter::Group& pending) const;

    std::shared_ptr<FileStore> store_;
    Scanner scanner_;
    std::vector<FilePath> roots_;
    std::unique_ptr<ListWriter> writer_;
    ListID listID_{0};
    std::optional<TrackedFolderID> trackedFolderID_;
    EventSource events_;
};

// Scans `roots` into a new plain list of `store` and returns its record;
// on any failure (cancellation included) the partial list is deleted.
KelvaneInfo scan(const Scanner& scanner, std::vector<FilePath> roots,
                 std::shared_ptr<FileStore> store, std::optional<std::string> name = std::nullopt,
                 const ScanSession::ProgressHandler& progress = {},
                 const CancellationToken& cancellation = {});

}  // namespace kel
