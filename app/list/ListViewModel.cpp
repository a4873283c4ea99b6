/*
 * Holds the state of one open list and reads its rows again when that state changes. Setters
 * ignore equal values, store new ones and emit a signal; those that change the view also call
 * scheduleRefresh, which gathers several changes into one read. startRefresh takes a snapshot of
 * the view and the selection and reads on a pool thread. applyRefresh then takes the result on the
 * main thread, swaps in the rows, narrows the selection, and starts over if something changed
 * meanwhile. Large row sets are shared by pointer, and their last owner is dropped on the pool.
 */
#include "app/list/ListViewModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <utility>

#include "model/Json.h"
#include "model/Text.h"
#include "platform/Log.h"
#include "store/FileStore.h"

namespace kel {
namespace {

// loadListSort reads this key and applyUserSort writes it, so a change to it loses the remembered
// sort.
constexpr const char* kListSortKey = "ListSort";
constexpr const char* kLogCategory = "list";

// A steady clock, so that setting the system time during a refresh can't make its duration
// negative or too long.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs `body` on the main thread, after the current work.
template <class F>
void postToMainThread(F&& body) {
    // The application object is the receiver, so the body runs even if the model has been
    // destroyed by then. That is why callers capture a QPointer and test it inside the body.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(body),
                              Qt::QueuedConnection);
}

// Drops a large value on a pool thread: freeing a set of a million rows
// takes tens of milliseconds the main thread should not spend.
template <class T>
void releaseInBackground(std::shared_ptr<T> value) {
    // Callers move their pointer in: a count above one means someone else still holds the value,
    // so dropping this reference frees nothing and needs no job.
    if (!value || value.use_count() > 1) return;
    ListViewModel::backgroundPool().start([value]() mutable { value.reset(); });
}

}  // namespace

// What the pool thread hands to applyRefresh. `succeeded` tells a view without rows from a failed
// read, as both leave `ids` empty. The snapshot's pointer travels along so that applyRefresh can
// see whether the selection was replaced in the meantime.
struct ListViewModel::RefreshResult {
    bool succeeded = false;
    std::vector<RowID> ids;
    ViewTotals totals;
    RowSet kept;  // the snapshot's selected rows that are in `ids`
    std::shared_ptr<const RowSet> snapshotSelection;
};

std::shared_ptr<const ListViewReads> ListViewReads::store() {
    // Built on first use and shared from then on. The functions get the file store as an argument
    // and keep no state, so one object can serve several models.
    static const std::shared_ptr<const ListViewReads> reads = [] {
        auto r = std::make_shared<ListViewReads>();
        r->ids = [](FileStore& s, const ViewSpec& v, const CancellationToken& cancel) {
            return s.views().viewIDs(v, cancel);
        };
        r->totals = [](FileStore& s, const ViewSpec& v, const CancellationToken& cancel) {
            return s.views().viewTotals(v, cancel);
        };
        r->unreadableFolders = [](FileStore& s, ListID l) {
            return s.history().unreadableFolders(l);
        };
        return r;
    }();
    return reads;
}

std::string_view ListViewModel::layoutRawValue(Layout layout) {
    switch (layout) {
        case Layout::list:
            return "list";
        case Layout::tree:
            return "tree";
        case Layout::grouped:
            return "grouped";
        case Layout::gallery:
            return "gallery";
        case Layout::insights:
            return "insights";
    }
    // Reached only by a value outside the enum, since the switch returns for each named layout.
    return "list";
}

std::optional<ListViewModel::Layout> ListViewModel::layoutFromRawValue(std::string_view text) {
    // Compares with layoutRawValue instead of keeping a second table, so the two directions can't
    // drift apart. Text that matches no layout exactly gives none.
    for (Layout layout : allLayouts)
        if (layoutRawValue(layout) == text) return layout;
    return std::nullopt;
}

QThreadPool& ListViewModel::backgroundPool() {
    // Not Qt's global pool: painting splits large fills over that pool and
    // waits for them, so a long read queued there would stall every repaint.
    static QThreadPool pool;
    return pool;
}

