// The tree layout's item model: the open list's folders and files as an
// outline, with the file table's sections (kTableSectionCount columns; the
// column controller shows the tree's). One node per key for the model's
// life (TreeNode.h).
//
// Top level: one root folder and no scope shows the root's contents;
// several roots show the roots; a scope shows the scope folder's contents.
// While the list is filtered or searched only folders holding matches are
// shown; the match counts per folder are read in the background, once per
// (filter, search, scope) and version, and kept in the list's
// treeMatchCache, which outlives the tree. A failed match read is shown as
// no matches but not kept, so the next visit reads again.
//
// The main thread never reads the store: the top level, children, the
// record warm-up, the reveal lookups, the matches and the kind counts are
// pool jobs. A folder's children are read when the view asks (canFetchMore
// / fetchMore) and inserted when they arrive; a result for an older reload
// (reload serial) is dropped. A reload reads the new top level, then resets
// the rows and puts back the expanded folders and the selection by key
// (and the list's selection), level by level as each arrives; expansion
// toward matches, branch expansion and reveal also continue level by level.
//
// Reloads come only with a new version of the list (the coalesced inputs:
// version, layout, sort, size unit; one apply per event-loop turn), at
// most every 1.5 s while the list is scanning. Kind counts of folders whose
// stored totals lack them are read on a one-thread pool, once per folder,
// none during a scan; counts made during a scan are dropped at each reload
// and once more after it.
//
// The view is reached through a TreeOutlineHost (the outline widget, or a
// test's fake): expansion, selection, reveal and the rows on show.
//
// Its parts: TreeModel.cpp (inputs, reloads, the item structure),
// TreeLoading.cpp (the top level and children), TreeMatches.cpp (the
// filtered state), TreeExpansion.cpp (restoring, toward matches, branch),
// TreeReveal.cpp, TreeKindMix.cpp and TreeRowData.cpp (cells, checks,
// drags).
//
// Threading: main thread; jobs run on pools with copies.
#pragma once

#include <QAbstractItemModel>
#include <QElapsedTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/layouts/TreeNode.h"
#include "app/list/ColumnLayout.h"
#include "app/list/ListViewModel.h"
#include "app/table/FileCells.h"
#include "app/table/RowSource.h"
#include "model/SizeUnit.h"
#include "usecases/RowTarget.h"

class QThreadPool;

namespace kel {

class FolderAccess;

// The store reads of the tree, run on pool threads. Tests replace them.
struct TreeReads {
    std::function<std::vector<FolderNode>(FileStore&, ListID)> rootFolders;
    std::function<FolderNode(FileStore&, FolderID)> folder;
    std::function<std::vector<TreeEntry>(FileStore&, const ViewSpec&, FolderID,
                                         const std::unordered_set<FolderID>*)>
        children;
    std::function<std::vector<FileRecord>(FileStore&, const std::vector<RowID>&)> records;
    std::function<std::vector<FolderMatch>(FileStore&, const ViewSpec&, const CancellationToken&)>
        matches;
    std::function<std::map<FileKind, int64_t>(FileStore&, const ViewSpec&)> kindCounts;
    std::function<std::optional<FileRecord>(FileStore&, RowID)> record;
    std::function<std::optional<FolderNode>(FileStore&, ListID, const FilePath&)> folderAtPath;
    std::function<std::vector<FolderNode>(FileStore&, FolderID)> ancestors;

    static TreeReads store();
};

// What the model asks of the outline view.
class TreeOutlineHost {
  public:
    virtual ~TreeOutlineHost() = default;
    virtual bool isExpanded(const QModelIndex& index) const = 0;
    // Expands one item (never its children).
    virtual void expand(const QModelIndex& index) = 0;
    // Column 0 indexes of the selected rows.
    virtual QModelIndexList selectedRows() const = 0;
    // Replaces the selection; the model marks it as its own restore.
    virtual void selectRows(const QModelIndexList& rows) = 0;
    // Selects the row alone, scrolls to it and focuses the outline.
    virtual void reveal(const QModelIndex& index) = 0;
    // Fills the rows on show again.
    virtual void refreshShownRows() = 0;
};

// The hosting view's inputs, applied once per event-loop turn.
struct TreeInputs {
    int64_t version = 0;
    ColumnLayout layout;
    std::vector<QuerySort> sort;
    SizeUnit sizeUnit = SizeUnit::automatic;
};

// The tree's own roles beyond the file table's.
enum TreeRole {
    // double: opacity of the name and icon (0.55 for folders while
    // filtering).
    NameOpacityRole = Qt::UserRole + 64,
    // bool: the row is a folder item.
    IsFolderRole,
    // bool: the check box is shown.
    HasCheckRole,
    // bool: the text is drawn in the secondary colour.
    SecondaryTextRole,
};

class TreeModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kScanningReloadInterval = std::chrono::milliseconds(1500);
    static constexpr int kBranchBudget = 2000;
    static constexpr int kMatchExpansionRows = 400;
    static constexpr int kMatchExpansionFolders = 200;
    static constexpr int kWarmFiles = 50;
    // Every row is this tall (the delegates take the size hint).
    static constexpr int kRowHeight = 22;

