/*
 * Carries out the commands on a table's rows: the row menu, keys, opening and copying, checks,
 * removal, the Trash and new lists. Rows come either as targets in hand or as ids inside
 * RowTargetPages. Work that reads the store or walks many ids goes through runJob(), which runs it
 * on the pool and hands the outcome to a callback. Removals and Trash moves test isLocked() at the
 * start, and a Trash move tests it again once its question is answered. Callbacks that may outlive
 * this object hold a QPointer to it.
 */
#include "app/table/RowActions.h"

#include <algorithm>
#include <future>
#include <span>
#include <unordered_set>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/model/ScopedAccess.h"
#include "app/table/RowKeys.h"
#include "app/table/RowTexts.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"
#include "model/ExceptionText.h"
#include "store/FileStore.h"
#include "store/lists/TrashJournal.h"
#include "usecases/BinCandidates.h"
#include "usecases/ListedTrash.h"

namespace kel {

namespace {

std::vector<FilePath> rowActionPaths(const RowTargets& targets) {
    std::vector<FilePath> paths;
    paths.reserve(targets.size());
    for (const RowTarget& target : targets) paths.push_back(target.url);
    return paths;
}

// Keeps one entry per target, empty where a target has no scan root, so that index i here and in
// rowActionPaths() means the same target. ScopedAccess is given the two lists side by side.
std::vector<std::optional<FilePath>> rowActionRoots(const RowTargets& targets) {
    std::vector<std::optional<FilePath>> roots;
    roots.reserve(targets.size());
    for (const RowTarget& target : targets) roots.push_back(target.scanRoot);
    return roots;
}

// Targets without a row of their own, such as some tree folders, are left out. The result can be
// shorter than `targets` and must not be paired with it by index.
std::vector<RowID> rowActionOwnIDs(const RowTargets& targets) {
    std::vector<RowID> ids;
    for (const RowTarget& target : targets)
        if (target.rowID) ids.push_back(*target.rowID);
    return ids;
}

// The rows below a folder of the list (its own row and folder rows
// included), in the view's order. Pool thread.
std::vector<RowID> rowActionRowsUnder(FileStore& store, ListID list, FolderID folder) {
    ViewSpec spec;
    spec.list = list;
    spec.scope = folder;
    spec.includeFolderRows = true;
    return store.views().viewIDs(spec);
}

// The targets of `ids` in that order, rows that are gone left out. Only
// the targets are kept, never the records. Pool thread.
RowTargets rowActionReadTargets(FileStore& store, ListID list, const std::vector<RowID>& ids) {
    RowTargets targets;
    targets.reserve(ids.size());
    store.views().forEachRecordByID(ids, {}, [&](FileRecord&& record) {
        targets.push_back(rowTargetOf(record, list));
        return true;
    });
    return targets;
}

// Of the rows `ids` (ascending), what a move to the Trash asks about and
// holds: the first path, the folders' paths and the files' bytes into
// `checked`, and the rows that still exist moved to the front of `ids`;
// returns their count. One record at a time: a million
// rows keep no record, no path of a file. A long read is split into
// stretches read side by side on connections of their own, so the
// question follows the command within a second. Pool thread.
size_t rowActionCheckedFacts(FileStore& store, ListID list, std::vector<RowID>& ids,
                             BinTargets& checked) {
    // One thread's share of the work. `ids` is a window into the caller's vector, and the windows
    // don't overlap, so the threads can write their kept rows back without a lock.
    struct Stretch {
        std::span<RowID> ids;
        size_t kept = 0;
        BinTargets facts;
    };
    constexpr size_t kLeastStretch = 100000;
    constexpr size_t kMostStretches = 4;
    // 50,000 ids are read in one stretch, 250,000 in two and 900,000 in four. The lower bound of 1
    // also covers an empty `ids`, which would otherwise divide by zero below.
    const size_t count = std::clamp<size_t>(ids.size() / kLeastStretch, 1, kMostStretches);
    std::vector<Stretch> stretches(count);
    for (size_t i = 0; i < count; ++i) {
        // A stretch ends where the next begins, so no id is skipped or read twice when the
        // division leaves a remainder: 250,001 ids in two stretches split into 0 to 125,000 and
        // 125,000 to 250,001, ends excluded.
        const size_t first = ids.size() * i / count;
        const size_t last = ids.size() * (i + 1) / count;
        stretches[i].ids = std::span<RowID>(ids).subspan(first, last - first);
    }
    auto read = [&store, list](Stretch& stretch) {
        BinTargets& facts = stretch.facts;
        store.views().forEachRecordByID(stretch.ids, {ColumnID::size}, [&](FileRecord&& record) {
            // A plain folder is noted by path and adds no bytes; a package counts as a file and
            // adds its size. A size that is not known adds 0, so the total can be lower than what
            // is really moved.
            if (record.isDirectory && !record.isPackage)
                facts.folders.insert(normalisedBinPath(record.url));
            else
                facts.fileBytes += record.size().value_or(0);
            // Moves the URL out of the record, so this has to stay below the folder branch, which
            // still reads it.
            if (!facts.first) facts.first = std::move(record.url);
            // Overwrites ids in the window that is being read. This relies on the store giving at
            // most one record per id, in the order of the ids: the write position then never
            // passes the read position.
            stretch.ids[stretch.kept++] = RowID(list, uint32_t(record.id));
            return true;
        });
    };
    std::vector<std::future<void>> others;
    // The extra stretches start before the first one is read on this thread, otherwise they would
    // wait for it. With a single stretch no thread is started. `others` is declared after
    // `stretches` and `read`, so if something throws, its futures are destroyed first and wait for
    // their threads while both still exist.
    for (size_t i = 1; i < count; ++i)
        others.push_back(std::async(std::launch::async, read, std::ref(stretches[i])));
    read(stretches[0]);
    // get() also rethrows what a stretch threw, so a failed read fails the whole job instead of
    // passing for rows that are gone.
    for (std::future<void>& other : others) other.get();

    // The stretches joined in order, the rows kept moved to the front.
    size_t kept = 0;
    for (Stretch& stretch : stretches) {
        // Stretches are visited in id order, so this is the first path of the earliest stretch
        // that found a row at all.
        if (!checked.first) checked.first = std::move(stretch.facts.first);
        checked.folders.merge(stretch.facts.folders);
        checked.fileBytes += stretch.facts.fileBytes;
        // Safe to copy forward within the same vector because `kept` never exceeds the place
        // copied from. If two stretches of five ids keep three and two, the ids at places 5 and 6
        // move to 3 and 4, and the function returns 5.
        for (size_t i = 0; i < stretch.kept; ++i) ids[kept++] = stretch.ids[i];
    }
    return kept;
}

// What a move to the Trash holds of the rows `ids` of `list` (in any
// order, which is kept): their facts read side by side, the rows that are
// gone left out. Rows in the order a view shows them are read by
// ascending id, which the store reads several times faster; the first
// path is then the lowest id's, which the question names only when it is
// alone. Pool thread.
BinTargets rowActionBinTargets(FileStore& store, ListID list, std::vector<RowID> ids) {
    BinTargets bin;
    // Ids that are already ascending are compacted in place, without the second vector that the
    // other branch needs.
    if (std::is_sorted(ids.begin(), ids.end())) {
        ids.resize(rowActionCheckedFacts(store, list, ids, bin));
    } else {
        std::vector<RowID> ascending = ids;
        std::sort(ascending.begin(), ascending.end());
        ascending.resize(rowActionCheckedFacts(store, list, ascending, bin));
        // Filters the original order by what still exists: for 7, 2, 9 with row 2 gone,
        // `ascending` ends as 7, 9 and `ids` as 7, 9. The binary search needs `ascending` to be
        // still sorted, which compacting in order preserves.
        std::erase_if(ids, [&ascending](RowID id) {
            return !std::binary_search(ascending.begin(), ascending.end(), id);
        });
    }
    // The ids are held for as long as the question stays open, so room left by rows that are gone
    // is given back first.
    ids.shrink_to_fit();
    bin.rows = RowTargetPages(list, std::move(ids));
    return bin;
}

// What opening `rows` opens: the one row's target, or the first files
// among them, a page at a time until enough are found. Reads the store
// only for rows held as ids.
struct RowActionOpened {
    bool single = false;
    RowTargets targets;
};

RowActionOpened rowActionOpened(FileStore& store, const RowTargetPages& rows, size_t most) {
    RowActionOpened opened;
    if (rows.size() == 1) {
        // Set even when the row is gone and the page comes back empty, so callers have to test
        // `targets` before they take its front. A folder is kept here, because activating a single
        // folder enters it.
        opened.single = true;
        opened.targets = rows.page(store, 0);
        return opened;
    }
    // The limit is tested twice: here to avoid reading further pages, and per target because a
    // page may hold more files than are still wanted.
    for (size_t page = 0; page < rows.pageCount() && opened.targets.size() < most; ++page)
        for (RowTarget& target : rows.page(store, page))
            if (!target.isFolder && opened.targets.size() < most)
                opened.targets.push_back(std::move(target));
    return opened;
}

}  // namespace

// `pool_` is chosen from the `services_` member, as the parameter has been moved from by then.
// That needs `services_` to be declared before `pool_` in the class. Missing writes and a missing
// trasher are filled with the defaults, so later code uses both without a test.
RowActions::RowActions(AppModel& app, ListViewModel& list, RowActionServices services,
                       QObject* parent)
    : QObject(parent),
      app_(app),
      list_(list),
      services_(std::move(services)),
      pool_(services_.pool ? *services_.pool : ListViewModel::backgroundPool()) {
    if (!services_.writes) services_.writes = RowWrites::of(list.store());
    if (!services_.trasher)
        services_.trasher = BinMover::defaultTrasher(FreedesktopTrash::Folders::moved);
    connect(&list, &ListViewModel::checkedChanged, this, [this] {
        if (didChangeChecks) didChangeChecks();
    });
}

RowActions::~RowActions() = default;

template <class Work, class Apply>
void RowActions::runJob(Work work, Apply apply) {
    // Counts a job from its start until just before its outcome is applied. `apply` may start
    // another job, as checkAll() does, which raises the count again before jobFinished() is
    // emitted; a listener should therefore look at the count and not take the signal as the end of
    // the work.
    ++pendingJobs_;
    runInBackground(pool_, this, std::move(work), [this, apply = std::move(apply)](auto result) {
        --pendingJobs_;
        apply(std::move(result));
        emit jobFinished();
    });
}

bool RowActions::isLocked() const {
    return list_.isScanning() || list_.isReadOnly();
}

// The caller has to keep the returned access for as long as it touches the files, and calls stop()
// when it is done.
std::unique_ptr<ScopedAccess> RowActions::scopedAccess(const RowTargets& targets) const {
    return std::make_unique<ScopedAccess>(rowActionPaths(targets), rowActionRoots(targets),
                                          app_.folderAccess());
}

// ---- The menu ----

std::vector<RowMenuItem> RowActions::buildRowMenu(const RowTargets& targets) {
    MenuRows menu{RowTargetPages(targets), targets, false};
    const auto& checked = list_.checked();
    // The test for emptiness comes first because a check over no rows at all would have nothing to
    // contradict it, and an empty selection must not count as checked.
    menu.allChecked = !targets.empty() &&
                      menu.rows.everyRowID([&checked](RowID id) { return checked.count(id) > 0; });
    return buildRowMenu(menu);
}

void RowActions::menuRows(RowTargetPages rows, std::function<void(MenuRows)> done) {
    // `done` may run before this call returns, for no rows or for targets in hand, or later from a
    // job. Callers must be ready for both.
    if (rows.empty()) return done({});
    if (const RowTargets* targets = rows.targets()) {
        MenuRows menu{rows, *targets, false};
        const auto& checked = list_.checked();
        menu.allChecked = rows.everyRowID([&checked](RowID id) { return checked.count(id) > 0; });
        return done(std::move(menu));
    }
    // The first page read and the checks looked up on the pool: a million
    // lookups take the main thread too long.
    runJob(
        [store = list_.store(), rows, checked = list_.sharedChecked()]() mutable {
            MenuRows menu;
            menu.firstPage = rows.page(*store, 0);
            // Looks in the checks as they were shared when the job began; a check changed during
            // the read is not seen here.
            menu.allChecked =
                rows.everyRowID([&checked](RowID id) { return checked->count(id) > 0; });
            // `rows` is moved last because the page and the check test above still use it.
            menu.rows = std::move(rows);
            return menu;
        },
        [this, done = std::move(done)](BackgroundResult<MenuRows> result) {
            // After a failed read the error is shown and `done` still gets an empty menu, so a
            // caller waiting for it is not left hanging.
            if (result.error) {
                app_.presentError(row_texts::kSelectedReadFailed, exceptionText(result.error));
                return done({});
            }
            done(std::move(*result.value));
        });
}

std::vector<RowMenuItem> RowActions::buildRowMenu(const MenuRows& menu) {
    const RowTargetPages& rows = menu.rows;
    RowMenuFacts facts;
    facts.count = rows.size();
    const auto& checked = list_.checked();
    // Targets in hand may be tree folders without a row, so they have to be looked at one by one.
    // Rows held as ids are rows by definition.
    if (const RowTargets* targets = rows.targets())
        facts.anyRow = std::any_of(targets->begin(), targets->end(), [](const RowTarget& target) {
            return target.rowID.has_value();
        });
    else
        facts.anyRow = !rows.empty();
    facts.allChecked = menu.allChecked;
    // Both sizes are tested: a single row that has vanished since leaves `rows` at 1 but the first
    // page empty, and front() would then be undefined.
    facts.onlyTargetHasRow =
        rows.size() == 1 && menu.firstPage.size() == 1 && menu.firstPage.front().rowID.has_value();
    facts.treeLayout = list_.layout() == ListViewModel::Layout::tree;
    facts.scanning = list_.isScanning();
    facts.readOnly = list_.isReadOnly();
    facts.checkedCount = checked.size();

    std::vector<RowMenuItem> items = rowMenuItems(facts);
    // The rows shared by every item, held as slim as they came: a
    // selection may hold a million rows. The entries that act on every
    // path read them when chosen; the first page serves the others.
    auto first = std::make_shared<const RowTargets>(menu.firstPage);
    QPointer<RowActions> weak(this);
    // A menu can stay open longer than this object lives. Each bound action looks at the weak
    // pointer when it is chosen and does nothing if the object is gone.
    auto bind = [weak](auto call) -> std::function<void()> {
        return [weak, call] {
            if (weak) call(*weak);
        };
    };
    // Picks the cheapest way to have every target: those in hand, else the first page when it is
    // the only one, else a read of all pages on the pool. In the last case the command runs some
    // time after the choice, hence the second weak pointer.
    auto onAll = [bind, rows, first](void (RowActions::*act)(const RowTargets&)) {
        return bind([rows, first, act](RowActions& a) {
            if (const RowTargets* targets = rows.targets()) return (a.*act)(*targets);
            if (rows.pageCount() <= 1) return (a.*act)(*first);
            QPointer<RowActions> self(&a);
            a.targetsOfRows(rows, [self, act](RowTargets targets) {
                if (self) ((*self).*act)(targets);
            });
        });
    };
    for (RowMenuItem& item : items) {
        // Separators and disabled items keep an empty action, so whoever runs an item must not
        // call it without a test.
        if (item.isSeparator() || !item.enabled) continue;
        switch (item.command) {
            case RowCommand::separator:
                break;
            case RowCommand::open:
                item.action = bind([first](RowActions& a) { a.open(*first); });
                break;
            case RowCommand::reveal:
                item.action = onAll(&RowActions::reveal);
                break;
            case RowCommand::revealInTree:
                // The first page may be empty when its rows are gone, so front() is guarded.
                item.action = bind([first](RowActions& a) {
                    if (!first->empty()) a.revealInTree(first->front());
                });
                break;
            case RowCommand::preview:
                item.action = bind([](RowActions& a) {
                    if (a.togglePreview) a.togglePreview();
                });
                break;
            case RowCommand::copyNames:
                item.action = onAll(&RowActions::copyNames);
                break;
            case RowCommand::copyPaths:
                item.action = onAll(&RowActions::copyPaths);
                break;
            case RowCommand::copyFiles:
                item.action = onAll(&RowActions::copyFiles);
                break;
            case RowCommand::check:
            case RowCommand::uncheck: {
                const bool check = item.command == RowCommand::check;
                item.action =
                    bind([rows, check](RowActions& a) { a.setRowsChecked(rows.rowIDs(), check); });
                break;
            }
            case RowCommand::checkAll:
                item.action = bind([](RowActions& a) { a.checkAll(); });
                break;
            case RowCommand::uncheckAll:
                item.action = bind([](RowActions& a) { a.uncheckAll(); });
                break;
            case RowCommand::remove:
                item.action = bind([rows](RowActions& a) { a.removeRowsFromList(rows.rowIDs()); });
                break;
            case RowCommand::moveToBin:
                item.action = bind([rows](RowActions& a) { a.moveRowsToBin(rows); });
                break;
            case RowCommand::newList:
                item.action = bind([rows](RowActions& a) {
                    // Collecting the rows under folders can go through a job, so the pointer is
                    // tested again when the ids arrive.
                    QPointer<RowActions> self(&a);
                    auto make = [self](std::vector<RowID> ids) {
                        if (self) self->newListFromItems(std::move(ids), std::nullopt, true);
                    };
                    // Folders of the tree without a row of their own bring
                    // the rows under them.
                    if (const RowTargets* targets = rows.targets()) return a.rowIDs(*targets, make);
                    make(rows.rowIDs());
                });
                break;
            case RowCommand::newListFromChecked:
                item.action = bind([](RowActions& a) {
                    QPointer<RowActions> self(&a);
                    a.checkedIDs([self](std::vector<RowID> ids) {
                        if (self) self->newListFromItems(std::move(ids), std::nullopt, true);
                    });
                });
                break;
            case RowCommand::removeChecked:
                item.action = bind([](RowActions& a) { a.removeChecked(); });
                break;
            case RowCommand::moveCheckedToBin:
                item.action = bind([](RowActions& a) { a.moveCheckedToBin(); });
                break;
        }
    }
    return items;
}

// ---- Keys ----

bool RowActions::handleKey(int key, Qt::KeyboardModifiers modifiers, const SelectedRows& selected) {
    // The return value says whether the key was one of the table's, not whether anything happened:
    // the remove and Trash keys return true on a locked list too, where they do nothing.
    const RowKeyAction action = rowKeyAction(key, modifiers);
    QPointer<RowActions> weak(this);
    switch (action) {
        case RowKeyAction::none:
            return false;
        case RowKeyAction::enclosingFolder:
            if (list_.scope()) {
                // A folder without a parent, or a scope whose folder isn't known, leads to an
                // empty scope, which shows the list without a folder restriction.
                const std::optional<FolderNode>& folder = list_.scopeFolder();
                list_.setScope(folder ? folder->parentID : std::nullopt);
            }
            return true;
        case RowKeyAction::activate:
            selected([weak](RowTargetPages rows) {
                // The selection may be delivered later, so both this object and the rows are
                // tested on arrival.
                if (!weak || rows.empty()) return;
                auto apply = [weak](const RowActionOpened& opened) {
                    if (!weak || opened.targets.empty()) return;
                    // A single row goes through activate(), which enters a folder; several rows go
                    // straight to open(), with folders already left out.
                    if (opened.single) return weak->activate(opened.targets.front());
                    weak->open(opened.targets);
                };
                std::shared_ptr<FileStore> store = weak->list_.store();
                // Targets in hand need no store read, so they are handled at once without a job.
                if (rows.targets()) return apply(rowActionOpened(*store, rows, kMostOpened));
                weak->runJob([store, rows] { return rowActionOpened(*store, rows, kMostOpened); },
                             [apply](BackgroundResult<RowActionOpened> result) {
                                 // A failed read shows no message here; the key simply opens
                                 // nothing.
                                 if (!result.error) apply(*result.value);
                             });
            });
            return true;
        case RowKeyAction::preview:
            if (togglePreview) togglePreview();
            return true;
        case RowKeyAction::remove:
            if (!isLocked())
                selected([weak](RowTargetPages rows) {
                    if (weak) weak->removeRowsFromList(rows.rowIDs());
                });
            return true;
        case RowKeyAction::moveToBin:
            if (!isLocked())
                selected([weak](RowTargetPages rows) {
                    if (weak) weak->moveRowsToBin(std::move(rows));
                });
            return true;
    }
    return false;
}

// ---- Open, reveal, copy ----

void RowActions::activate(const RowTarget& target) {
    if (!target.isFolder) return open({target});
    // A target that carries its folder id enters it at once; without one the id has to be looked
    // up by path on the pool.
    if (target.folderID) return list_.setScope(target.folderID);
    // Remembered so that the answer can be matched with the list it was asked for.
    const ListID listID = list_.listID();
    std::shared_ptr<FileStore> store = list_.store();
    runJob(
        [store, listID, path = target.url] { return store->folders().folderAtPath(listID, path); },
        [this, listID](BackgroundResult<std::optional<FolderNode>> result) {
            // The lookup's answer is dropped if it failed, found no folder, or if another list is
            // open by now, whose folder ids would mean something else. The error is tested first
            // because there is no value to look at after one.
            if (result.error || !*result.value || list_.listID() != listID) return;
            list_.setScope((*result.value)->id);
        });
}

void RowActions::open(const RowTargets& targets) {
    if (targets.empty() || !services_.desktop) return;
    // Copies at most kMostOpened targets, so a huge selection neither starts a flood of programs
    // nor opens access to folders that aren't needed.
    const RowTargets first(targets.begin(),
                           targets.begin() + std::min(targets.size(), kMostOpened));
    // Held across the calls below and stopped once they return, so a program that is still
    // starting must not depend on it.
    auto access = scopedAccess(first);
    for (const RowTarget& target : first) services_.desktop->open(target.url);
    access->stop();
}

void RowActions::reveal(const RowTargets& targets) {
    if (targets.empty() || !services_.desktop) return;
    auto access = scopedAccess(targets);
    services_.desktop->revealAll(rowActionPaths(targets));
    access->stop();
}

void RowActions::revealInTree(const RowTarget& target) {
    if (!target.rowID) return;
    // Selection and reveal request are set before the layout switches, so a tree that appears
    // through the switch can already find them.
    list_.setSelection({*target.rowID});
    // Setting the request again to the row it already names is skipped.
    if (list_.revealRequest() != target.rowID) list_.setRevealRequest(target.rowID);
    if (list_.layout() != ListViewModel::Layout::tree) list_.setLayout(ListViewModel::Layout::tree);
}

void RowActions::copyNames(const RowTargets& targets) {
    if (!services_.desktop) return;
    std::string text;
    for (const RowTarget& target : targets) {
        // The line break goes in front of a name, not after it, so the copied text has no trailing
        // newline to run a pasted line in a terminal.
        if (!text.empty()) text += '\n';
        text += FilePath(std::string(target.url.lastComponent())).text();
    }
    services_.desktop->copyText(text);
}

void RowActions::copyPaths(const RowTargets& targets) {
    if (!services_.desktop) return;
    std::string text;
    for (const RowTarget& target : targets) {
        if (!text.empty()) text += '\n';
        text += target.url.text();
    }
    services_.desktop->copyText(text);
}

void RowActions::copyFiles(const RowTargets& targets) {
    if (!services_.desktop) return;
    auto access = scopedAccess(targets);
    services_.desktop->copyFiles(rowActionPaths(targets));
    access->stop();
}

// ---- Checks ----

void RowActions::showCheckColumn() {
    ColumnLayoutStore& columns = app_.columns();
    // Returns before writing when the column is already there, so checking a row does not store
    // the same layout again.
    if (columns.currentLayout().checkColumn == true) return;
    ColumnLayout layout = columns.currentLayout();
    layout.checkColumn = true;
    columns.setCurrentLayout(layout);
}

void RowActions::setChecked(const RowTargets& targets, bool check) {
    // Folders without a row of their own are dropped here; use rowIDs() first when the rows below
    // them are meant.
    setRowsChecked(rowActionOwnIDs(targets), check);
}

void RowActions::setRowsChecked(const std::vector<RowID>& ids, bool check) {
    list_.changeChecked(ids, check);
    // Checking brings the check column into view, as the marks would otherwise be invisible;
    // unchecking leaves the columns alone.
    if (check) showCheckColumn();
    if (didChangeChecks) didChangeChecks();
}

void RowActions::checkAll() {
    // A million rows make a set too slowly for the main thread, and even
    // copying their ids takes milliseconds: the pool reads the rows the
    // list shares and builds the set.
    std::shared_ptr<const std::vector<RowID>> ids = list_.sharedOrderedIDs();
    // Taken together with the ids, to tell later whether they still describe the list. If it was 7
    // at the start and is 8 when the set is ready, the set is discarded and the work starts over.
    const int64_t version = list_.version();
    runJob(
        [ids = std::move(ids)]() mutable {
            ListViewModel::RowSet all(ids->begin(), ids->end());
            // Lets go of the ids while still on the pool: if the list has replaced them meanwhile,
            // this was the last reference and a large vector is freed here instead of on the main
            // thread.
            ids.reset();
            return all;
        },
        [this, version](BackgroundResult<ListViewModel::RowSet> result) {
            if (result.error) return;
            // The rows changed meanwhile (a refresh, a scan's growth):
            // every row of the new ones is checked instead.
            if (list_.version() != version) return checkAll();
            // The finished set is moved in, so the main thread copies no ids. It replaces earlier
            // checks instead of adding to them.
            list_.setChecked(std::move(*result.value));
            showCheckColumn();
            if (didChangeChecks) didChangeChecks();
        });
}

void RowActions::uncheckAll() {
    list_.setChecked({});
    if (didChangeChecks) didChangeChecks();
}

// ---- Rows and targets ----

void RowActions::rowIDs(const RowTargets& targets, std::function<void(std::vector<RowID>)> done) {
    // The rows of the targets themselves come first, followed by the rows under folders that have
    // none, folder by folder in the order of the targets.
    std::vector<RowID> ids = rowActionOwnIDs(targets);
    std::vector<FolderID> folders;
    for (const RowTarget& target : targets)
        if (!target.rowID && target.isFolder && target.folderID)
            folders.push_back(*target.folderID);
    // Without such folders nothing has to be read and `done` runs before this call returns.
    if (folders.empty()) return done(std::move(ids));
    std::shared_ptr<FileStore> store = list_.store();
    runJob(
        [store, list = list_.listID(), ids = std::move(ids), folders]() mutable {
            for (FolderID folder : folders) {
                // Caught per folder, so one that fails does not cost the rows already gathered or
                // those of the folders after it.
                try {
                    const std::vector<RowID> under = rowActionRowsUnder(*store, list, folder);
                    ids.insert(ids.end(), under.begin(), under.end());
                } catch (...) {
                    // A folder whose rows can't be read adds nothing.
                }
            }
            return ids;
        },
        [done = std::move(done)](BackgroundResult<std::vector<RowID>> result) {
            if (!result.error) done(std::move(*result.value));
        });
}

void RowActions::targetsOf(std::vector<RowID> ids, TargetsDone done) {
    // With no ids `done` runs at once, otherwise from the job. A failed read gives it empty
    // targets without a message, so the caller can't tell failure from rows that are gone.
    if (ids.empty()) return done({});
    std::shared_ptr<FileStore> store = list_.store();
    runJob([store, ids = std::move(ids),
            list = list_.listID()] { return rowActionReadTargets(*store, list, ids); },
           [done = std::move(done)](BackgroundResult<RowTargets> result) {
               done(result.error ? RowTargets{} : std::move(*result.value));
           });
}

void RowActions::targetsOfRows(std::shared_ptr<const std::vector<RowID>> view, RowRanges ranges,
                               TargetsDone done) {
    if (!view || ranges.empty()) return done({});
    std::shared_ptr<FileStore> store = list_.store();
    runJob(
        [store, view = std::move(view), ranges = std::move(ranges), list = list_.listID()] {
            std::vector<RowID> ids;
            // Both ends of a range count, and what lies outside the view is cut off: with 10 rows,
            // -1 to 2 gives rows 0, 1, 2 and 8 to 12 gives 8 and 9. This matters because a
            // selection can be older than the view it is applied to.
            for (const auto& [first, last] : ranges)
                for (int row = std::max(first, 0); row <= last && row < int(view->size()); ++row)
                    ids.push_back((*view)[size_t(row)]);
            return rowActionReadTargets(*store, list, ids);
        },
        [done = std::move(done)](BackgroundResult<RowTargets> result) {
            done(result.error ? RowTargets{} : std::move(*result.value));
        });
}

void RowActions::selectedRows(std::shared_ptr<const std::vector<RowID>> view, RowRanges ranges,
                              RowsDone done) {
    if (!view || ranges.empty()) return done({});
    // Reads nothing from the store: it only turns row numbers into ids, which can still be slow
    // for a large selection. Rows that are gone are therefore found later, when the pages are
    // read.
    runJob(
        [view = std::move(view), ranges = std::move(ranges), list = list_.listID()] {
            std::vector<RowID> ids;
            for (const auto& [first, last] : ranges)
                for (int row = std::max(first, 0); row <= last && row < int(view->size()); ++row)
                    ids.push_back((*view)[size_t(row)]);
            // push_back may have reserved far more than was used, and these ids can live as long
            // as a menu or a question.
            ids.shrink_to_fit();
            return RowTargetPages(list, std::move(ids));
        },
        [done = std::move(done)](BackgroundResult<RowTargetPages> result) {
            done(result.error ? RowTargetPages() : std::move(*result.value));
        });
}

void RowActions::targetsOfRows(RowTargetPages rows, TargetsDone done) {
    // Targets in hand are passed on directly, before the test for emptiness and without a job.
    if (const RowTargets* targets = rows.targets()) return done(*targets);
    if (rows.empty()) return done({});
    runJob(
        [store = list_.store(), rows = std::move(rows)] {
            RowTargets targets;
            targets.reserve(rows.size());
            // Pages are read in order, so the targets keep the order of the rows. Rows gone by now
            // can make the result shorter than the reserved size.
            for (size_t page = 0; page < rows.pageCount(); ++page)
                for (RowTarget& target : rows.page(*store, page))
                    targets.push_back(std::move(target));
            return targets;
        },
        [done = std::move(done)](BackgroundResult<RowTargets> result) {
            done(result.error ? RowTargets{} : std::move(*result.value));
        });
}

void RowActions::binTargetsOfRows(RowTargetPages rows, std::function<void(BinTargets)> done) {
    if (const RowTargets* targets = rows.targets()) return done(binTargetsOf(*targets));
    if (rows.empty()) return done({});
    runJob(
        [store = list_.store(), rows = std::move(rows), list = list_.listID()] {
            // The ids are copied here, not on the main thread.
            return rowActionBinTargets(*store, list, rows.rowIDs());
        },
        [this, done = std::move(done)](BackgroundResult<BinTargets> result) {
            // Shows the error and passes on empty bin targets. moveTargetsToBin() returns on
            // those, so a failed read never leads to a question about nothing.
            if (result.error) {
                app_.presentError(row_texts::kSelectedReadFailed, exceptionText(result.error));
                return done({});
            }
            done(std::move(*result.value));
        });
}

void RowActions::checkedIDs(std::function<void(std::vector<RowID>)> done) {
    if (list_.checked().empty()) return done({});
    // Works on the checks as shared at this moment; later clicks do not change the ids delivered.
    // If the job fails, `done` is not called, so nothing may depend on it as a signal that the
    // work ended.
    runJob([checked = list_.sharedChecked()] { return ListViewModel::sortedIDs(*checked); },
           [done = std::move(done)](BackgroundResult<std::vector<RowID>> result) {
               if (!result.error) done(std::move(*result.value));
           });
}

void RowActions::checkedBinTargets(std::function<void(BinTargets)> done) {
    if (list_.checked().empty()) return done({});
    std::shared_ptr<FileStore> store = list_.store();
    runJob(
        [store, shared = list_.sharedChecked(), list = list_.listID()]() mutable {
            // The checks are shared, not copied, on the main thread; their
            // ids are listed here, in ascending order as the store keeps
            // them.
            std::vector<RowID> ids = ListViewModel::sortedIDs(*shared);
            // Gives up the set before the long read below. If the list has moved on to another
            // set, this one is freed here on the pool and not kept beside its copy of ids.
            shared.reset();
            return rowActionBinTargets(*store, list, std::move(ids));
        },
        [this, done = std::move(done)](BackgroundResult<BinTargets> result) {
            if (result.error) {
                app_.presentError(row_texts::kCheckedReadFailed, exceptionText(result.error));
                return done({});
            }
            done(std::move(*result.value));
        });
}

void RowActions::moveRowsToBin(RowTargetPages rows) {
    // Tests the lock before the facts are read, to save a useless read. moveTargetsToBin() tests
    // it again, because a scan may start in the meantime.
    if (rows.empty() || isLocked() || !services_.prompts) return;
    QPointer<RowActions> self(this);
    binTargetsOfRows(std::move(rows), [self](BinTargets bin) {
        if (self) self->moveTargetsToBin(std::move(bin));
    });
}

void RowActions::moveCheckedToBin() {
    QPointer<RowActions> self(this);
    checkedBinTargets([self](BinTargets checked) {
        if (!self) return;
        // Read out beforehand because the same call moves `checked`, and C++ doesn't fix which
        // argument is set up first.
        const int64_t bytes = checked.fileBytes;
        self->moveTargetsToBin(std::move(checked), "checked items", bytes);
    });
}

void RowActions::removeChecked() {
    QPointer<RowActions> self(this);
    checkedIDs([self](std::vector<RowID> ids) {
        if (self) self->removeRowsFromList(std::move(ids));
    });
}

// ---- Removal ----

void RowActions::removeFromList(const RowTargets& targets) {
    removeRowsFromList(rowActionOwnIDs(targets));
}

void RowActions::removeRowsFromList(std::vector<RowID> ids) {
    // Tested when the ids arrive and not when the command was given, so a scan that began while
    // removeChecked() was listing them still stops the removal.
    if (ids.empty() || isLocked()) return;
    runJob([writes = services_.writes, ids = std::move(ids)] { return writes->capture(ids); },
           [this](BackgroundResult<RemovedRows> result) {
               if (result.error) {
                   app_.presentError(row_texts::kRemoveFailed, exceptionText(result.error));
                   return;
               }
               // A copy, because the result itself is moved into the undo entry below while the
               // ids are still needed for the view. The ids are those the writes report, not those
               // that were asked for.
               const std::vector<RowID> removed = result.value->ids;
               applyRowRemoval(&list_, &app_, removed);
               if (didRemoveRows) didRemoveRows(removed);
               registerRemovalUndo(std::move(*result.value));
           });
}

void RowActions::registerRemovalUndo(RemovedRows removed) {
    // A removal that took no rows leaves no undo step behind that would do nothing.
    if (!services_.pushUndo || removed.count() == 0) return;
    auto entry =
        std::make_unique<RemovalUndo>(&app_, &list_, services_.writes, pool_, std::move(removed));
    QPointer<RowActions> weak(this);
    // The undo entry can stay on its stack after this object is gone, so it reports back through a
    // weak pointer.
    entry->didRemoveRows = [weak](const std::vector<RowID>& ids) {
        if (weak && weak->didRemoveRows) weak->didRemoveRows(ids);
    };
    services_.pushUndo(std::move(entry));
}

// ---- The Trash ----

void RowActions::moveToBin(RowTargets targets, const std::string& noun,
                           std::optional<int64_t> totalBytes) {
    if (targets.empty() || isLocked() || !services_.prompts) return;
    // binTargetsOf() builds the facts from the targets in hand, without a store read, so the
    // question can be asked right away.
    moveTargetsToBin(binTargetsOf(std::move(targets)), noun, totalBytes);
}

void RowActions::moveTargetsToBin(BinTargets targets, const std::string& noun,
                                  std::optional<int64_t> totalBytes) {
    // `first` is needed to name the item in the question and is dereferenced below; it stays empty
    // when no row could be found.
    if (targets.size() == 0 || !targets.first || isLocked() || !services_.prompts) return;
    Alert alert;
    alert.message = row_texts::binQuestion(
        targets.size(), FilePath(std::string(targets.first->lastComponent())).text(), noun);
    // The size is mentioned on the strength of `totalBytes` alone. moveCheckedToBin() passes it,
    // while moveRowsToBin() leaves it to the default.
    alert.informativeText = row_texts::binInformativeText(totalBytes, targets.anyFolder());
    alert.buttons = {row_texts::kMoveToBinButton, row_texts::kCancelButton};
    alert.warning = true;
    // Held once, by the question and then by the job: a million checked
    // rows are neither copied nor freed on the main thread.
    auto held = std::make_shared<const BinTargets>(std::move(targets));
    QPointer<RowActions> weak(this);
    // Taken as a plain pointer because the answer may come after this object is gone, and even
    // then `held` has to be released on the pool.
    QThreadPool* pool = &pool_;
    services_.prompts->alert(alert, [weak, pool, held](AlertAnswer answer) mutable {
        // The lock is tested once more, since a scan can start while the question is open. Closing
        // the question or choosing another button than the first counts as a refusal.
        if (!weak || answer.button != AlertAnswer::kFirstButton || weak->isLocked()) {
            // An empty job whose sole purpose is to own `held`: the targets are freed when the
            // pool destroys it.
            pool->start([dropped = std::move(held)] {});
            return;
        }
        RowActions& self = *weak;
        // What the job reports back. Refused files and a failed removal of rows are ordinary
        // results here, while an exception from the job arrives as `result.error`.
        struct Moved {
            std::vector<RowID> ids;
            // The first refusals (name, reason) and their count: a million
            // rows may be refused.
            std::vector<std::pair<std::string, std::string>> refusals;
            size_t refused = 0;
            std::optional<std::string> removeFailure;
        };
        // Copied on the main thread before the job starts, because the job must not read the
        // list's info, which can change under it.
        std::vector<FilePath> roots;
        if (self.list_.info()) roots = self.list_.info()->roots;
        // A scan of a tracked folder is the record of what its folder held:
        // the files move, their rows stay for the comparisons and histories
        // that read it; the next scan finds them gone.
        const bool keepsRows = keepsRowsOfTrashedFiles(self.list_.info());
        // The targets are read, and the folders to open found, on the
        // pool a page at a time, as everything else a million targets
        // need: the folder access works on its own copy (it keeps nothing
        // but the thread-safe preferences).
        self.runJob(
            [held = std::move(held), store = self.list_.store(), list = self.list_.listID(),
             roots = std::move(roots), keepsRows, trasher = self.services_.trasher,
             writes = self.services_.writes,
             folderAccess = std::make_shared<FolderAccess>(self.app_.folderAccess())] {
                const ListedTrash trash(*store, list, roots, trasher);
                // The function passed in opens the folders for one page of targets. Its
                // shared_ptr<void> hides the type from ListedTrash and keeps the access alive for
                // as long as that holds it.
                ListedTrash::Moved taken = trash.moveRows(
                    *held,
                    [&folderAccess](const RowTargets& page) -> std::shared_ptr<void> {
                        return std::make_shared<ScopedAccess>(rowActionPaths(page),
                                                              rowActionRoots(page), *folderAccess);
                    },
                    row_texts::kMostBinRefusalsListed);
                Moved moved;
                moved.refusals = std::move(taken.refusals);
                moved.refused = taken.refused;
                if (!taken.ids.empty()) {
                    // The files are in the Trash by now, so a failure to remove their rows is
                    // caught apart from the rest: letting it escape would lose the refusals as
                    // well.
                    try {
                        if (!keepsRows) writes->remove(taken.ids);
                        // Filled after the removal has succeeded. If remove() throws, `ids` stays
                        // empty and the view keeps showing rows that the store still has.
                        moved.ids = std::move(taken.ids);
                    } catch (const std::exception& e) {
                        moved.removeFailure = e.what();
                    }
                }
                return moved;
            },
            [weak](BackgroundResult<Moved> result) {
                if (!weak) return;
                RowActions& self = *weak;
                if (result.error)
                    return self.app_.presentError(row_texts::kBinFailed,
                                                  exceptionText(result.error));
                const Moved& moved = *result.value;
                // These three outcomes are independent, so one move can report failed row removal
                // or take rows out of the view, and list refused files besides.
                if (moved.removeFailure)
                    self.app_.presentError(row_texts::kRemoveFailed, *moved.removeFailure);
                if (!moved.ids.empty()) {
                    applyRowRemoval(&self.list_, &self.app_, moved.ids);
                    if (self.didRemoveRows) self.didRemoveRows(moved.ids);
                }
                // Uses the count and not the size of `refusals`, which stops growing at
                // kMostBinRefusalsListed.
                if (moved.refused > 0)
                    self.app_.presentError(
                        row_texts::binFailureMessage(moved.refused),
                        row_texts::binRefusalsText(moved.refusals, moved.refused));
            });
    });
}

// ---- New list ----

void RowActions::newListFromItems(std::vector<RowID> ids, std::optional<FileQuery> query,
                                  bool folderContents) {
    // Tests for a running scan and not isLocked(), as making a new list takes nothing out of this
    // one: a read-only list can serve as the source.
    if (ids.empty() || list_.isScanning() || !services_.prompts) return;
    std::optional<std::string> listName;
    if (list_.info()) listName = list_.info()->name;
    // Serves twice: as the text the field starts with and, in the answer, as what newListName()
    // gets beside the typed text.
    const std::string defaultName = row_texts::newListDefaultName(listName, ids.size());
    Alert alert;
    alert.message = row_texts::kNewListTitle;
    alert.informativeText = row_texts::newListInformativeText(ids.size(), folderContents);
    alert.buttons = {row_texts::kCreateButton, row_texts::kCancelButton};
    alert.field = Alert::NameField{defaultName, {}, kNameFieldWidth, kNameFieldHeight};
    QPointer<RowActions> weak(this);
    // The ids and the query live in the callback while the question is open. It is mutable so that
    // both can be moved on, which makes it good for one answer.
    services_.prompts->alert(
        alert, [weak, defaultName, ids = std::move(ids), query = std::move(query),
                folderContents](AlertAnswer answer) mutable {
            if (!weak || answer.button != AlertAnswer::kFirstButton) return;
            // A scan may have begun while the name was being typed, so the test from the start is
            // repeated.
            if (weak->list_.isScanning()) return;
            weak->app_.makeListFromRows(row_texts::newListName(answer.fieldText, defaultName),
                                        weak->list_.listID(), std::move(ids), std::move(query),
                                        folderContents);
        });
}

}  // namespace kel
