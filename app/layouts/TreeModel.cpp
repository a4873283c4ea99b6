// The tree model's core: construction, the hosting view's inputs (one
// apply per event-loop turn), when a reload runs (at once, or at most
// every 1.5 s while scanning), what a reload remembers before it reads the
// new top level, teardown, and the item structure the view walks (indexes,
// parents, row counts, arrows, fetching a folder's children).
#include "app/layouts/TreeModel.h"

#include <QPointer>
#include <QTimer>

#include "app/list/TableColumnPlan.h"
#include "app/model/Posting.h"
#include "app/values/ValueFormatter.h"

namespace kel {

// Feeds a Qt item view from the open list: one half decides when rows are read again, the other
// answers the view's questions about the rows held now. Inputs pass from schedulePending through
// applyPending and scheduleReload to reload, which ends in loadTopLevel. While filtering, reload
// may first hand over to loadMatches and is entered again from applyMatches once the matches are
// there. The item half walks the TreeNode structure below top_, and tornDown_ stops the reload
// path once teardown has run.
TreeModel::TreeModel(ListViewModel& list, FolderAccess* folderAccess, Services services,
                     QObject* parent)
    : QAbstractItemModel(parent),
      list_(list),
      cells_(list, folderAccess),
      source_(services.rowReads
                  ? std::make_unique<RowSource>(list.listID(), std::move(services.rowReads))
                  : std::make_unique<RowSource>(list.store(), list.listID())),
      services_(std::move(services)),
      appliedGeneration_(list.dataGeneration()),
      checkedSection_(sectionOfIdentifier(kCheckedColumn).value_or(-1)),
      nameSection_(sectionOfIdentifier("name").value_or(-1)) {
    // rootFolders stands for the whole set: when it is empty, all of the reads are replaced,
    // including others the caller filled in.
    if (!services_.reads.rootFolders) services_.reads = TreeReads::store();
    if (!services_.now) services_.now = [] { return Clock::now(); };
    // The model is the timer's context object, so a call still waiting is dropped when the model
    // is destroyed.
    if (!services_.after) {
        services_.after = [this](std::chrono::milliseconds delay, std::function<void()> call) {
            QTimer::singleShot(delay, this, std::move(call));
        };
    }
    // topLevel() and hasChildren() dereference this optional unchecked, so it must hold a list,
    // even an empty one, from the start.
    top_.children.emplace();
}

TreeModel::~TreeModel() {
    teardown();
}

TreeModel::Clock::time_point TreeModel::now() const {
    return services_.now();
}

// ---- Inputs ----

void TreeModel::schedulePending(TreeInputs inputs) {
    // Only the first inputs of a turn queue a call; later ones just replace the value. Three calls
    // in one turn give one apply, with the third inputs.
    const bool waiting = pending_.has_value();
    pending_ = std::move(inputs);
    if (!waiting)
        QMetaObject::invokeMethod(
            this, [this] { applyPending(); }, Qt::QueuedConnection);
}

void TreeModel::applyPending() {
    if (!pending_) return;
    // Taken out before anything is applied, so inputs scheduled during the apply queue a turn of
    // their own.
    TreeInputs inputs = std::move(*pending_);
    pending_.reset();
    if (tornDown_) return;
    ++applyCount_;
    // appliedSizeUnit_ starts empty, so the first apply counts as a change whatever the unit is.
    const bool unitChanged = appliedSizeUnit_ != inputs.sizeUnit;
    appliedSizeUnit_ = inputs.sizeUnit;
    ValueFormatter::shared().setSizeUnit(inputs.sizeUnit);
    const bool columnsChanged = applyColumns ? applyColumns(inputs.layout, inputs.sort) : false;
    // The same version means the same rows: a new column set or size unit only needs the shown
    // cells filled again.
    if (inputs.version == appliedVersion_) {
        if (columnsChanged || unitChanged) refreshAll();
        return;
    }
    appliedVersion_ = inputs.version;
    scheduleReload();
}

void TreeModel::refreshAll() {
    if (host_) host_->refreshShownRows();
}

// Reloads now or sets one timer for the rest of the interval. While scanning, 400 ms after the
// last reload, 1500 - 400 leaves 1100 ms to wait; when not scanning the interval is 0, so the
// remainder is never positive and the reload runs at once.
void TreeModel::scheduleReload() {
    if (tornDown_) return;
    const Clock::duration interval =
        list_.isScanning() ? Clock::duration(kScanningReloadInterval) : Clock::duration::zero();
    const Clock::time_point at = now();
    // Before the first reload lastReload_ is the clock's minimum, and subtracting that from the
    // present would overflow the duration.
    const bool never = lastReload_ == Clock::time_point::min();
    const Clock::duration remaining =
        never ? Clock::duration::zero() : interval - (at - lastReload_);
    if (remaining <= Clock::duration::zero()) {
        reload();
        return;
    }
    // One waiting timer serves later requests too, because reload() reads the list's state when it
    // runs.
    if (reloadScheduled_) return;
    reloadScheduled_ = true;
    // A replaced `after` service may run the call once the model is gone, so the pointer is
    // guarded. The delay is rounded up so that a fraction of a millisecond can't make the reload
    // early.
    QPointer<TreeModel> self(this);
    services_.after(std::chrono::ceil<std::chrono::milliseconds>(remaining), [self] {
        if (!self) return;
        self->reloadScheduled_ = false;
        self->reload();
    });
}

void TreeModel::reload() {
    if (tornDown_) return;
    const TreeMatchKey key = currentMatchKey();
    if (isFiltering()) {
        // Only a new filter, search or scope asks for expansion toward matches; a new version
        // under the same key leaves the user's expansion alone.
        if (!matchKey_ || *matchKey_ != key) expandToMatchesPending_ = true;
        matchKey_ = key;
        // applyMatches records the key and version before it calls reload(), so the second pass
        // gets through here, after a failed read too. If the list has moved on meanwhile, the test
        // fails and the matches are read for the newer version.
        const bool current =
            matchesFor_ && matchesFor_->first == key && matchesFor_->second == list_.version();
        if (!current) {
            loadMatches(key, list_.version());
            return;
        }
    } else {
        // The result handler of a cancelled read returns early without touching the loading state,
        // so both the pending key and the list's flag are cleared here.
        expandToMatchesPending_ = false;
        matches_.clear();
        matchOrder_.clear();
        matchesFor_.reset();
        matchesLoading_.reset();
        matchKey_.reset();
        matchCancel_.cancel();
        list_.setLayoutIsLoading(false);
    }
    lastReload_ = now();
    reloadClock_.start();
    // wasScanning_ still tells of the previous reload here; updating it first would keep counts
    // made during the scan after it ends.
    if (list_.isScanning() || wasScanning_) kindCounts_.clear();
    wasScanning_ = list_.isScanning();
    if (list_.dataGeneration() != appliedGeneration_) {
        appliedGeneration_ = list_.dataGeneration();
        source_->cache().clear();
    }
    // What to put back once the new rows are shown; a restore still running
    // keeps what it has not reached yet.
    if (!restoring_) {
        restoreExpanded_.clear();
        restoreKeys_.clear();
    }
    if (host_) {
        // folderItems_ can hold folders that are not in the present rows; indexOf gives those an
        // invalid index, so the host is not asked about them.
        for (const auto& [id, item] : folderItems_) {
            const QModelIndex at = indexOf(item.get());
            if (at.isValid() && host_->isExpanded(at)) restoreExpanded_.insert(id);
        }
        for (const QModelIndex& row : host_->selectedRows())
            if (const TreeNode* item = node(row)) restoreKeys_.insert(item->key);
    }
    loadTopLevel();
}

// Safe to call repeatedly, as the destructor does after an explicit call. The flag is set first so
// that results arriving later are ignored.
void TreeModel::teardown() {
    if (tornDown_) return;
    tornDown_ = true;
    matchCancel_.cancel();
    // Must come before the reset below: a pending key shows that this model set the list's loading
    // flag, and its handler will no longer clear it.
    if (matchesLoading_) list_.setLayoutIsLoading(false);
    matchesLoading_.reset();
    branch_.reset();
    reveal_.reset();
    cells_.stop();
}

// Each increase needs a matching decrease, or isLoading() stays true.
void TreeModel::setLoading(int delta) {
    loadsInFlight_ += delta;
}

// ---- Items ----

// A folder's index holds its node. A file's holds its parent's node with
// the low bit set (nodes are aligned), so the view can lay out a folder of
// 100,000 files without a node per file; the node is made the first time
// it is asked for (a cell drawn, a row selected).
bool TreeModel::isFileIndex(const QModelIndex& index) {
    return (index.internalId() & kFileIndexTag) != 0;
}

// Clears the tag to get the pointer back: a parent at 0x1000 is stored as 0x1001, and masking the
// low bit gives 0x1000.
TreeNode* TreeModel::fileIndexParent(const QModelIndex& index) {
    return reinterpret_cast<TreeNode*>(index.internalId() & ~kFileIndexTag);
}

// For a file index, looks the child up by row in the parent's present children, so an outdated
// index whose row is past the end or now holds a folder gives null. The row is stored in the node
// because indexOf relies on it.
TreeNode* TreeModel::node(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    if (!isFileIndex(index)) return static_cast<TreeNode*>(index.internalPointer());
    TreeNode* parentItem = fileIndexParent(index);
    const std::vector<TreeChild>& children = childrenOf(parentItem);
    if (index.row() >= int(children.size())) return nullptr;
    const TreeChild& child = children[size_t(index.row())];
    if (child.folder) return nullptr;
    TreeNode* item = fileNode(child, parentItem);
    item->row = index.row();
    return item;
}

TreeNode* TreeModel::folderItem(FolderID folder) const {
    const auto found = folderItems_.find(folder);
    return found == folderItems_.end() ? nullptr : found->second.get();
}

// Null only means that no node has been made for the file yet; the row may still be on show.
TreeNode* TreeModel::fileItem(RowID row) const {
    const auto found = fileItems_.find(row);
    return found == fileItems_.end() ? nullptr : found->second.get();
}

QModelIndex TreeModel::indexOf(const TreeNode* item, int column) const {
    if (!item || item == &top_) return {};
    // Only an item placed in the rows shown now has an index: every level
    // up to the top must still hold it at its row.
    const TreeNode* at = item;
    while (at != &top_) {
        const TreeNode* parent = at->parent;
        if (!parent || !parent->children || at->row < 0 || at->row >= int(parent->children->size()))
            return {};
        const TreeChild& child = (*parent->children)[size_t(at->row)];
        // Folders compare by node, files by row id, since a file's entry is laid out without a
        // node.
        const bool holds =
            child.folder ? child.folder == at : (at->key.isFile() && child.file == at->key.rowID());
        if (!holds) return {};
        at = parent;
    }
    // Must carry the same tagged parent as index() does, or two indexes of one file row would not
    // compare equal.
    if (item->key.isFile())
        return createIndex(item->row, column, quintptr(item->parent) | kFileIndexTag);
    return createIndex(item->row, column, const_cast<TreeNode*>(item));
}

// A folder whose children are unread looks empty here; callers that must tell the two apart test
// item->children.
const std::vector<TreeChild>& TreeModel::childrenOf(const TreeNode* item) const {
    static const std::vector<TreeChild> none;
    return item && item->children ? *item->children : none;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kTableSectionCount || (parent.isValid() && parent.column() != 0))
        return {};
    TreeNode* parentItem = parent.isValid() ? node(parent) : const_cast<TreeNode*>(&top_);
    const std::vector<TreeChild>& children = childrenOf(parentItem);
    if (row < 0 || row >= int(children.size())) return {};
    const TreeChild& child = children[size_t(row)];
    if (!child.folder) return createIndex(row, column, quintptr(parentItem) | kFileIndexTag);
    // parent() and indexOf() build indexes from the stored row, so it is brought up to date
    // whenever the view asks for the folder.
    child.folder->row = row;
    return createIndex(row, column, child.folder);
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.model() != this) return {};
    const TreeNode* parentItem = nullptr;
    if (isFileIndex(child)) {
        parentItem = fileIndexParent(child);
    } else if (const TreeNode* item = node(child)) {
        parentItem = item->parent;
    }
    // top_ is the invisible root, which Qt represents by an invalid index.
    if (!parentItem || parentItem == &top_) return {};
    return createIndex(parentItem->row, 0, const_cast<TreeNode*>(parentItem));
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && (parent.column() != 0 || isFileIndex(parent))) return 0;
    return int(childrenOf(parent.isValid() ? node(parent) : &top_).size());
}