    struct Services {
        TreeReads reads;
        RowSource::Reads rowReads;
        std::function<Clock::time_point()> now;
        // Runs `call` after `delay` on the main thread.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> call)> after;
    };

    TreeModel(ListViewModel& list, FolderAccess* folderAccess, Services services = {},
              QObject* parent = nullptr);
    ~TreeModel() override;

    // The one-thread pool of the kind counts.
    static QThreadPool& kindPool();

    ListViewModel& list() const { return list_; }
    RowSource& source() { return *source_; }
    FileCells& cells() { return cells_; }
    void setHost(TreeOutlineHost* host) { host_ = host; }

    // ---- Inputs ----
    // Keeps the latest inputs; one apply runs on the next event-loop turn.
    void schedulePending(TreeInputs inputs);
    void applyPending();
    bool hasPending() const { return pending_.has_value(); }
    // Applies layout and sort to the columns; whether the shown column count
    // changed. Set by the view.
    std::function<bool(const ColumnLayout&, const std::vector<QuerySort>&)> applyColumns;

    // ---- Loading ----
    void scheduleReload();
    void reload();
    bool isFiltering() const;
    TreeMatchKey currentMatchKey() const;
    // Stops all work; nothing is applied afterwards. Clears the list's
    // layoutIsLoading when a match load ran.
    void teardown();

    // Reveals the list's revealRequest, if any, and clears it.
    void revealRequested();
    // Expands `index` and its folders breadth-first, level by level, until
    // 2000 child rows were added.
    void expandBranch(const QModelIndex& index);
    // Reads the kind counts of a folder once (none during a scan).
    void requestKindMix(FolderID folder);