std::vector<QuerySort> ListViewModel::loadListSort(const Preferences& preferences) {
    // The stored sort is taken whole or not at all. Missing data, text that can't be parsed, an
    // entry that isn't an object or an empty array all give this path sort; one bad entry also
    // discards the good keys before it.
    const std::vector<QuerySort> fallback{QuerySort{ColumnID::path, true}};
    std::optional<std::string> data = preferences.data(kListSortKey);
    if (!data) return fallback;
    try {
        Json array = parseJson(*data);
        if (!array.is_array()) return fallback;
        std::vector<QuerySort> sort;
        for (const Json& key : array) {
            if (!key.is_object()) return fallback;
            sort.push_back(QuerySort::fromJson(key));
        }
        return sort.empty() ? fallback : sort;
    } catch (const std::exception&) {
        return fallback;
    }
}

std::optional<std::string> ListViewModel::nameSearchQuery(std::string_view text) {
    return ViewSpec::nameSearchFromText(text);
}

ListViewModel::ListViewModel(std::shared_ptr<FileStore> store, ListID list,
                             std::optional<KelvaneInfo> info,
                             std::shared_ptr<Preferences> preferences,
                             std::shared_ptr<const ListViewReads> reads, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      listID_(list),
      preferences_(std::move(preferences)),
      reads_(reads ? std::move(reads) : ListViewReads::store()),
      selection_(std::make_shared<const RowSet>()),
      checked_(std::make_shared<RowSet>()) {
    // Assigned directly and not through setSort, so no signal is sent and no refresh is scheduled
    // for it.
    sort_ = loadListSort(*preferences_);
    setInfo(std::move(info));
    // Done before startRefresh, so the first read already follows the profile's choice about
    // folder rows.
    if (info_ && info_->profile) setIncludeFolderRows(info_->profile->includeFolders);
    // The setters above may have marked a refresh and queued its start. With the mark cleared,
    // that queued call returns without starting a second read.
    setRefreshPending(false);  // the first refresh starts at once
    startRefresh();
    // Needed even after setInfo, which returns early when there is no info and then starts no read
    // of the folders.
    reloadUnreadableFolders();
}

// A read still running has no one left to show its rows to. The rows are
// dropped on a pool thread, in one job: a closing list may hold a million
// of them, which the main thread should not spend tens of milliseconds
// freeing while the next list's screen is built.
ListViewModel::~ListViewModel() {
    // Only asks the read to stop. A result that still arrives is dropped, because the weak pointer
    // it carries is null by then.
    refreshCancellation_.cancel();
    backgroundPool().start([ids = std::move(orderedIDs_), selection = std::move(selection_),
                            checked = std::move(checked_)]() mutable {
        ids.reset();
        selection.reset();
        checked.reset();
    });
}

// ---- Assignments ----

void ListViewModel::setInfo(std::optional<KelvaneInfo> info) {
    if (info == info_) return;
    std::optional<KelvaneInfo::State> oldState;
    if (info_) oldState = info_->state;
    info_ = std::move(info);
    emit infoChanged();
    std::optional<KelvaneInfo::State> newState;
    if (info_) newState = info_->state;
    // Other changes of the info don't start a read. Going from no info to some info counts as a
    // change of state, because an empty optional differs from a filled one.
    if (oldState != newState) reloadUnreadableFolders();
}

void ListViewModel::setIsScanning(bool scanning) {
    if (scanning == isScanning_) return;
    isScanning_ = scanning;
    emit isScanningChanged();
}

void ListViewModel::setIsReadOnly(bool readOnly) {
    if (readOnly == isReadOnly_) return;
    isReadOnly_ = readOnly;
    emit isReadOnlyChanged();
}

void ListViewModel::setUnreadableFolders(std::vector<std::string> folders) {
    if (folders == unreadableFolders_) return;
    unreadableFolders_ = std::move(folders);
    emit unreadableFoldersChanged();
}

void ListViewModel::setLayout(Layout layout) {
    if (layout == layout_) return;
    layout_ = layout;
    emit layoutChanged();
}

void ListViewModel::setScope(std::optional<FolderID> scope) {
    if (scope == scope_) return;
    scope_ = scope;
    emit scopeChanged();
    emit viewSpecChanged();
    // Runs after scopeChanged, so a listener called directly by that signal still sees the folder
    // of the former scope. Once setScope returns, the folder and its parents belong to the new
    // scope.
    loadScopeFolder();
    scheduleRefresh();
}

// Takes the combined filter. One set here directly lasts until the quick or extra filter next
// changes, because recombineFilter then replaces it.
void ListViewModel::setFilter(std::optional<QueryFilter> filter) {
    if (filter == filter_) return;
    filter_ = std::move(filter);
    emit filterChanged();
    emit viewSpecChanged();
    scheduleRefresh();
}

void ListViewModel::setQuickFilter(QuickFilter quick) {
    if (quick == quickFilter_) return;
    quickFilter_ = std::move(quick);
    emit quickFilterChanged();
    recombineFilter();
}

void ListViewModel::setExtraFilter(std::optional<QueryFilter> extra) {
    if (extra == extraFilter_) return;
    extraFilter_ = std::move(extra);
    emit extraFilterChanged();
    recombineFilter();
}

void ListViewModel::recombineFilter() {
    // Both parts have to match. If the combination comes out equal to the present filter,
    // setFilter returns and no refresh follows.
    setFilter(QueryFilter::allOf({quickFilter_.queryFilter(), extraFilter_}));
}

// Name and id only label the filter; they are not part of the view spec, so changing them reads
// nothing.
void ListViewModel::setSmartFilterName(std::optional<std::string> name) {
    if (name == smartFilterName_) return;
    smartFilterName_ = std::move(name);
    emit smartFilterNameChanged();
}

void ListViewModel::setSmartFilterID(std::optional<Uuid> id) {
    if (id == smartFilterID_) return;
    smartFilterID_ = id;
    emit smartFilterIDChanged();
}

void ListViewModel::setSearchText(std::string text) {
    if (text == searchText_) return;
    searchText_ = std::move(text);
    emit searchTextChanged();
    emit viewSpecChanged();
    scheduleRefresh();
}

void ListViewModel::setSort(std::vector<QuerySort> sort) {
    if (sort == sort_) return;
    sort_ = std::move(sort);
    emit sortChanged();
    emit viewSpecChanged();
    scheduleRefresh();
}

void ListViewModel::setFoldersFirst(bool first) {
    if (first == foldersFirst_) return;
    foldersFirst_ = first;
    emit foldersFirstChanged();
    emit viewSpecChanged();
    scheduleRefresh();
}

void ListViewModel::setIncludeFolderRows(bool include) {
    if (include == includeFolderRows_) return;
    includeFolderRows_ = include;
    emit includeFolderRowsChanged();
    emit viewSpecChanged();
    scheduleRefresh();
}

void ListViewModel::setSelection(RowSet selection) {
    if (selection == *selection_) return;
    std::shared_ptr<const RowSet> previous = std::move(selection_);
    // A new set is made instead of changing the old one in place, because a running refresh may be
    // reading it on a pool thread. applyRefresh also relies on a changed selection having a new
    // pointer.
    selection_ = std::make_shared<const RowSet>(std::move(selection));
    releaseInBackground(std::move(previous));
    emit selectionChanged();
}

void ListViewModel::setChecked(RowSet checked) {
    if (checked == *checked_) return;
    releaseInBackground(std::exchange(checked_, std::make_shared<RowSet>(std::move(checked))));
    emit checkedChanged();
}

// Gives a set that may be changed in place, copying it first if someone else holds it. With two
// holders, this object goes on with the copy and the other keeps the rows it was given.
ListViewModel::RowSet& ListViewModel::ownChecked() {
    // Only the main thread hands out references, so a count of one can't
    // grow behind this test.
    if (checked_.use_count() > 1)
        releaseInBackground(std::exchange(checked_, std::make_shared<RowSet>(*checked_)));
    return *checked_;
}

void ListViewModel::insertChecked(RowID row) {
    // Tested before ownChecked, so that a row already checked doesn't cause a copy of a large
    // shared set.
    if (checked_->count(row)) return;
    ownChecked().insert(row);
    emit checkedChanged();
}

void ListViewModel::removeChecked(RowID row) {
    if (!checked_->count(row)) return;
    ownChecked().erase(row);
    emit checkedChanged();
}

void ListViewModel::changeChecked(const std::vector<RowID>& rows, bool check) {
    const auto differs = [&](RowID row) { return bool(checked_->count(row)) != check; };
    // Sends one signal for the whole batch, or none if nothing would change. With row 3 checked,
    // checking rows 3 and 5 goes on because 5 differs, and inserting 3 again has no effect.
    if (std::none_of(rows.begin(), rows.end(), differs)) return;
    RowSet& own = ownChecked();
    for (RowID row : rows) {
        if (check)
            own.insert(row);
        else
            own.erase(row);
    }
    emit checkedChanged();
}

std::vector<RowID> ListViewModel::sortedIDs(const RowSet& rows) {
    std::vector<RowID> ids(rows.begin(), rows.end());
    // Sorting makes the result independent of the order in which the set yields its rows.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void ListViewModel::setGroupBy(GroupBy group) {
    if (group == groupBy_) return;
    groupBy_ = group;
    emit groupByChanged();
}

void ListViewModel::setSelectedFolders(FolderSet folders) {
    if (folders == selectedFolders_) return;
    selectedFolders_ = std::move(folders);
    emit selectedFoldersChanged();
}

void ListViewModel::setRevealRequest(std::optional<RowID> row) {
    if (row == revealRequest_) return;
    revealRequest_ = row;
    emit revealRequestChanged();
}

void ListViewModel::setDataGeneration(int64_t generation) {
    if (generation == dataGeneration_) return;
    dataGeneration_ = generation;
    emit dataGenerationChanged();
}

void ListViewModel::setLayoutIsLoading(bool loading) {
    if (loading == layoutIsLoading_) return;
    layoutIsLoading_ = loading;
    emit layoutIsLoadingChanged();
}

void ListViewModel::setIsRefreshing(bool refreshing) {
    if (refreshing == isRefreshing_) return;
    isRefreshing_ = refreshing;
    emit isRefreshingChanged();
}

// Pending means that a further read is wanted, refreshing that one is running. Both can be true at
// once, when the view changes during a read.
void ListViewModel::setRefreshPending(bool pending) {
    if (pending == refreshPending_) return;
    refreshPending_ = pending;
    emit refreshPendingChanged();
}

void ListViewModel::setAncestors(std::vector<FolderNode> ancestors) {
    if (ancestors == ancestors_) return;
    ancestors_ = std::move(ancestors);
    emit ancestorsChanged();
}

void ListViewModel::setScopeFolder(std::optional<FolderNode> folder) {
    if (folder == scopeFolder_) return;
    scopeFolder_ = std::move(folder);
    emit scopeFolderChanged();
}

ListViewModel::FilterState ListViewModel::filterState() const {
    // The combined filter is left out because restoring the quick and extra filters rebuilds it.
    // The search text is not part of this state.
    return FilterState{quickFilter_, extraFilter_, smartFilterID_, smartFilterName_};
}

void ListViewModel::restoreFilterState(const FilterState& state) {
    // Either of the first two calls may schedule a refresh; the pending mark joins them into one
    // read of the final filter.
    setQuickFilter(state.quick);
    setExtraFilter(state.extra);
    setSmartFilterID(state.smartID);
    setSmartFilterName(state.smartName);
}

bool ListViewModel::hasSavableFilter() const {
    // Search text made only of spaces and tabs doesn't count as something to save.
    return filter_.has_value() || !trimmedSpacesAndTabs(searchText_).empty();
}

void ListViewModel::toggleSmartFilter(const SmartFilter& smart) {
    // Choosing the active smart filter again switches it off, and the id decides this, not the
    // name. The quick filter and the search text are left as they are.
    if (smartFilterID_ == smart.id) {
        setSmartFilterID(std::nullopt);
        setSmartFilterName(std::nullopt);
        setExtraFilter(std::nullopt);
        return;
    }
    // The smart filter takes the place of the quick filter and the search text. These calls may
    // pass through in-between views, but a refresh never starts inside them, so the next one reads
    // the final state.
    setQuickFilter(QuickFilter());
    setSearchText(smart.search);
    setSmartFilterName(smart.name);
    setSmartFilterID(smart.id);
    setExtraFilter(smart.filter);
}

void ListViewModel::applyUserSort(std::vector<QuerySort> sort) {
    setSort(sort);
    // An empty sort is applied but not remembered, so a list opened later starts with the last
    // sort that had keys.
    if (sort.empty()) return;
    try {
        Json array = Json::array();
        for (const QuerySort& key : sort) array.push_back(key.toJson());
        preferences_->set(kListSortKey, PreferenceValue::data(array.dump()));
    } catch (const std::exception& e) {
        // A failure to save is only logged; the new sort is already in effect.
        log::error(kLogCategory, std::string("The sort couldn't be remembered: ") + e.what());
    }
}

// ---- Reads ----

ViewSpec ListViewModel::viewSpec() const {
    ViewSpec spec;
    spec.list = listID_;
    spec.scope = scope_;
    spec.filter = filter_;
    spec.nameSearch = nameSearchQuery(searchText_);
    spec.sort = sort_;
    spec.foldersFirst = foldersFirst_;
    spec.includeFolderRows = includeFolderRows_;
    // Stamped anew on each call, so two otherwise equal specs differ here. applyRefresh evens this
    // out before it compares.
    spec.now = TimePoint::now();
    return spec;
}

void ListViewModel::scheduleRefresh() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (refreshPending_) return;  // already wanted: started later with the state of then
    // Setting the filter, the search text and the sort in a row queues one start: the first call
    // gets here, the other two return above, and the read sees all three values.
    setRefreshPending(true);
    if (isRefreshing_) return;  // applyRefresh starts it
    // Queued with this object as receiver, so Qt drops the call if the model is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Another path may have started the read or cleared the mark since this was queued, as
            // the constructor and applyRefresh do.
            if (isRefreshing_ || !refreshPending_) return;
            setRefreshPending(false);
            startRefresh();
        },
        Qt::QueuedConnection);
}

