// The state of the one open list: which layout shows it, the folder it is
// limited to, its quick, extra and smart filters, the name search, the sort,
// the selection and the checked rows, and the last result of the view read
// every layout shows (ordered row ids, totals, a version counter).
//
// Assignments notify only on a real change (one signal per property), and a
// change starts its follow-up work: the scope loads its folder and
// refreshes; the quick and extra filters recombine `filter`; `filter`, the
// search, the sort, folders-first and folder rows refresh; a change of the
// list's state reloads the unreadable folders. viewSpecChanged() fires
// whenever a field that viewSpec() reads changes.
//
// Refreshes: at most one runs at a time; any number of requests while it
// runs give exactly one more, with the state of the moment it ends. A
// request while none runs starts one at the end of the event loop's
// current turn, so a burst of assignments made by one action (Clear All,
// applying a smart filter) reads the list once, and no view of a state in
// between is ever painted; `refreshPending` is true until it starts. The
// reads run as thread-pool jobs that hold copies (the ViewSpec, the selection,
// the store), never this object; their results come back to the main
// thread and are applied only while the object still exists. A failed read
// empties the view, still raises `version`, and is logged, not shown.
//
// It is also what a running scan sees of the open list (OpenListForScans):
// the scan sets isScanning, asks for refreshes at a pace that follows
// lastRefreshSeconds, and sets the final record.
//
// Threading: a QObject of the main thread; every member belongs to it. The
// scope folder is read synchronously through the store's main-thread
// connection.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/list/OpenListForScans.h"
#include "app/values/GroupBy.h"
#include "app/values/QuickFilter.h"
#include "app/values/SmartFilter.h"
#include "model/Cancellation.h"
#include "model/FileQuery.h"
#include "model/Uuid.h"
#include "platform/Preferences.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

namespace kel {

// The store reads a list state makes in the background. Each may throw;
// tests replace them to hold, release or fail the reads. Called on pool
// threads.
// The reads of one refresh. Each ends with CancellationError soon after its
// token is cancelled (the open list closes while it runs).
struct ListViewReads {
    std::function<std::vector<RowID>(FileStore&, const ViewSpec&, const CancellationToken&)> ids;
    std::function<ViewTotals(FileStore&, const ViewSpec&, const CancellationToken&)> totals;
    std::function<std::vector<std::string>(FileStore&, ListID)> unreadableFolders;

    // The store's own reads.
    static std::shared_ptr<const ListViewReads> store();
};

// What the tree counts matches for: the list's effective filter, the
// name-search query of its view and its folder scope.
struct TreeMatchKey {
    std::optional<QueryFilter> filter;
    std::optional<std::string> search;
    std::optional<FolderID> scope;
    bool operator==(const TreeMatchKey&) const = default;
};

// The tree's last match counts, kept by the list so that they outlive the
// tree across layout switches: valid for one key at one version.
struct TreeMatchCache {
    TreeMatchKey key;
    int64_t version = 0;
    std::vector<FolderMatch> found;
};

class ListViewModel : public QObject, public OpenListForScans {
    Q_OBJECT

  public:
    enum class Layout : uint8_t { list, tree, grouped, gallery, insights };
    static constexpr std::array<Layout, 5> allLayouts{Layout::list, Layout::tree, Layout::grouped,
                                                      Layout::gallery, Layout::insights};
    static std::string_view layoutRawValue(Layout layout);
    // Exactly one of the raw words, else nothing (callers then use list).
    static std::optional<Layout> layoutFromRawValue(std::string_view text);

    // The four filter properties, kept by the rule builder to put them back.
    struct FilterState {
        QuickFilter quick;
        std::optional<QueryFilter> extra;
        std::optional<Uuid> smartID;
        std::optional<std::string> smartName;
        bool operator==(const FilterState&) const = default;
    };

    using RowSet = std::unordered_set<RowID>;
    using FolderSet = std::unordered_set<FolderID>;

    // Starts the first refresh and the read of the unreadable folders.
    // `preferences` is the standard store ("ListSort"); `reads` defaults to
    // the store's reads.
    ListViewModel(std::shared_ptr<FileStore> store, ListID list, std::optional<KelvaneInfo> info,
                  std::shared_ptr<Preferences> preferences,
                  std::shared_ptr<const ListViewReads> reads = nullptr, QObject* parent = nullptr);
    ~ListViewModel() override;

    // The pool the background reads run in (the process's own, never Qt's
    // global one); the application waits for it before the store closes.
    static QThreadPool& backgroundPool();

    // The remembered sort: "ListSort" as a JSON array of sort keys; path
    // ascending when absent, not decodable or empty.
    static std::vector<QuerySort> loadListSort(const Preferences& preferences);
    // The full-text query of a search text (ViewSpec::nameSearchFromText).
    static std::optional<std::string> nameSearchQuery(std::string_view text);

