/*
 * Keeps the inspector's content in step with the list's selection. update() compares keys, raises
 * loadSerial_ and then takes one of three paths: empty content at once, countTotals() for several
 * items, or a load that goes through applyLoad() and, when copies are pending, readCopies(). The
 * jobs on these paths carry the serial and key they began with, so a late result can't replace a
 * newer one. Folder measurement runs beside this with its own serial and stop source, because it
 * may outlast a selection change.
 */
#include "app/inspector/InspectorModel.h"

#include <QTimer>

#include "app/inspector/InspectorLoads.h"
#include "app/list/ListViewModel.h"
#include "app/model/FolderAccess.h"
#include "app/model/Posting.h"
#include "app/model/ScopedAccess.h"
#include "store/FileStore.h"

namespace kel {

InspectorModel::Work InspectorModel::Work::standard() {
    Work work;
    // `later` leaves the copies out of this load; readCopies() fetches them in a second job
    // through `copies`.
    work.load = [](FileStore& store, const InspectorKey& key, bool scanCalculatedSize) {
        return loadInspectorContent(store, key, scanCalculatedSize, CopiesRead::later);
    };
    work.measure = &measureFolderOnDisk;
    work.totals = &loadMultipleTotals;
    work.copies = &loadSiblings;
    return work;
}

InspectorModel::InspectorModel(QThreadPool& pool, Work work, QObject* parent)
    : QObject(parent), pool_(pool), work_(std::move(work)) {}

// Cancelling only asks the jobs to end and doesn't wait for them. Their pool side works on
// captured copies and the shared store, not on the model.
InspectorModel::~InspectorModel() {
    if (measureStop_) measureStop_->cancel();
    if (countStop_) countStop_->cancel();
}

void InspectorModel::update(ListViewModel* list) {
    if (!list) {
        // With the key cleared, a later update() for the same selection loads again instead of
        // returning early. The new serial then tells that load from one still running for an equal
        // key.
        setKey(std::nullopt);
        ++loadSerial_;
        stopCounting();
        stopMeasurement();
        setContent(InspectorEmpty{});
        return;
    }
    InspectorKey key;
    key.list = list->listID();
    key.rows = list->sharedSelection();
    key.folders = list->selectedFolders();
    key.generation = list->dataGeneration();
    key.version = list->version();
    if (key_ && *key_ == key) return;

    // Generation and version are left out on purpose: new data for the same items reloads but is
    // no selection change, so the old content stays meanwhile. The row sets are compared by
    // pointer first, and by contents only when the pointers differ.
    const bool selectionChanged = !key_ || key_->list != key.list || key_->folders != key.folders ||
                                  (key_->rows != key.rows && *key_->rows != *key.rows);
    setKey(key);
    const uint64_t serial = ++loadSerial_;
    stopCounting();
    // An empty selection clears the pane but, unlike a missing list, lets a running measurement go
    // on.
    if (key.rows->empty() && key.folders.empty()) {
        setContent(InspectorEmpty{});
        return;
    }
    std::shared_ptr<FileStore> store = list->store();
    if (isMultipleSelection(key)) {
        countTotals(std::move(store), key, serial, selectionChanged);
        return;
    }
    if (selectionChanged && std::holds_alternative<InspectorEmpty>(content_))
        setContent(InspectorLoading{});

    const std::optional<KelvaneInfo>& info = list->info();
    const bool scanCalculatedSize = info && info->profile && info->profile->calculateFolderSizes;
    // The job's copy of the shared pointer keeps the store alive until the load ends, even if the
    // list has gone by then.
    runInBackground(
        pool_, this,
        [load = work_.load, store, key, scanCalculatedSize] {
            return load(*store, key, scanCalculatedSize);
        },
        [this, store, key, serial](BackgroundResult<InspectorContent> result) {
            applyLoad(result.value ? std::move(*result.value) : InspectorContent(InspectorEmpty{}),
                      store, key, serial);
        },
        [this, serial, key] { return serial == loadSerial_ && key_ && *key_ == key; });
}

void InspectorModel::countTotals(std::shared_ptr<FileStore> store, const InspectorKey& key,
                                 uint64_t serial, bool selectionChanged) {
    // countStop_ also serves as the sign that a count is running: it is set here and reset when
    // the count ends or is stopped. update() has already stopped the previous count.
    countStop_.emplace();
    MultipleDetails counting;
    // Three rows and two folders give 5, known without touching the store.
    counting.counting = int64_t(key.rows->size() + key.folders.size());
    // When only the data changed, the earlier totals stay until the new ones replace them.
    if (selectionChanged) {
        const auto* multiple = std::get_if<MultipleDetails>(&content_);
        if (std::holds_alternative<InspectorEmpty>(content_) ||
            std::holds_alternative<InspectorLoading>(content_) ||
            (multiple && multiple->counting)) {
            setContent(counting);
        } else {
            // The serial alone isn't enough here: a finished count has the same serial, but has
            // reset countStop_, so the timer can't put a blank count over its totals.
            QTimer::singleShot(kCountingGraceMs, this, [this, serial, counting] {
                // Still counting for the same key: show its count.
                if (serial == loadSerial_ && countStop_) setContent(counting);
            });
        }
    }
    runInBackground(
        pool_, this,
        [totals = work_.totals, store, key, stop = countStop_->token()] {
            return totals(*store, key, stop);
        },
        [this](BackgroundResult<MultipleDetails> result) {
            countStop_.reset();
            setContent(result.value ? InspectorContent(std::move(*result.value))
                                    : InspectorContent(InspectorEmpty{}));
        },
        [this, serial, key] { return serial == loadSerial_ && key_ && *key_ == key; });
}

void InspectorModel::applyLoad(InspectorContent content, std::shared_ptr<FileStore> store,
                               const InspectorKey& key, uint64_t serial) {
    auto* file = std::get_if<FileDetails>(&content);
    // Anything but a file with pending copies is already complete.
    if (!file || !file->copiesPending) {
        setContent(std::move(content));
        return;
    }
    // The same file read again: its copies shown so far stay until the new
    // ones arrive.
    if (const auto* shown = std::get_if<FileDetails>(&content_);
        shown && shown->rowID == file->rowID && !shown->copiesPending) {
        // Only the copies are carried over. copiesPending stays true, which readCopies() needs to
        // accept its result.
        file->siblings = shown->siblings;
        file->otherCopies = shown->otherCopies;
    }
    // This must come before readCopies(), which takes the record and row from content_.
    setContent(std::move(content));
    readCopies(std::move(store), key, serial);
}

void InspectorModel::readCopies(std::shared_ptr<FileStore> store, const InspectorKey& key,
                                uint64_t serial) {
    // Requires content_ to hold FileDetails; std::get throws otherwise.
    const auto& file = std::get<FileDetails>(content_);
    runInBackground(
        pool_, this,
        [copies = work_.copies, store, record = file.record, list = key.list] {
            return copies(*store, record, list);
        },
        [this, row = file.rowID](BackgroundResult<SiblingsLoad> result) {
            const auto* shown = std::get_if<FileDetails>(&content_);
            if (!shown || shown->rowID != row || !shown->copiesPending) return;
            // Copies that can't be read leave the pane empty, as a load
            // that fails does.
            if (!result.value) {
                setContent(InspectorEmpty{});
                return;
            }
            // Changes are made on a copy because setContent() compares with content_; editing that
            // in place would look like no change and send no signal.
            FileDetails details = *shown;
            details.siblings = std::move(result.value->siblings);
            details.otherCopies = result.value->otherCopies;
            details.copiesPending = false;
            setContent(std::move(details));
        },
        [this, serial, key] { return serial == loadSerial_ && key_ && *key_ == key; });
}

void InspectorModel::calculateSize(FolderAccess& folderAccess) {
    const auto* shown = std::get_if<FolderDetails>(&content_);
    if (!shown || calculatingSize_) return;
    setCalculatingSize(true);
    const FilePath path = shown->folder.path;
    // Shared so that the access stays open for the whole measurement and can be stopped by the
    // result handler.
    auto access = std::make_shared<ScopedAccess>(
        std::vector<FilePath>{path}, std::vector<std::optional<FilePath>>{path}, folderAccess);
    measureStop_.emplace();
    const uint64_t serial = ++measureSerial_;
    runInBackground(
        pool_, this,
        [measure = work_.measure, path, stop = measureStop_->token()] {
            return measure(path, stop);
        },
        [this, access, path, serial](BackgroundResult<std::optional<DiskSize>> result) {
            access->stop();
            // A stopped measurement stores nothing; stopping already reset
            // the flag.
            if (serial != measureSerial_) return;
            measureStop_.reset();
            setCalculatingSize(false);
            const auto* current = std::get_if<FolderDetails>(&content_);
            // Another folder may be shown by now, and this size would be wrong for it.
            if (!current || current->folder.path != path) return;
            FolderDetails details = *current;
            // A failed job and a measurement without a size both leave onDisk empty.
            details.onDisk = result.value ? *result.value : std::optional<DiskSize>();
            setContent(std::move(details));
        });
}

// Doesn't raise loadSerial_ itself; both callers in update() do so just before, which is what
// drops the stopped count's result.
void InspectorModel::stopCounting() {
    if (!countStop_) return;
    countStop_->cancel();
    countStop_.reset();
}

void InspectorModel::stopMeasurement() {
    if (!measureStop_) return;
    measureStop_->cancel();
    measureStop_.reset();
    // The old job may still be winding down when a new measurement starts. The raised serial keeps
    // its handler from resetting the new one's stop source and flag.
    ++measureSerial_;
    setCalculatingSize(false);
}

// The value is stored before the signal, so a slot that reads content() gets the new one. The
// other two setters follow the same order.
void InspectorModel::setContent(InspectorContent content) {
    if (content == content_) return;
    content_ = std::move(content);
    emit contentChanged();
}

void InspectorModel::setCalculatingSize(bool calculating) {
    if (calculating == calculatingSize_) return;
    calculatingSize_ = calculating;
    emit calculatingSizeChanged();
}

void InspectorModel::setKey(std::optional<InspectorKey> key) {
    if (key == key_) return;
    key_ = std::move(key);
    emit keyChanged();
}

}  // namespace kel