void ListViewModel::startRefresh() {
    ViewSpec spec = viewSpec();
    // Sharing the pointer copies no rows and keeps the set alive while the pool thread reads it.
    std::shared_ptr<const RowSet> selection = selection_;
    const double start = steadySeconds();
    setIsRefreshing(true);

    QPointer<ListViewModel> weak(this);
    std::shared_ptr<FileStore> store = store_;
    std::shared_ptr<const ListViewReads> reads = reads_;
    const CancellationToken cancel = refreshCancellation_.token();
    // The job captures values and shared pointers but not `this`, since the model may be destroyed
    // while it runs. The weak pointer is only carried along here and is tested on the main thread.
    backgroundPool().start([weak, store, reads, spec, selection, start, cancel] {
        auto result = std::make_shared<RefreshResult>();
        try {
            result->ids = reads->ids(*store, spec, cancel);
            if (!selection->empty()) {
                // The kept rows are in both sets, so the smaller size is enough: three selected
                // rows in a view of a million reserve room for three.
                result->kept.reserve(std::min(selection->size(), result->ids.size()));
                for (RowID row : result->ids)
                    if (selection->count(row)) result->kept.insert(row);
            }
            result->totals = reads->totals(*store, spec, cancel);
            result->succeeded = true;
        } catch (const CancellationError&) {
            return;  // the list closed: nothing to apply
        } catch (const std::exception& e) {
            log::error(kLogCategory,
                       std::string("A view of the list couldn't be read: ") + e.what());
            // Starts again from an empty result, so ids read before the totals failed are not
            // shown without their totals.
            result = std::make_shared<RefreshResult>();
        }
        // Set on the failed result too, so that applyRefresh always gets a snapshot.
        result->snapshotSelection = selection;
        postToMainThread([weak, spec, start, result] {
            if (!weak) return;  // the list was closed: the result is dropped
            weak->applyRefresh(spec, start, *result);
        });
    });
}

