/*
 * Applies a removal to the open list and lets it be undone and redone. RemovalUndo sends each
 * store write to the pool and changes its own state, the list and the application's lists when the
 * result comes back. busy_ keeps a second write from starting meanwhile, undone_ tells which of
 * undo and redo may act next, and obsolete_ ends both for good.
 */
#include "app/table/RowRemoval.h"

#include <unordered_set>

#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/table/RowTexts.h"
#include "model/ExceptionText.h"
#include "store/FileStore.h"

namespace kel {

// Each function holds the store by shared pointer, so the store lives as long as any copy of these
// writes, even once the list view is gone.
std::shared_ptr<const RowWrites> RowWrites::of(std::shared_ptr<FileStore> store) {
    auto writes = std::make_shared<RowWrites>();
    writes->capture = [store](const std::vector<RowID>& ids) {
        return store->lists().captureRemovedRows(ids);
    };
    writes->restore = [store](const RemovedRows& removed) {
        store->lists().restoreRemovedRows(removed);
    };
    writes->remove = [store](const std::vector<RowID>& ids) { store->lists().removeRecords(ids); };
    return writes;
}

// Either pointer may be null, and its part is then skipped. The ids go into a hash set first, so
// filtering a large selection takes one lookup per selected row.
void applyRowRemoval(ListViewModel* list, AppModel* app, const std::vector<RowID>& ids) {
    if (list) {
        const std::unordered_set<RowID> gone(ids.begin(), ids.end());
        auto without = [&gone](const ListViewModel::RowSet& rows) {
            ListViewModel::RowSet kept;
            kept.reserve(rows.size());
            for (RowID id : rows)
                if (!gone.count(id)) kept.insert(id);
            return kept;
        };
        if (!list->selection().empty()) list->setSelection(without(list->selection()));
        list->changeChecked(ids, false);
        list->scheduleRefresh();
    }
    if (app) app->reloadLists();
}

// `removed` is moved into removed_, so ids_ and actionName_ are made from removed_. Members
// initialize in declaration order, so removed_ must stay declared before those two.
RemovalUndo::RemovalUndo(AppModel* app, ListViewModel* list,
                         std::shared_ptr<const RowWrites> writes, QThreadPool& pool,
                         RemovedRows removed)
    : app_(app),
      list_(list),
      writes_(std::move(writes)),
      pool_(pool),
      removed_(std::make_shared<const RemovedRows>(std::move(removed))),
      ids_(removed_->ids),
      actionName_(row_texts::removalActionName(removed_->count())) {}

// A list that has been closed leaves list_ null and doesn't refuse, so the store can still be
// written.
bool RemovalUndo::refuses() const {
    return obsolete_ || busy_ || (list_ && list_->isScanning());
}

void RemovalUndo::fail() {
    obsolete_ = true;
    emit becameObsolete();
}

void RemovalUndo::undo() {
    if (refuses() || undone_) return;
    busy_ = true;
    // The job takes shared copies of the writes and the rows, so it reads nothing through this
    // object while on the pool thread.
    runInBackground(
        pool_, this,
        [writes = writes_, removed = removed_] {
            writes->restore(*removed);
            return true;
        },
        [this](BackgroundResult<bool> result) {
            busy_ = false;
            if (result.error) {
                if (app_)
                    app_->presentError(row_texts::kRestoreFailed,
                                       row_texts::restoreFailureDetail(result.error));
                fail();
            } else {
                undone_ = true;
                if (list_) {
                    // The rows put back become the selection, replacing what was selected before.
                    list_->setSelection(ListViewModel::RowSet(ids_.begin(), ids_.end()));
                    list_->scheduleRefresh();
                }
                if (app_) app_->reloadLists();
            }
            emit settled();
        });
}

void RemovalUndo::redo() {
    if (refuses() || !undone_) return;
    busy_ = true;
    runInBackground(
        pool_, this, [writes = writes_, ids = ids_] { return writes->capture(ids); },
        [this](BackgroundResult<RemovedRows> result) {
            busy_ = false;
            // On failure undone_ stays true and the old capture is kept, but fail() has made the
            // entry obsolete, so neither is acted on again.
            if (result.error) {
                fail();
            } else {
                undone_ = false;
                // The fresh capture replaces the old one, so the next undo restores the rows as
                // they were at this redo.
                removed_ = std::make_shared<const RemovedRows>(std::move(*result.value));
                applyRowRemoval(list_, app_, ids_);
                if (didRemoveRows) didRemoveRows(ids_);
            }
            emit settled();
        });
}

}  // namespace kel