    // ---- Items ----
    TreeNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const TreeNode* node, int column = 0) const;
    TreeNode* folderItem(FolderID folder) const;
    TreeNode* fileItem(RowID row) const;
    const std::vector<TreeChild>& topLevel() const { return *top_.children; }
    const std::optional<FolderNode>& rootParent() const { return rootParent_; }
    // The record a row shows: cached, or read with its siblings (then the
    // row fills in when it arrives).
    const FileRecord* record(const TreeNode* node) const;
    std::optional<int64_t> parentTotalBytes(const TreeNode* node) const;
    // "12 of 1,500" while filtering, for a folder with matches.
    QString badge(const TreeNode* node) const;
    std::optional<std::map<FileKind, int64_t>> kindCounts(const TreeNode* node) const;
    // What row commands act on: a file with its record read (none before),
    // or a folder (its own row id when it has a row).
    std::optional<RowTarget> target(const TreeNode* node) const;

    // ---- State for tests and the bench ----
    const std::unordered_map<FolderID, FolderMatch>& matches() const { return matches_; }
    const std::optional<std::pair<TreeMatchKey, int64_t>>& matchesFor() const {
        return matchesFor_;
    }
    bool matchesLoading() const { return matchesLoading_.has_value(); }
    int reloadCount() const { return reloadCount_; }
    int applyCount() const { return applyCount_; }
    int matchReads() const { return matchReads_; }
    int kindReads() const { return kindReads_; }
    bool reloadScheduled() const { return reloadScheduled_; }
    bool isLoading() const { return loadsInFlight_ > 0; }
    bool applyingSelection() const { return applyingSelection_; }
    // Rows the outline shows now: the top level and every expanded level.
    int shownRowCount() const;
    size_t fileItemCount() const { return fileItems_.size(); }

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The header's data (the column controller's).
    std::function<QVariant(int section, Qt::Orientation, int role)> header;
    // Which rows a click on the box of `index` changes. Set by the view.
    std::function<QModelIndexList(const QModelIndex& index)> checkTargets;

  signals:
    // A reload was shown: the rows on show and its seconds.
    void reloaded(qint64 rows, double seconds);
    // A folder's children arrived and were inserted.
    void childrenArrived(const QModelIndex& parent);

  private:
    // A folder's entries laid out on the pool thread that read them, so a
    // folder of 100,000 files costs the main thread a move: the rows in
    // display order (a folder's row waits for its node, which only the main
    // thread makes), the file ids, and the folders with their rows.
    struct Level {
        std::vector<TreeChild> children;
        std::vector<RowID> fileIDs;
        std::vector<std::pair<int, FolderNode>> folders;
    };
    struct TopLevel {
        std::optional<FolderNode> rootParent;
        std::vector<FolderNode> roots;  // several roots shown as rows
        Level contents;                 // else the contents
        std::vector<FileRecord> warm;
    };
    struct Children {
        Level level;
        std::vector<FileRecord> warm;
    };
    struct Branch {
        std::deque<TreeNode*> queue;
        int64_t budget = kBranchBudget;
        TreeNode* waiting = nullptr;
    };
    struct Reveal {
        RowID row;
        std::vector<FolderID> path;  // to expand, top-down
        size_t next = 0;
        bool folderItself = false;  // select the last folder, not a child
    };

    Clock::time_point now() const;
    ViewSpec treeView() const;
    std::optional<std::unordered_set<FolderID>> allowedFolders() const;
    void loadMatches(const TreeMatchKey& key, int64_t version);
    void applyMatches(std::vector<FolderMatch> found, const TreeMatchKey& key, int64_t version);
    void loadTopLevel();
    void applyTopLevel(TopLevel top);
    void startChildren(TreeNode* parent);
    void applyChildren(TreeNode* parent, Children children);
    static Level layOut(std::vector<TreeEntry> entries);
    std::vector<TreeChild> place(TreeNode* parent, Level level);
    TreeNode* folderNode(const FolderNode& folder);
    TreeNode* fileNode(const TreeChild& child, TreeNode* parent) const;
    void expandNode(TreeNode* node);
    void levelArrived(TreeNode* parent);
    void restoreExpansionBelow(TreeNode* parent);
    void restoreSelection();
    void continueMatchExpansion();
    void continueBranch();
    void startReveal(RowID row);
    void continueReveal();
    void refreshKindMix(FolderID folder);
    void refreshAll();
    const std::vector<TreeChild>& childrenOf(const TreeNode* node) const;
    static constexpr quintptr kFileIndexTag = 1;
    static bool isFileIndex(const QModelIndex& index);
    static TreeNode* fileIndexParent(const QModelIndex& index);
    void setLoading(int delta);

    ListViewModel& list_;
    FileCells cells_;
    std::unique_ptr<RowSource> source_;
    Services services_;
    TreeOutlineHost* host_ = nullptr;

    TreeNode top_;
    std::optional<FolderNode> rootParent_;
    std::unordered_map<FolderID, std::unique_ptr<TreeNode>> folderItems_;
    mutable std::unordered_map<RowID, std::unique_ptr<TreeNode>> fileItems_;
    mutable std::unordered_set<RowID> recordsWanted_;

    std::unordered_map<FolderID, FolderMatch> matches_;
    std::vector<FolderMatch> matchOrder_;
    std::optional<TreeMatchKey> matchKey_;
    std::optional<std::pair<TreeMatchKey, int64_t>> matchesFor_;
    std::optional<std::pair<TreeMatchKey, int64_t>> matchesLoading_;
    CancellationSource matchCancel_;
    bool expandToMatchesPending_ = false;
    bool matchExpansionActive_ = false;
    int matchExpanded_ = 0;

    std::unordered_map<FolderID, std::map<FileKind, int64_t>> kindCounts_;
    std::unordered_set<FolderID> kindPending_;

    std::optional<TreeInputs> pending_;
    int64_t appliedVersion_ = -1;
    int64_t appliedGeneration_ = 0;
    std::optional<SizeUnit> appliedSizeUnit_;
    Clock::time_point lastReload_ = Clock::time_point::min();
    bool reloadScheduled_ = false;
    bool wasScanning_ = false;
    uint64_t reloadSerial_ = 0;
    bool topLoading_ = false;
    bool applyingSelection_ = false;

    // What a reload puts back as the levels arrive.
    std::unordered_set<FolderID> restoreExpanded_;
    std::unordered_set<TreeKey> restoreKeys_;
    bool restoring_ = false;
    std::optional<Branch> branch_;
    std::optional<Reveal> reveal_;
    uint64_t revealSerial_ = 0;

    int loadsInFlight_ = 0;
    int reloadCount_ = 0;
    int applyCount_ = 0;
    int matchReads_ = 0;
    int kindReads_ = 0;
    bool tornDown_ = false;
    QElapsedTimer reloadClock_;
    int serialLoads_ = 0;
    int checkedSection_ = -1;
    int nameSection_ = -1;
};

}  // namespace kel
