// The one place where the file layouts act on the rows of the open list:
// the row menu and every entry of it, the double click, the keys, and the
// actions on the checked rows. Each layout owns one for its list; the
// checked-rows bar and the commands make a short-lived one.
//
// The API other layouts use:
//   buildRowMenu(targets)          the menu rows (RowMenu.h) with actions
//   activate(target)               double click and Ctrl+Down
//   handleKey(key, mods, selected) true when the key was taken (RowKeys.h)
//   targetsOf(ids, done)           the targets of rows, read on the pool
//   targetsOfRows(view, ranges, done)  the same for row ranges of a view
//   selectedRows(view, ranges, done)   the rows of those ranges held slim
//   checkedBinTargets(done)        the checked rows as a move to the Trash holds them
//   checkedIDs(done)               the checked rows' ids, ascending
//   removeFromList / moveToBin / newListFromItems / checkAll / uncheckAll
// and the owner sets togglePreview, didRemoveRows and didChangeChecks.
//
// Store reads and writes and the moves to the Trash run on `pool`; their
// results apply on the main thread while this object lives. The Trash takes
// the items as the list's records describe them (ListedItems.h) and moves
// each through BinMover::moveScanned: an item reached through a link, or
// no longer what the scan saw, stays where it is, and the result alert
// names it with its reason while the others move. The rows of what moved
// leave the list, except in a scan of a tracked folder, which keeps what it
// found (the next scan shows them removed). Refusals
// (removal and the Trash while the list scans or is read-only, new lists
// while it scans) do nothing and say nothing; failures are presented
// through AppModel::presentError.
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/bin/BinMover.h"
#include "app/table/RowMenu.h"
#include "app/table/RowRemoval.h"
#include "model/FileQuery.h"
#include "usecases/BinTargets.h"
#include "usecases/RowTarget.h"

namespace kel {

class AppModel;
class Desktop;
class ListViewModel;
class Prompts;
class ScopedAccess;

struct RowActionServices {
    Desktop* desktop = nullptr;
    Prompts* prompts = nullptr;
    // Puts a removal on the window's undo stack; empty: removals are not
    // undoable.
    std::function<void(std::unique_ptr<RemovalUndo>)> pushUndo;
    // Moves the item `name` of the open folder `folder` (a folder with its
    // contents too) into the Trash; throws with the reason. Runs on a pool
    // thread, called by BinMover once the item is checked. Empty:
    // FreedesktopTrash with folders moved.
    BinMover::FolderTrasher trasher;
    // Empty: the store's writes.
    std::shared_ptr<const RowWrites> writes;
    // Null: ListViewModel::backgroundPool().
    QThreadPool* pool = nullptr;
};

class RowActions : public QObject {
    Q_OBJECT

  public:
    // At most this many items open (or parent folders open) per call.
    static constexpr size_t kMostOpened = 20;
    // The New List name field.
    static constexpr int kNameFieldWidth = 280;
    static constexpr int kNameFieldHeight = 24;

    RowActions(AppModel& app, ListViewModel& list, RowActionServices services,
               QObject* parent = nullptr);
    ~RowActions() override;

    using TargetsDone = std::function<void(RowTargets)>;
    // Hands the layout's selected targets, in display order, to its
    // argument (at once or later).
    using SelectedTargets = std::function<void(TargetsDone)>;
    // Hands the layout's selected rows, in display order and held slim
    // (a million selected rows as their ids), to its argument (at once or
    // later).
    using RowsDone = std::function<void(RowTargetPages)>;
    using SelectedRows = std::function<void(RowsDone)>;

    // What the row menu over some rows is made from: the rows, their first
    // page of targets and whether every one is checked.
    struct MenuRows {
        RowTargetPages rows;
        RowTargets firstPage;
        bool allChecked = false;
    };

    // Set by the owner.
    std::function<void()> togglePreview;
    std::function<void(const std::vector<RowID>&)> didRemoveRows;
    std::function<void()> didChangeChecks;

