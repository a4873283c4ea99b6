// Operations on whole lists, and compaction of the library.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"
#include "store/FileStore.h"

namespace kel {

// Changes whole lists in the store and then brings the model up to date. Renaming, saving and
// deleting run directly on the main thread, while copying rows and compacting run as jobs that
// queue their outcome back to it before model state changes. A job shares ownership of the store
// but holds the model weakly, so its store work can finish after the model has gone. Compaction is
// not queued while a scan or an export is running, and a manual request is also refused while an
// earlier one is unfinished.
void AppModel::renameList(ListID list, const std::string& name) {
    assertMainThread();
    try {
        store_->lists().rename(list, name);
    } catch (const std::exception& e) {
        presentError(kRenameListFailed, e.what());
        return;
    }
    reloadLists();
}

void AppModel::setListSaved(ListID list, bool saved) {
    assertMainThread();
    try {
        store_->lists().setSaved(list, saved);
    } catch (const std::exception& e) {
        presentError(kSaveListFailed, e.what());
        return;
    }
    reloadLists();
}

void AppModel::deleteList(ListID list) {
    assertMainThread();
    // The running scan's writer still appends to this list; marking it
    // deleted would purge the rows under it.
    if (runningScan_ == list) return;
    // Read before the deletion, since the folder's id is still needed afterwards to decide whether
    // the folder goes too.
    const std::optional<KelvaneInfo> info = listInfo(list);
    const std::optional<TrackedFolderID> folder = info ? info->trackedFolderID : std::nullopt;
    // A tracked folder's layout stays for its other scans.
    if (!folder) columns_->removeOwnLayout(ColumnLayoutOwner::list(list));
    // The selection is dropped before the store deletes anything, so the view is not left on a
    // list whose rows are going away.
    OpenListForScans* open = openListForScans();
    if ((open && open->listID() == list) || selectedListID() == list)
        setSidebarSelection(std::nullopt);
    if (scans_->changeNotices.erase(list)) emit changeNoticesChanged();
    try {
        store_->lists().deleteList(list);
    } catch (const std::exception& e) {
        presentError(kDeleteListFailed, e.what());
        return;
    }
    // Only the list and its folder's scans are read again: a library of
    // thousands of lists is not read whole for each one deleted.
    if (!folder) {
        reloadListsOf({list}, std::nullopt);
        return;
    }
    // Read after the deletion to see whether the folder has scans left. With two scans, deleting
    // the first leaves one and the folder stays; deleting the second leaves none and the folder is
    // deleted as well. If the read fails, the folder stays and everything is reloaded.
    std::vector<KelvaneInfo> remaining;
    try {
        remaining = store_->history().snapshots(*folder);
    } catch (const std::exception&) {
        reloadLists();
        return;
    }
    if (!remaining.empty()) {
        reloadListsOf({list}, folder);
        return;
    }
    try {
        store_->history().deleteTrackedFolder(*folder, false, true);
    } catch (const std::exception& e) {
        presentError(kDeleteListFailed, e.what());
        return;
    }
    // Takes the deleted folder's id out of the expanded set, where it would otherwise linger.
    setFolderExpanded(*folder, false);
    reloadListsOf({list}, folder);
}

void AppModel::makeListFromRows(const std::string& name, ListID source, std::vector<RowID> rows,
                                std::optional<FileQuery> query, bool includeContents) {
    assertMainThread();
    QPointer<AppModel> weak(this);
    std::shared_ptr<FileStore> store = store_;
    jobs_.start([weak, store, name, source, rows = std::move(rows), query, includeContents] {
        // Stays empty if makeList throws, which is how the main thread tells a failure from a new
        // list.
        std::optional<ListID> made;
        std::string failure;
        try {
            made =
                store->lists().makeList(name, source, rows, query, includeContents, kCopyBatchSize);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, source, made, failure] {
                if (!weak) return;
                if (made) {
                    // The layout is copied before the reload, so it is in place when the new list
                    // appears.
                    weak->columns_->copyOwnLayout(weak->layoutOwner(source),
                                                  ColumnLayoutOwner::list(*made));
                    weak->reloadLists();
                } else {
                    weak->presentError(kMakeListFailed, failure);
                }
                emit weak->listWorkFinished();
            },
            Qt::QueuedConnection);
    });
}