void ListViewModel::applyRefresh(const ViewSpec& snapshot, double startSeconds,
                                 RefreshResult& result) {
    // Moved out so that this function decides when its hold on the old selection ends, which
    // matters for freeing the set on the pool.
    std::shared_ptr<const RowSet> snapshotSelection = std::move(result.snapshotSelection);
    setIsRefreshing(false);
    const double seconds = steadySeconds() - startSeconds;
    if (seconds != lastRefreshSeconds_) {
        lastRefreshSeconds_ = seconds;
        emit lastRefreshSecondsChanged();
    }
    // After a failed read both stay empty, so the view loses its rows and totals instead of
    // showing those of an earlier spec.
    std::optional<ViewTotals> totals;
    std::vector<RowID> ids;
    if (result.succeeded) {
        ids = std::move(result.ids);
        totals = result.totals;
    }
    if (ids != *orderedIDs_) {
        // The old rows are freed on the pool, or by the background work
        // that still holds them.
        std::shared_ptr<const std::vector<RowID>> old =
            std::exchange(orderedIDs_, std::make_shared<const std::vector<RowID>>(std::move(ids)));
        releaseInBackground(std::move(old));
        emit orderedIDsChanged();
    }
    if (totals != totals_) {
        totals_ = totals;
        emit totalsChanged();
    }
    // Counts applied refreshes, so it rises even when the rows and totals come out the same.
    ++version_;
    emit versionChanged();

    // A failed read leaves the selection alone: its `kept` is empty and would clear every row that
    // was selected before.
    if (result.succeeded && !selection_->empty()) {
        if (selection_ == snapshotSelection) {
            // Unchanged since the snapshot: the kept rows are the selection.
            if (result.kept.size() != selection_->size()) {
                // The kept rows are a subset of the selection, so comparing sizes is enough to see
                // that some were lost.
                std::shared_ptr<const RowSet> old = std::exchange(
                    selection_, std::make_shared<const RowSet>(std::move(result.kept)));
                // Gives up this function's hold before the release, as it would otherwise keep the
                // count above one and no pool job would start.
                snapshotSelection.reset();
                releaseInBackground(std::move(old));
                emit selectionChanged();
            }
        } else {
            // Rows selected while the refresh ran stay; earlier ones stay
            // only when still in the view.
            RowSet next;
            next.reserve(selection_->size());
            // With a snapshot of {1, 2}, kept rows {1} and a selection that is now {1, 2, 3}, row
            // 1 stays as kept, row 3 stays as new, and row 2 goes.
            for (RowID row : *selection_)
                if (result.kept.count(row) || !snapshotSelection->count(row)) next.insert(row);
            if (next.size() != selection_->size()) {
                releaseInBackground(
                    std::exchange(selection_, std::make_shared<const RowSet>(std::move(next))));
                emit selectionChanged();
            }
        }
    }

    // Null if the pointer was already given up above, which releaseInBackground ignores.
    releaseInBackground(std::move(snapshotSelection));

    // Changes made during the read, or by listeners to the signals above, have only set this mark.
    // Clearing it before the start makes a call still in the queue do nothing.
    if (refreshPending_) {
        setRefreshPending(false);
        startRefresh();
        return;
    }
    ViewSpec current = viewSpec();
    ViewSpec earlier = snapshot;
    // The time differs on every call, so without making it equal the specs would never match and
    // each refresh would schedule the next one.
    current.now = earlier.now = TimePoint::fromReferenceSeconds(0);
    if (current != earlier) scheduleRefresh();
}

