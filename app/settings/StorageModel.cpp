/*
 * Keeps the storage rows in step with the application model and drives a delete through to its
 * report. Model signals lead to one queued rebuild(), which takes a snapshot, turns it into rows
 * and signals only if they differ. A delete runs as a chain: deleteSelected() queues the rows,
 * deleteNext() removes one per turn, compact() starts the compaction, and finishCompaction()
 * measures again and sets the message. working_ stays set along the whole chain, which keeps
 * canDelete() and canCompact() false until it ends.
 */
#include "app/settings/StorageModel.h"

#include <stdexcept>

#include "app/export/ExportController.h"
#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/model/ScanController.h"
#include "model/Calendar.h"
#include "model/RelativeDateText.h"
#include "store/FileStore.h"

namespace kel {

StorageModel::StorageModel(AppModel& app, ScanDateText scanName, QObject* parent)
    : QObject(parent), app_(app), scanName_(std::move(scanName)) {
    if (!scanName_) {
        // One formatter for every rebuild: a thousand scans' names each
        // made from scratch took longer than a frame.
        auto formatter =
            std::make_shared<RelativeDateTimeFormatter>(TimePoint::now(), Calendar::current());
        // The shared pointer lets every copy of the function use the same formatter.
        scanName_ = [formatter](TimePoint date) { return formatter->text(date); };
    }
    connect(&app_, &AppModel::listsChanged, this, &StorageModel::scheduleRebuild);
    connect(&app_, &AppModel::foldersChanged, this, &StorageModel::scheduleRebuild);
    // stateChanged is emitted directly because canCompact() depends on the running scan, while the
    // rebuild stays silent if the rows come out equal.
    connect(&app_, &AppModel::activeScanChanged, this, [this] {
        scheduleRebuild();
        emit stateChanged();
    });
    connect(&app_, &AppModel::isCompactingChanged, this, &StorageModel::stateChanged);
    try {
        connect(&app_.exports(), &ExportController::jobChanged, this, &StorageModel::stateChanged);
    } catch (const std::logic_error&) {
        // A model without an export controller runs no export.
    }
    // Called directly so that rows() is filled once the constructor returns. Nothing is measured
    // yet, so every estimate is 0 at this point.
    rebuild();
}

double StorageModel::bytesPerRow() const {
    return storageBytesPerRow(app_.lists(), info_);
}

void StorageModel::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    QMetaObject::invokeMethod(this, &StorageModel::rebuild, Qt::QueuedConnection);
}

void StorageModel::rebuild() {
    // Cleared first, so a change that arrives from here on can queue another rebuild.
    rebuildScheduled_ = false;
    StorageSnapshot snapshot;
    snapshot.lists = app_.lists();
    if (const ScanController* scan = app_.activeScan()) snapshot.runningList = scan->listID();
    for (const TrackedFolderSummary& summary : app_.folders()) {
        const TrackedFolder& folder = summary.folder;
        snapshot.folders.push_back({folder.id, app_.folderDisplayName(folder), folder.path.text(),
                                    app_.folderScans(folder.id)});
    }
    std::vector<StorageRow> rows = storageRows(snapshot, bytesPerRow(), scanName_);
    // Skipping equal rows spares the views a needless reset. When rows do change, stateChanged
    // follows too, because canDelete() looks for selected rows that still exist.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    emit rowsChanged();
    emit stateChanged();
}

void StorageModel::setSelection(std::set<std::string> selection) {
    // Stops a view that writes its selection back on selectionChanged from going round in a loop.
    if (selection == selection_) return;
    selection_ = std::move(selection);
    emit selectionChanged();
    emit stateChanged();
}

std::vector<StorageRow> StorageModel::selectedRows() const {
    return selectedStorageRows(rows_, selection_);
}

std::string StorageModel::deleteTitle() const {
    return storageDeleteTitle(selectedRows());
}

std::string StorageModel::statusText() const {
    if (working_) return *working_;
    if (message_) return *message_;
    return kStorageHint;
}

bool StorageModel::canCompact() const {
    return !working_ && !app_.activeScan() && !app_.isExportRunning() && !app_.isCompacting();
}

void StorageModel::loadInfo(std::function<void()> then) {
    // The job captures the store's shared pointer, which keeps the store alive while the
    // measurement runs on the pool.
    std::shared_ptr<FileStore> store = app_.store();
    runInBackground(
        app_.jobs(), this, [store] { return store->storageInfo(); },
        [this, then = std::move(then)](BackgroundResult<StorageInfo> result) {
            // The order matters: rebuild() computes its estimates from info_, and `then` expects
            // both the new measurement and the new rows.
            info_ = result.value;
            emit infoChanged();
            rebuild();
            if (then) then();
        });
}

void StorageModel::deleteSelected() {
    auto rows = std::make_shared<std::deque<StorageRow>>();
    // The rows must be collected before setSelection({}) below, since selectedRows() reads the
    // selection.
    for (StorageRow& row : selectedRows()) rows->push_back(std::move(row));
    std::optional<int64_t> before;
    // File and log are added up before the first delete, so the final message covers the whole
    // operation.
    if (info_) before = info_->fileBytes + info_->walBytes;
    setSelection({});
    working_ = kStorageWorking;
    message_.reset();
    emit stateChanged();
    deleteNext(std::move(rows), before);
}

void StorageModel::deleteNext(std::shared_ptr<std::deque<StorageRow>> rows,
                              std::optional<int64_t> before) {
    if (rows->empty()) {
        compact(before);
        return;
    }
    const StorageRow row = std::move(rows->front());
    rows->pop_front();
    if (row.kind == StorageRow::Kind::list)
        app_.deleteList(ListID(row.target));
    else
        app_.removeFolder(TrackedFolderID(row.target), true);
    // The next step is posted rather than called, so events are handled in between and the stack
    // does not grow with the number of rows. All steps share one queue through the pointer.
    postTo(this, [this, rows, before] { deleteNext(rows, before); });
}

void StorageModel::compact(std::optional<int64_t> before) {
    // Set again for the case where compact() is called on its own, without a delete before it.
    working_ = kStorageWorking;
    message_.reset();
    emit stateChanged();
    std::optional<int64_t> start = before;
    if (!start && info_) start = info_->fileBytes + info_->walBytes;
    app_.compactLibrary();
    if (!app_.isCompacting()) {
        // Nothing to wait for: the model declined (a scan or an export
        // runs); the tab still measures and reports what it finds.
        finishCompaction(start);
        return;
    }
    // The handler has to disconnect itself, but its connection exists only after connect()
    // returns, so a shared holder is captured first and filled afterwards. Without the disconnect,
    // each later compaction would run this handler again with an old start size.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&app_, &AppModel::isCompactingChanged, this, [this, start, connection] {
        if (app_.isCompacting()) return;
        disconnect(*connection);
        finishCompaction(start);
    });
}

// Measures afresh because info_ dates from before the compaction. If the measurement fails,
// message_ stays empty as compact() left it, and the status line falls back to the hint.
void StorageModel::finishCompaction(std::optional<int64_t> start) {
    loadInfo([this, start] {
        working_.reset();
        if (start && info_) message_ = storageFreedText(*start, *info_);
        emit stateChanged();
    });
}

}  // namespace kel