void AppModel::addRowsToList(std::vector<RowID> rows, ListID source, ListID target) {
    assertMainThread();
    if (rows.empty() || source == target) return;
    // A running scan is still writing to its own list, so no rows are added to that one.
    if (runningScan_ == target) return;
    QPointer<AppModel> weak(this);
    std::shared_ptr<FileStore> store = store_;
    jobs_.start([weak, store, rows = std::move(rows), source, target] {
        // Has three outcomes: empty after a failure, the target itself, or another list that took
        // its place. For target 7, an answer of 7 only needs a reload, while 12 means that list 12
        // inherits the layout of 7 and, if 7 was selected, the selection.
        std::optional<ListID> holder;
        std::string failure;
        try {
            holder = store->lists().addRecords(rows, source, target, true, kCopyBatchSize);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, target, holder, failure] {
                if (!weak) return;
                AppModel& model = *weak;
                if (!holder) {
                    model.presentError(kAddRowsFailed, failure);
                } else if (*holder == target) {
                    model.reloadLists();
                } else {
                    // A new list took the target's place.
                    const ListID made = *holder;
                    model.columns_->copyOwnLayout(ColumnLayoutOwner::list(target),
                                                  ColumnLayoutOwner::list(made));
                    model.columns_->removeOwnLayout(ColumnLayoutOwner::list(target));
                    model.reloadLists();
                    // The zero timer moves the selection to a later turn of the event loop, after
                    // this handler has emitted listWorkFinished. The model may be gone by then, so
                    // weak is tested again.
                    if (model.sidebarSelection_ == SidebarItem::list(target))
                        QTimer::singleShot(0, &model, [weak, made] {
                            if (weak) weak->selectList(made);
                        });
                }
                emit model.listWorkFinished();
            },
            Qt::QueuedConnection);
    });
}

void AppModel::compactLibrary() {
    assertMainThread();
    // The flag is set on the main thread before the job is queued, so a second call returns here
    // until the queued answer clears it.
    if (scans_->activeScan || exportRunning_ || scans_->isCompacting) return;
    scans_->isCompacting = true;
    emit isCompactingChanged();
    QPointer<AppModel> weak(this);
    std::shared_ptr<FileStore> store = store_;
    jobs_.start([weak, store] {
        // Purging comes first so that the space of deleted lists can be reclaimed by the same
        // compaction. Each step has its own try, so a failed purge doesn't prevent compacting.
        try {
            store->lists().purgeDeletedLists(kPurgeChunk);
        } catch (const std::exception&) {
        }
        try {
            // With both minimums at 0, a request by hand compacts however little space is free,
            // unlike the one after launch.
            store->compact(0, 0);
        } catch (const std::exception&) {
        }
        // Reached after store errors too, so they can't leave the flag set and block later
        // requests.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (!weak) return;
                weak->scans_->isCompacting = false;
                emit weak->isCompactingChanged();
                emit weak->listWorkFinished();
            },
            Qt::QueuedConnection);
    });
}

bool AppModel::launchCompactionConsiders(const std::optional<StorageInfo>& storage) {
    // An unknown size doesn't rule compaction out, and a file of exactly the maximum size is still
    // considered.
    return !storage || storage->fileBytes <= kLaunchCompactionMaxBytes;
}

void AppModel::compactAfterLaunch(std::chrono::milliseconds delay) {
    QPointer<AppModel> weak(this);
    QTimer::singleShot(delay, this, [weak] {
        if (!weak) return;
        AppModel& model = *weak;
        // Tested when the delay is over, not when it was set, because a scan or an export may have
        // begun in between.
        if (model.scans_->activeScan || model.exportRunning_) return;
        std::optional<StorageInfo> storage;
        try {
            storage = model.store_->storageInfo();
        } catch (const std::exception&) {
        }
        if (!launchCompactionConsiders(storage)) return;
        std::shared_ptr<FileStore> store = model.store_;
        model.jobs_.start([weak, store] {
            try {
                // The store's order: (minimum free bytes, minimum fraction).
                store->compact(kLaunchCompactionMinFreeBytes, kLaunchCompactionMinFreeFraction);
            } catch (const std::exception&) {
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (weak) emit weak->listWorkFinished();
                },
                Qt::QueuedConnection);
        });
    });
}

}  // namespace kel