    std::vector<RowMenuItem> buildRowMenu(const RowTargets& targets);
    std::vector<RowMenuItem> buildRowMenu(const MenuRows& menu);
    // The menu's rows read on the pool: a selection of a million rows
    // reads one page of targets, and the entries that need every path
    // (reveal, copy) read them when chosen.
    void menuRows(RowTargetPages rows, std::function<void(MenuRows)> done);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const SelectedRows& selected);

    void activate(const RowTarget& target);
    void open(const RowTargets& targets);
    void reveal(const RowTargets& targets);
    void revealInTree(const RowTarget& target);
    void copyNames(const RowTargets& targets);
    void copyPaths(const RowTargets& targets);
    void copyFiles(const RowTargets& targets);

    void setChecked(const RowTargets& targets, bool checked);
    void setRowsChecked(const std::vector<RowID>& ids, bool checked);
    void checkAll();
    void uncheckAll();

    // The targets' rows; folders without a row expanded to the rows under
    // them (read on the pool). `done` may run before the call returns.
    void rowIDs(const RowTargets& targets, std::function<void(std::vector<RowID>)> done);
    void removeFromList(const RowTargets& targets);
    void removeRowsFromList(std::vector<RowID> ids);
    // `noun` is "items" from the menu and keys, "checked items" from the
    // checked rows; `totalBytes` adds the size sentence.
    void moveToBin(RowTargets targets, const std::string& noun = "items",
                   std::optional<int64_t> totalBytes = std::nullopt);
    // The same over targets held slim; the job reads them a page at a
    // time.
    void moveTargetsToBin(BinTargets targets, const std::string& noun = "items",
                          std::optional<int64_t> totalBytes = std::nullopt);
    // Move to Trash over rows held slim: the question once they are read,
    // the job reading them a page at a time.
    void moveRowsToBin(RowTargetPages rows);
    // Move Checked to Trash: the question once the checked rows are read.
    void moveCheckedToBin();
    // Remove Checked from List.
    void removeChecked();
    void newListFromItems(std::vector<RowID> ids, std::optional<FileQuery> query,
                          bool folderContents);
    // Both read the checks the list shares on the pool, so a million of
    // them cost the main thread nothing; rows come in ascending id order.
    // The Trash's targets hold the ids of the rows that still exist, the
    // folders among them and the files' bytes, never a path per row.
    void checkedBinTargets(std::function<void(BinTargets)> done);
    void checkedIDs(std::function<void(std::vector<RowID>)> done);
    // What a move to the Trash holds of `rows`, read on the pool: rows that
    // are gone left out, the order kept, the targets handed over kept as
    // they are.
    void binTargetsOfRows(RowTargetPages rows, std::function<void(BinTargets)> done);
    // Every target of `rows` in order, read on the pool.
    void targetsOfRows(RowTargetPages rows, TargetsDone done);
    // The targets of rows in the given order, read on the pool (rows that
    // are gone give none).
    void targetsOf(std::vector<RowID> ids, TargetsDone done);
    // The targets of the rows of `view` in `ranges` (inclusive, ascending
    // row indexes), in display order. The ids are listed and read on the
    // pool: a selection may hold a million rows.
    using RowRanges = std::vector<std::pair<int, int>>;
    void targetsOfRows(std::shared_ptr<const std::vector<RowID>> view, RowRanges ranges,
                       TargetsDone done);
    // The same rows held slim: their ids listed on the pool, no record read.
    void selectedRows(std::shared_ptr<const std::vector<RowID>> view, RowRanges ranges,
                      RowsDone done);

    // A started access for the targets' files.
    std::unique_ptr<ScopedAccess> scopedAccess(const RowTargets& targets) const;

    ListViewModel& list() const { return list_; }
    QThreadPool& pool() const { return pool_; }
    // Background work of this object still running (tests).
    int pendingJobs() const { return pendingJobs_; }

  signals:
    // A background job's result was applied (tests and the bench).
    void jobFinished();

  private:
    bool isLocked() const;
    void showCheckColumn();
    void registerRemovalUndo(RemovedRows removed);
    template <class Work, class Apply>
    void runJob(Work work, Apply apply);

    AppModel& app_;
    ListViewModel& list_;
    RowActionServices services_;
    QThreadPool& pool_;
    int pendingJobs_ = 0;
};

}  // namespace kel