    const std::shared_ptr<FileStore>& store() const { return store_; }
    ListID listID() const override { return listID_; }

    // ---- Observed properties ----
    const std::optional<KelvaneInfo>& info() const { return info_; }
    void setInfo(std::optional<KelvaneInfo> info) override;
    bool isScanning() const { return isScanning_; }
    void setIsScanning(bool scanning) override;
    bool isReadOnly() const { return isReadOnly_; }
    void setIsReadOnly(bool readOnly);
    const std::vector<std::string>& unreadableFolders() const { return unreadableFolders_; }
    void setUnreadableFolders(std::vector<std::string> folders);
    Layout layout() const { return layout_; }
    void setLayout(Layout layout);
    const std::optional<FolderID>& scope() const { return scope_; }
    void setScope(std::optional<FolderID> scope);
    const std::optional<QueryFilter>& filter() const { return filter_; }
    void setFilter(std::optional<QueryFilter> filter);
    const QuickFilter& quickFilter() const { return quickFilter_; }
    void setQuickFilter(QuickFilter quick);
    const std::optional<QueryFilter>& extraFilter() const { return extraFilter_; }
    void setExtraFilter(std::optional<QueryFilter> extra);
    const std::optional<std::string>& smartFilterName() const { return smartFilterName_; }
    void setSmartFilterName(std::optional<std::string> name);
    const std::optional<Uuid>& smartFilterID() const { return smartFilterID_; }
    void setSmartFilterID(std::optional<Uuid> id);
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    const std::vector<QuerySort>& sort() const { return sort_; }
    void setSort(std::vector<QuerySort> sort);
    bool foldersFirst() const { return foldersFirst_; }
    void setFoldersFirst(bool first);
    bool includeFolderRows() const { return includeFolderRows_; }
    void setIncludeFolderRows(bool include);
    // The last refresh's rows in view order; read by reference (1M rows
    // take 8 MB).
    const std::vector<RowID>& orderedIDs() const { return *orderedIDs_; }
    // The same as a value background work may hold without a copy (a
    // refresh replaces it, never changes it in place).
    std::shared_ptr<const std::vector<RowID>> sharedOrderedIDs() const { return orderedIDs_; }
    const std::optional<ViewTotals>& totals() const { return totals_; }
    int64_t version() const { return version_; }
    const std::vector<FolderNode>& ancestors() const { return ancestors_; }
    const std::optional<FolderNode>& scopeFolder() const { return scopeFolder_; }
    const RowSet& selection() const { return *selection_; }
    // The selection as a value background work may hold (it is never
    // changed in place).
    std::shared_ptr<const RowSet> sharedSelection() const { return selection_; }
    void setSelection(RowSet selection);
    // The checked rows. A million of them must not be copied, hashed or
    // walked on the main thread: listeners read the count, and whatever
    // needs the ids holds sharedChecked() on a pool thread.
    const RowSet& checked() const { return *checked_; }
    // The checked rows as a value background work may hold: it is never
    // changed in place while anyone else holds it (a change then makes a
    // new set), and the set a change replaces is freed on the pool.
    std::shared_ptr<const RowSet> sharedChecked() const { return checked_; }
    void setChecked(RowSet checked);
    // One signal per real change. They edit the set in place when no one
    // else holds it, so a click next to a million checks costs one insert.
    void insertChecked(RowID row);
    void removeChecked(RowID row);
    void changeChecked(const std::vector<RowID>& rows, bool check);
    // `rows` in ascending order, so the same checks always give the same
    // list; for a pool thread, a million take longer than a frame.
    static std::vector<RowID> sortedIDs(const RowSet& rows);
    GroupBy groupBy() const { return groupBy_; }
    void setGroupBy(GroupBy group);
    // Plain storage for the tree; announces nothing.
    const std::optional<TreeMatchCache>& treeMatchCache() const { return treeMatchCache_; }
    void setTreeMatchCache(std::optional<TreeMatchCache> cache) {
        treeMatchCache_ = std::move(cache);
    }
    const FolderSet& selectedFolders() const { return selectedFolders_; }
    void setSelectedFolders(FolderSet folders);
    const std::optional<RowID>& revealRequest() const { return revealRequest_; }
    void setRevealRequest(std::optional<RowID> row);
    int64_t dataGeneration() const { return dataGeneration_; }
    void setDataGeneration(int64_t generation);
    // A refresh is running (the updating indicator reads it).
    bool isRefreshing() const { return isRefreshing_; }
    bool refreshPending() const { return refreshPending_; }
    bool layoutIsLoading() const { return layoutIsLoading_; }
    void setLayoutIsLoading(bool loading);
    // Seconds the last completed refresh took, failures included, from the
    // start noted on the main thread.
    double lastRefreshSeconds() const override { return lastRefreshSeconds_; }