int TreeModel::columnCount(const QModelIndex&) const {
    return kTableSectionCount;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !top_.children->empty();
    if (parent.column() != 0 || isFileIndex(parent)) return false;
    const TreeNode* item = node(parent);
    if (!item || !item->isFolder()) return false;
    if (item->children) return !item->children->empty();
    const FolderAggregates* totals = item->aggregates();
    // Unread children: the stored totals decide on the arrow, so 0 files and 2 folders show one.
    // Without totals the folder counts as having children, so it can still be opened and read.
    return !totals || totals->directFiles + totals->directFolders > 0;
}

// A loadingSerial equal to the current reload serial means this reload has already asked for the
// children. The file test comes first so that no node is made for a file.
bool TreeModel::canFetchMore(const QModelIndex& parent) const {
    if (isFileIndex(parent)) return false;
    const TreeNode* item = node(parent);
    return !tornDown_ && item && parent.column() == 0 && item->isFolder() && !item->children &&
           item->loadingSerial != reloadSerial_;
}

void TreeModel::fetchMore(const QModelIndex& parent) {
    if (isFileIndex(parent)) return;
    if (TreeNode* item = node(parent)) startChildren(item);
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && header) return header(section, orientation, role);
    return {};
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // A file row always has its own row id; its flags need no node.
    if (isFileIndex(index)) {
        if (index.row() >= int(childrenOf(fileIndexParent(index)).size())) return Qt::NoItemFlags;
        if (index.column() == checkedSection_) flags |= Qt::ItemIsUserCheckable;
        return flags | Qt::ItemNeverHasChildren;
    }
    const TreeNode* item = node(index);
    if (!item) return Qt::NoItemFlags;
    // A folder can be checked only when it has a row id of its own.
    if (index.column() == checkedSection_ && item->rowID()) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace kel