void ListViewModel::loadScopeFolder() {
    if (!scope_) {
        setAncestors({});
        setScopeFolder(std::nullopt);
        return;
    }
    std::optional<FolderNode> folder;
    try {
        folder = store_->folders().folder(*scope_);
    } catch (const std::exception& e) {
        log::error(kLogCategory, std::string("The scope folder couldn't be read: ") + e.what());
    }
    // Set even when the read failed, so the folder of the former scope is cleared and not left
    // standing for the new one.
    setScopeFolder(std::move(folder));
    std::vector<FolderNode> parents;
    // A separate try block, so the parents are still read when reading the folder itself has
    // failed.
    try {
        parents = store_->folders().ancestors(*scope_);
    } catch (const std::exception& e) {
        log::error(kLogCategory, std::string("The scope's parents couldn't be read: ") + e.what());
    }
    setAncestors(std::move(parents));
}

void ListViewModel::reloadUnreadableFolders() {
    if (info_ && info_->state == KelvaneInfo::State::scanning) {
        // During a scan the list is emptied without a read; setInfo calls this again when the
        // state changes.
        setUnreadableFolders({});
        return;
    }
    QPointer<ListViewModel> weak(this);
    std::shared_ptr<FileStore> store = store_;
    std::shared_ptr<const ListViewReads> reads = reads_;
    const ListID list = listID_;
    backgroundPool().start([weak, store, reads, list] {
        // Held by pointer so that the posted lambda can be copied and can still move the vector
        // out on the main thread.
        auto folders = std::make_shared<std::vector<std::string>>();
        try {
            *folders = reads->unreadableFolders(*store, list);
        } catch (const std::exception& e) {
            log::error(kLogCategory,
                       std::string("The unreadable folders couldn't be read: ") + e.what());
            // A failed read therefore shows no unreadable folders instead of keeping the earlier
            // ones.
            folders->clear();
        }
        postToMainThread([weak, folders] {
            if (weak) weak->setUnreadableFolders(std::move(*folders));
        });
    });
}

}  // namespace kel