    FilterState filterState() const;
    void restoreFilterState(const FilterState& state);

    // Something worth keeping as a smart filter: an effective filter, or a
    // search that is not blank.
    bool hasSavableFilter() const;
    // Releases `filter` when it is the applied one (id, name and extra
    // filter cleared; the quick filter and search stay); otherwise applies
    // it: an empty quick filter, its search, name, id and filter, in that
    // order.
    void toggleSmartFilter(const SmartFilter& filter);

    // The header's sort: assigns it and, unless empty, remembers it under
    // "ListSort" even when unchanged.
    void applyUserSort(std::vector<QuerySort> sort);

    // ---- Reads ----
    // The view of the current state, `now` the current time.
    ViewSpec viewSpec() const;
    // Starts a refresh, or remembers that one is wanted while one runs.
    void scheduleRefresh() override;
    // Sets scopeFolder and ancestors from scope (main-thread reads).
    void loadScopeFolder();
    // Sets unreadableFolders for the list's state: empty while scanning,
    // otherwise read in the background.
    void reloadUnreadableFolders();

  signals:
    void infoChanged();
    void isScanningChanged();
    void isReadOnlyChanged();
    void unreadableFoldersChanged();
    void layoutChanged();
    void scopeChanged();
    void filterChanged();
    void quickFilterChanged();
    void extraFilterChanged();
    void smartFilterNameChanged();
    void smartFilterIDChanged();
    void searchTextChanged();
    void sortChanged();
    void foldersFirstChanged();
    void includeFolderRowsChanged();
    void orderedIDsChanged();
    void totalsChanged();
    void versionChanged();
    void ancestorsChanged();
    void scopeFolderChanged();
    void selectionChanged();
    void checkedChanged();
    void groupByChanged();
    void selectedFoldersChanged();
    void revealRequestChanged();
    void dataGenerationChanged();
    void isRefreshingChanged();
    void refreshPendingChanged();
    void layoutIsLoadingChanged();
    void lastRefreshSecondsChanged();
    // Any field viewSpec() reads changed.
    void viewSpecChanged();

  private:
    struct RefreshResult;
    void startRefresh();
    void applyRefresh(const ViewSpec& snapshot, double startSeconds, RefreshResult& result);
    void recombineFilter();
    void setIsRefreshing(bool refreshing);
    void setRefreshPending(bool pending);
    void setAncestors(std::vector<FolderNode> ancestors);
    void setScopeFolder(std::optional<FolderNode> folder);

    std::shared_ptr<FileStore> store_;
    ListID listID_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<const ListViewReads> reads_;
    // Cancels the running refresh's reads when the list closes.
    CancellationSource refreshCancellation_;

    std::optional<KelvaneInfo> info_;
    bool isScanning_ = false;
    bool isReadOnly_ = false;
    std::vector<std::string> unreadableFolders_;
    Layout layout_ = Layout::list;
    std::optional<FolderID> scope_;
    std::optional<QueryFilter> filter_;
    QuickFilter quickFilter_;
    std::optional<QueryFilter> extraFilter_;
    std::optional<std::string> smartFilterName_;
    std::optional<Uuid> smartFilterID_;
    std::string searchText_;
    std::vector<QuerySort> sort_;
    bool foldersFirst_ = false;
    bool includeFolderRows_ = true;
    std::shared_ptr<const std::vector<RowID>> orderedIDs_ =
        std::make_shared<const std::vector<RowID>>();
    std::optional<ViewTotals> totals_;
    int64_t version_ = 0;
    std::vector<FolderNode> ancestors_;
    std::optional<FolderNode> scopeFolder_;
    // Replaced whole on every change, never edited in place: a refresh's
    // snapshot shares it, and finding the same object afterwards means the
    // selection did not change while the refresh ran.
    std::shared_ptr<const RowSet> selection_;
    // Shared as const with background work (sharedChecked); edited in place
    // only while this is its one owner.
    std::shared_ptr<RowSet> checked_;
    // checked_, ready to be edited: copied first when someone else holds it.
    RowSet& ownChecked();
    GroupBy groupBy_ = GroupBy::folder;
    std::optional<TreeMatchCache> treeMatchCache_;
    FolderSet selectedFolders_;
    std::optional<RowID> revealRequest_;
    int64_t dataGeneration_ = 0;
    bool isRefreshing_ = false;
    bool refreshPending_ = false;
    bool layoutIsLoading_ = false;
    double lastRefreshSeconds_ = 0;
};

}  // namespace kel
