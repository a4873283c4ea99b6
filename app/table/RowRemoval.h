// Removing rows from a stored list, and the undo entry that puts them back.
//
// RowWrites are the store writes of removal (tests replace them to fail).
// RemovalUndo is one removal on the main window's undo stack: undo
// restores the captured rows, redo captures and removes them again, so the
// two alternate without limit. Both write on the pool and apply their
// result on the main thread.
//
// - While the list scans, undo and redo do nothing (the window disables
//   them then, so the stack keeps its place).
// - A failed undo presents "The rows couldn't be put back in the list."; a
//   failed redo says nothing. Either way the entry becomes obsolete: it
//   never acts again, and the stack drops it when it next reaches it, so a
//   later undo never restores rows that are still there.
// - An undo after its list was closed still restores into the store and
//   reloads the lists.
//
// Threading: main thread; the writes run on `pool`.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/types/RemovedRows.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class AppModel;
class FileStore;
class ListViewModel;

struct RowWrites {
    std::function<RemovedRows(const std::vector<RowID>&)> capture;
    std::function<void(const RemovedRows&)> restore;
    std::function<void(const std::vector<RowID>&)> remove;

    static std::shared_ptr<const RowWrites> of(std::shared_ptr<FileStore> store);
};

// Takes the removed rows out of the list's selection and checks, tells
// `didRemove`, refreshes the list and reloads the application's lists.
void applyRowRemoval(ListViewModel* list, AppModel* app, const std::vector<RowID>& ids);

class RemovalUndo : public QObject {
    Q_OBJECT

  public:
    RemovalUndo(AppModel* app, ListViewModel* list, std::shared_ptr<const RowWrites> writes,
                QThreadPool& pool, RemovedRows removed);

    // "Remove from List" or "Remove 1,234 Rows from List".
    const std::string& actionName() const { return actionName_; }
    const RemovedRows& removed() const { return *removed_; }
    bool isObsolete() const { return obsolete_; }
    // A write is on its way.
    bool isBusy() const { return busy_; }
    bool isUndone() const { return undone_; }

    void undo();
    void redo();

    // Told which rows a redo removed (the layout's own bookkeeping).
    std::function<void(const std::vector<RowID>&)> didRemoveRows;

  signals:
    void becameObsolete();
    // A write finished (for tests and the bench).
    void settled();

  private:
    bool refuses() const;
    void fail();

    QPointer<AppModel> app_;
    QPointer<ListViewModel> list_;
    std::shared_ptr<const RowWrites> writes_;
    QThreadPool& pool_;
    // Shared with the write that puts them back, never copied.
    std::shared_ptr<const RemovedRows> removed_;
    std::vector<RowID> ids_;
    std::string actionName_;
    bool obsolete_ = false;
    bool busy_ = false;
    bool undone_ = false;
};

}  // namespace kel
