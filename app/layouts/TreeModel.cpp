#include "app/layouts/TreeModel.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QPointer>
#include <QSize>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

#include "app/list/TableColumnPlan.h"
#include "app/model/LocaleNumber.h"
#include "app/table/ValueFormatter.h"
#include "app/window/Posting.h"
#include "model/Text.h"
#include "platform/Log.h"
#include "platform/dbus/FileManagerReveal.h"

namespace kel {

namespace {

// The kind counts read one folder at a time, apart from the list's reads.
QThreadPool& treeKindPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("Tree.kinds"));
        return true;
    }();
    (void)configured;
    return pool;
}

std::string treeFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

QString treeText(std::string_view bytes) {
    return QString::fromStdString(lossyUtf8(bytes));
}

// The ids whose records a folder's arrival warms: its folder rows, then at
// most its first 50 files.
std::vector<RowID> treeWarmIDs(const std::vector<TreeEntry>& entries) {
    std::vector<RowID> ids;
    int files = 0;
    for (const TreeEntry& entry : entries)
        if (const FolderNode* folder = entry.folderNode(); folder && folder->rowID)
            ids.push_back(*folder->rowID);
    for (const TreeEntry& entry : entries) {
        if (files >= TreeModel::kWarmFiles) break;
        if (std::optional<RowID> row = entry.fileRow()) {
            ids.push_back(*row);
            ++files;
        }
    }
    return ids;
}

}  // namespace

TreeReads TreeReads::store() {
    TreeReads r;
    r.rootFolders = [](FileStore& s, ListID list) { return s.rootFolders(list); };
    r.folder = [](FileStore& s, FolderID folder) { return s.folder(folder); };
    r.children = [](FileStore& s, const ViewSpec& view, FolderID folder,
                    const std::unordered_set<FolderID>* matching) {
        return s.treeChildren(view, folder, matching);
    };
    r.records = [](FileStore& s, const std::vector<RowID>& ids) { return s.records(ids); };
    r.matches = [](FileStore& s, const ViewSpec& view, const CancellationToken& cancel) {
        return s.folderMatches(view, cancel);
    };
    r.kindCounts = [](FileStore& s, const ViewSpec& view) { return s.kindCounts(view); };
    r.record = [](FileStore& s, RowID row) { return s.record(row); };
    r.folderAtPath = [](FileStore& s, ListID list, const FilePath& path) {
        return s.folderAtPath(list, path);
    };
    r.ancestors = [](FileStore& s, FolderID folder) { return s.ancestors(folder); };
    return r;
}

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
    if (!services_.reads.rootFolders) services_.reads = TreeReads::store();
    if (!services_.now) services_.now = [] { return Clock::now(); };
    if (!services_.after) {
        services_.after = [this](std::chrono::milliseconds delay, std::function<void()> call) {
            QTimer::singleShot(delay, this, std::move(call));
        };
    }
    top_.children.emplace();
}

TreeModel::~TreeModel() {
    teardown();
}

QThreadPool& TreeModel::kindPool() {
    return treeKindPool();
}

TreeModel::Clock::time_point TreeModel::now() const {
    return services_.now();
}

// ---- Inputs ----

void TreeModel::schedulePending(TreeInputs inputs) {
    const bool waiting = pending_.has_value();
    pending_ = std::move(inputs);
    if (!waiting)
        QMetaObject::invokeMethod(
            this, [this] { applyPending(); }, Qt::QueuedConnection);
}

void TreeModel::applyPending() {
    if (!pending_) return;
    TreeInputs inputs = std::move(*pending_);
    pending_.reset();
    if (tornDown_) return;
    ++applyCount_;
    const bool unitChanged = appliedSizeUnit_ != inputs.sizeUnit;
    appliedSizeUnit_ = inputs.sizeUnit;
    ValueFormatter::shared().setSizeUnit(inputs.sizeUnit);
    const bool columnsChanged = applyColumns ? applyColumns(inputs.layout, inputs.sort) : false;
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

// ---- Loading ----

bool TreeModel::isFiltering() const {
    return list_.filter().has_value() ||
           ListViewModel::nameSearchQuery(list_.searchText()).has_value();
}

TreeMatchKey TreeModel::currentMatchKey() const {
    return {list_.filter(), ListViewModel::nameSearchQuery(list_.searchText()), list_.scope()};
}

ViewSpec TreeModel::treeView() const {
    ViewSpec view = list_.viewSpec();
    view.includeFolderRows = false;
    return view;
}

std::optional<std::unordered_set<FolderID>> TreeModel::allowedFolders() const {
    if (!isFiltering()) return std::nullopt;
    std::unordered_set<FolderID> allowed;
    for (const auto& [id, match] : matches_) allowed.insert(id);
    return allowed;
}

void TreeModel::scheduleReload() {
    if (tornDown_) return;
    const Clock::duration interval =
        list_.isScanning() ? Clock::duration(kScanningReloadInterval) : Clock::duration::zero();
    const Clock::time_point at = now();
    const bool never = lastReload_ == Clock::time_point::min();
    const Clock::duration remaining =
        never ? Clock::duration::zero() : interval - (at - lastReload_);
    if (remaining <= Clock::duration::zero()) {
        reload();
        return;
    }
    if (reloadScheduled_) return;
    reloadScheduled_ = true;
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
        if (!matchKey_ || *matchKey_ != key) expandToMatchesPending_ = true;
        matchKey_ = key;
        const bool current =
            matchesFor_ && matchesFor_->first == key && matchesFor_->second == list_.version();
        if (!current) {
            loadMatches(key, list_.version());
            return;
        }
    } else {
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
        for (const auto& [id, item] : folderItems_) {
            const QModelIndex at = indexOf(item.get());
            if (at.isValid() && host_->isExpanded(at)) restoreExpanded_.insert(id);
        }
        for (const QModelIndex& row : host_->selectedRows())
            if (const TreeNode* item = node(row)) restoreKeys_.insert(item->key);
    }
    loadTopLevel();
}

void TreeModel::loadTopLevel() {
    const uint64_t serial = ++reloadSerial_;
    serialLoads_ = 0;
    setLoading(1);
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [reads = services_.reads, store = list_.store(), view = treeView(), scope = list_.scope(),
         listID = list_.listID(), allowed = allowedFolders()] {
            TopLevel top;
            const std::unordered_set<FolderID>* matching = allowed ? &*allowed : nullptr;
            auto childrenOf = [&](FolderID folder) {
                try {
                    top.entries = reads.children(*store, view, folder, matching);
                } catch (const std::exception& e) {
                    log::error("tree",
                               std::string("A folder's contents couldn't be read: ") + e.what());
                }
            };
            if (scope) {
                try {
                    top.rootParent = reads.folder(*store, *scope);
                } catch (const std::exception&) {
                }
                childrenOf(*scope);
            } else {
                try {
                    top.roots = reads.rootFolders(*store, listID);
                } catch (const std::exception& e) {
                    log::error("tree",
                               std::string("The list's folders couldn't be read: ") + e.what());
                }
                if (top.roots.size() == 1) {
                    top.rootParent = top.roots.front();
                    top.roots.clear();
                    childrenOf(top.rootParent->id);
                } else if (matching) {
                    // Filtered, the roots too show only where matches are.
                    std::erase_if(top.roots, [matching](const FolderNode& root) {
                        return !matching->count(root.id);
                    });
                }
            }
            std::vector<RowID> warm = treeWarmIDs(top.entries);
            for (const FolderNode& root : top.roots)
                if (root.rowID) warm.push_back(*root.rowID);
            if (!warm.empty()) {
                try {
                    top.warm = reads.records(*store, warm);
                } catch (const std::exception&) {
                }
            }
            return top;
        },
        [this, serial](BackgroundResult<TopLevel> result) {
            setLoading(-1);
            if (tornDown_ || serial != reloadSerial_) return;
            applyTopLevel(result.value ? std::move(*result.value) : TopLevel{});
        });
}

void TreeModel::applyTopLevel(TopLevel top) {
    beginResetModel();
    for (auto& [id, item] : folderItems_) {
        item->children.reset();
        item->fileIDs.clear();
        item->loadingSerial = 0;
    }
    rootParent_ = std::move(top.rootParent);
    if (!top.roots.empty()) {
        std::vector<TreeChild> roots;
        for (const FolderNode& root : top.roots) {
            TreeNode* item = folderNode(root);
            item->parent = &top_;
            item->row = int(roots.size());
            roots.push_back({item, RowID(), 0});
        }
        top_.fileIDs.clear();
        top_.children = std::move(roots);
    } else {
        top_.children = place(&top_, top.entries);
    }
    for (FileRecord& record : top.warm)
        source_->cache().store(RowID(list_.listID(), uint32_t(record.id)), std::move(record));
    recordsWanted_.clear();
    endResetModel();
    ++reloadCount_;

    restoring_ = true;
    restoreExpansionBelow(&top_);
    if (isFiltering() && expandToMatchesPending_) {
        expandToMatchesPending_ = false;
        matchExpansionActive_ = true;
        matchExpanded_ = 0;
        continueMatchExpansion();
    }
    restoreSelection();
    revealRequested();
    if (serialLoads_ == 0) {
        restoring_ = false;
        matchExpansionActive_ = false;
    }
    emit reloaded(shownRowCount(), double(reloadClock_.nsecsElapsed()) / 1e9);
}

std::vector<TreeChild> TreeModel::place(TreeNode* parent, const std::vector<TreeEntry>& entries) {
    std::vector<TreeChild> children;
    children.reserve(entries.size());
    std::vector<RowID> fileIDs;
    for (const TreeEntry& entry : entries) {
        if (const FolderNode* folder = entry.folderNode()) {
            TreeNode* item = folderNode(*folder);
            item->parent = parent;
            item->row = int(children.size());
            children.push_back({item, RowID(), 0});
        } else if (std::optional<RowID> row = entry.fileRow()) {
            children.push_back({nullptr, *row, int64_t(fileIDs.size())});
            fileIDs.push_back(*row);
        }
    }
    parent->fileIDs = std::move(fileIDs);
    return children;
}

TreeNode* TreeModel::folderNode(const FolderNode& folder) {
    std::unique_ptr<TreeNode>& item = folderItems_[folder.id];
    if (!item) {
        item = std::make_unique<TreeNode>();
        item->key = TreeKey::folder(folder.id);
    }
    item->folder = folder;
    return item.get();
}

TreeNode* TreeModel::fileNode(const TreeChild& child, TreeNode* parent) const {
    std::unique_ptr<TreeNode>& item = fileItems_[child.file];
    if (!item) {
        item = std::make_unique<TreeNode>();
        item->key = TreeKey::file(child.file);
    }
    item->parent = parent;
    item->filePosition = child.filePosition;
    return item.get();
}

void TreeModel::startChildren(TreeNode* parent) {
    if (tornDown_ || !parent->isFolder() || parent->children ||
        parent->loadingSerial == reloadSerial_)
        return;
    const uint64_t serial = reloadSerial_;
    parent->loadingSerial = serial;
    ++serialLoads_;
    setLoading(1);
    const FolderID folder = parent->key.folderID();
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [reads = services_.reads, store = list_.store(), view = treeView(), folder,
         allowed = allowedFolders()] {
            Children children;
            try {
                children.entries =
                    reads.children(*store, view, folder, allowed ? &*allowed : nullptr);
            } catch (const std::exception& e) {
                log::error("tree",
                           std::string("A folder's contents couldn't be read: ") + e.what());
            }
            const std::vector<RowID> warm = treeWarmIDs(children.entries);
            if (!warm.empty()) {
                try {
                    children.warm = reads.records(*store, warm);
                } catch (const std::exception&) {
                }
            }
            return children;
        },
        [this, parent, serial](BackgroundResult<Children> result) {
            setLoading(-1);
            if (tornDown_ || serial != reloadSerial_ || parent->loadingSerial != serial) return;
            --serialLoads_;
            applyChildren(parent, result.value ? std::move(*result.value) : Children{});
        });
}

void TreeModel::applyChildren(TreeNode* parent, Children children) {
    parent->loadingSerial = 0;
    for (FileRecord& record : children.warm)
        source_->cache().store(RowID(list_.listID(), uint32_t(record.id)), std::move(record));
    const QModelIndex at = indexOf(parent);
    // Placed before the insert so the new rows' folder items know their
    // rows; the count the view sees changes only inside the insert.
    std::vector<TreeChild> placed = place(parent, children.entries);
    if (at.isValid() && !placed.empty()) {
        beginInsertRows(at, 0, int(placed.size()) - 1);
        parent->children = std::move(placed);
        endInsertRows();
    } else {
        parent->children = std::move(placed);
        if (at.isValid()) emit dataChanged(at, at.siblingAtColumn(columnCount() - 1));
    }
    levelArrived(parent);
    if (at.isValid()) emit childrenArrived(at);
}

void TreeModel::levelArrived(TreeNode* parent) {
    if (restoring_) {
        restoreExpansionBelow(parent);
        restoreSelection();
    }
    if (matchExpansionActive_) continueMatchExpansion();
    if (branch_) continueBranch();
    if (reveal_) continueReveal();
    if (serialLoads_ == 0) {
        restoring_ = false;
        matchExpansionActive_ = false;
        restoreExpanded_.clear();
        restoreKeys_.clear();
    }
}

void TreeModel::expandNode(TreeNode* item) {
    const QModelIndex at = indexOf(item);
    if (!at.isValid()) return;
    if (host_) host_->expand(at);
    if (canFetchMore(at)) fetchMore(at);
}

void TreeModel::restoreExpansionBelow(TreeNode* parent) {
    if (!parent->children || restoreExpanded_.empty()) return;
    for (const TreeChild& child : *parent->children) {
        if (!child.folder || !restoreExpanded_.count(child.folder->key.folderID())) continue;
        expandNode(child.folder);
        restoreExpansionBelow(child.folder);
    }
}

void TreeModel::restoreSelection() {
    if (!host_) return;
    std::unordered_set<TreeKey> keys = restoreKeys_;
    const ListViewModel::RowSet& selection = list_.selection();
    for (RowID row : selection) keys.insert(TreeKey::file(row));
    applyingSelection_ = true;
    QModelIndexList rows;
    if (!keys.empty()) {
        // Every shown row from the top.
        std::vector<std::pair<TreeNode*, QModelIndex>> stack{{&top_, QModelIndex()}};
        while (!stack.empty()) {
            auto [item, at] = stack.back();
            stack.pop_back();
            if (!item->children) continue;
            const std::vector<TreeChild>& children = *item->children;
            for (int row = int(children.size()) - 1; row >= 0; --row) {
                const TreeChild& child = children[size_t(row)];
                if (child.folder) {
                    const QModelIndex childAt = createIndex(row, 0, child.folder);
                    const std::optional<RowID> own = child.folder->folder->rowID;
                    if (keys.count(child.folder->key) || (own && selection.count(*own)))
                        rows.push_back(childAt);
                    if (host_->isExpanded(childAt)) stack.emplace_back(child.folder, childAt);
                } else if (keys.count(TreeKey::file(child.file))) {
                    rows.push_back(index(row, 0, at));
                }
            }
        }
    }
    host_->selectRows(rows);
    applyingSelection_ = false;
}

int TreeModel::shownRowCount() const {
    int count = 0;
    std::vector<const TreeNode*> stack{&top_};
    while (!stack.empty()) {
        const TreeNode* item = stack.back();
        stack.pop_back();
        if (!item->children) continue;
        count += int(item->children->size());
        if (!host_) continue;
        for (int row = 0; row < int(item->children->size()); ++row) {
            TreeNode* folder = (*item->children)[size_t(row)].folder;
            if (folder && host_->isExpanded(createIndex(row, 0, folder))) stack.push_back(folder);
        }
    }
    return count;
}

void TreeModel::continueMatchExpansion() {
    if (!host_) {
        matchExpansionActive_ = false;
        return;
    }
    for (const FolderMatch& match : matchOrder_) {
        if (shownRowCount() > kMatchExpansionRows || matchExpanded_ > kMatchExpansionFolders) {
            matchExpansionActive_ = false;
            return;
        }
        TreeNode* item = folderItem(match.folder.id);
        if (!item) continue;
        const QModelIndex at = indexOf(item);
        if (!at.isValid() || host_->isExpanded(at)) continue;
        if (at.parent().isValid() && !host_->isExpanded(at.parent())) continue;
        expandNode(item);
        ++matchExpanded_;
    }
}

void TreeModel::expandBranch(const QModelIndex& at) {
    TreeNode* item = node(at);
    if (!item || !item->isFolder()) return;
    branch_ = Branch{{item}, kBranchBudget, nullptr};
    continueBranch();
}

void TreeModel::continueBranch() {
    Branch& branch = *branch_;
    auto account = [&branch](TreeNode* item) {
        branch.budget -= int64_t(item->children->size());
        for (const TreeChild& child : *item->children)
            if (child.folder) branch.queue.push_back(child.folder);
    };
    if (branch.waiting) {
        if (!branch.waiting->children) return;
        account(branch.waiting);
        branch.waiting = nullptr;
    }
    while (!branch.queue.empty() && branch.budget > 0) {
        TreeNode* item = branch.queue.front();
        branch.queue.pop_front();
        if (!indexOf(item).isValid()) continue;
        expandNode(item);
        if (!item->children) {
            branch.waiting = item;
            return;
        }
        account(item);
    }
    branch_.reset();
}

void TreeModel::revealRequested() {
    if (tornDown_ || reloadCount_ == 0) return;
    if (const std::optional<RowID> request = list_.revealRequest()) {
        list_.setRevealRequest(std::nullopt);
        startReveal(*request);
    }
}

void TreeModel::startReveal(RowID row) {
    const uint64_t serial = ++revealSerial_;
    struct Found {
        bool isDirectory = false;
        std::optional<FolderID> folder;
        std::vector<FolderID> ancestors;
    };
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [reads = services_.reads, store = list_.store(), listID = list_.listID(),
         row]() -> std::optional<Found> {
            std::optional<FileRecord> record = reads.record(*store, row);
            if (!record) return std::nullopt;
            Found found;
            found.isDirectory = record->isDirectory && !record->isPackage;
            const FilePath path = found.isDirectory ? record->url : record->url.parent();
            std::optional<FolderNode> folder;
            try {
                folder = reads.folderAtPath(*store, listID, path);
            } catch (const std::exception&) {
            }
            if (!folder) return found;
            found.folder = folder->id;
            try {
                for (const FolderNode& above : reads.ancestors(*store, folder->id))
                    found.ancestors.push_back(above.id);
            } catch (const std::exception&) {
            }
            return found;
        },
        [this, serial, row](BackgroundResult<std::optional<Found>> result) {
            if (tornDown_ || serial != revealSerial_ || !result.value || !*result.value) return;
            const Found& found = **result.value;
            Reveal reveal;
            reveal.row = row;
            reveal.path = found.ancestors;
            if (found.folder) {
                if (found.isDirectory) reveal.folderItself = true;
                reveal.path.push_back(*found.folder);
            }
            reveal_ = std::move(reveal);
            continueReveal();
        });
}

void TreeModel::continueReveal() {
    Reveal& reveal = *reveal_;
    // The folders above the target, top-down; a folder itself is selected,
    // not expanded.
    const size_t expandCount = reveal.path.size() - (reveal.folderItself ? 1 : 0);
    while (reveal.next < expandCount) {
        TreeNode* item = folderItem(reveal.path[reveal.next]);
        if (!item || !indexOf(item).isValid()) {
            ++reveal.next;
            continue;
        }
        expandNode(item);
        if (!item->children) return;
        ++reveal.next;
    }
    QModelIndex target;
    auto findIn = [&](const TreeNode* parent) {
        if (!parent->children) return;
        const QModelIndex parentAt = parent == &top_ ? QModelIndex() : indexOf(parent);
        for (int row = 0; row < int(parent->children->size()); ++row) {
            const TreeChild& child = (*parent->children)[size_t(row)];
            const bool hit =
                child.folder ? child.folder->folder->rowID == reveal.row : child.file == reveal.row;
            if (hit) {
                target = index(row, 0, parentAt);
                return;
            }
        }
    };
    if (reveal.folderItself && !reveal.path.empty()) {
        if (TreeNode* item = folderItem(reveal.path.back())) target = indexOf(item);
    } else if (!reveal.path.empty()) {
        const FolderID holder = reveal.path.back();
        if (rootParent_ && rootParent_->id == holder)
            findIn(&top_);
        else if (TreeNode* item = folderItem(holder))
            findIn(item);
    }
    if (!target.isValid()) {
        if (TreeNode* item = fileItem(reveal.row)) target = indexOf(item);
        if (!target.isValid()) findIn(&top_);
    }
    reveal_.reset();
    if (target.isValid() && host_) host_->reveal(target);
}

void TreeModel::loadMatches(const TreeMatchKey& key, int64_t version) {
    if (matchesLoading_ && matchesLoading_->first == key && matchesLoading_->second == version)
        return;
    if (const std::optional<TreeMatchCache>& cache = list_.treeMatchCache();
        cache && cache->key == key && cache->version == version) {
        applyMatches(cache->found, key, version);
        return;
    }
    matchCancel_.cancel();
    matchCancel_ = CancellationSource();
    matchesLoading_ = std::make_pair(key, version);
    list_.setLayoutIsLoading(true);
    ++matchReads_;
    const CancellationToken token = matchCancel_.token();
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [reads = services_.reads, store = list_.store(), view = treeView(), token] {
            return reads.matches(*store, view, token);
        },
        [this, token, key, version](BackgroundResult<std::vector<FolderMatch>> result) {
            if (tornDown_ || token.isCancelled()) return;
            matchesLoading_.reset();
            list_.setLayoutIsLoading(false);
            if (result.value) {
                list_.setTreeMatchCache(TreeMatchCache{key, version, *result.value});
                applyMatches(std::move(*result.value), key, version);
            } else {
                // Shown as no matches, but not kept: the next visit reads again.
                if (!isCancellation(result.error))
                    log::error("tree", "The folders with matches couldn't be read: " +
                                           treeFailure(result.error));
                applyMatches({}, key, version);
            }
        });
}

void TreeModel::applyMatches(std::vector<FolderMatch> found, const TreeMatchKey& key,
                             int64_t version) {
    matches_.clear();
    for (const FolderMatch& match : found) matches_[match.folder.id] = match;
    matchOrder_ = std::move(found);
    matchesFor_ = std::make_pair(key, version);
    reload();
}

void TreeModel::requestKindMix(FolderID folder) {
    if (tornDown_ || kindPending_.count(folder) || kindCounts_.count(folder) || list_.isScanning())
        return;
    kindPending_.insert(folder);
    ++kindReads_;
    ViewSpec view;
    view.list = list_.listID();
    view.scope = folder;
    view.foldersFirst = false;
    view.includeFolderRows = false;
    runInBackground(
        treeKindPool(), this,
        [reads = services_.reads, store = list_.store(), view] {
            return reads.kindCounts(*store, view);
        },
        [this, folder](BackgroundResult<std::map<FileKind, int64_t>> result) {
            kindPending_.erase(folder);
            if (tornDown_) return;
            kindCounts_[folder] =
                result.value ? std::move(*result.value) : std::map<FileKind, int64_t>{};
            refreshKindMix(folder);
        });
}

void TreeModel::refreshKindMix(FolderID folder) {
    const std::optional<int> section = sectionOfIdentifier(kKindMixColumn);
    TreeNode* item = folderItem(folder);
    if (!item || !section) return;
    const QModelIndex at = indexOf(item, *section);
    if (at.isValid()) emit dataChanged(at, at, {KindMixRole, Qt::ToolTipRole});
}

void TreeModel::teardown() {
    if (tornDown_) return;
    tornDown_ = true;
    matchCancel_.cancel();
    if (matchesLoading_) list_.setLayoutIsLoading(false);
    matchesLoading_.reset();
    branch_.reset();
    reveal_.reset();
    cells_.stop();
}

void TreeModel::setLoading(int delta) {
    loadsInFlight_ += delta;
}

// ---- Items ----

TreeNode* TreeModel::node(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<TreeNode*>(index.internalPointer());
}

TreeNode* TreeModel::folderItem(FolderID folder) const {
    const auto found = folderItems_.find(folder);
    return found == folderItems_.end() ? nullptr : found->second.get();
}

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
        const bool holds =
            child.folder ? child.folder == at : (at->key.isFile() && child.file == at->key.rowID());
        if (!holds) return {};
        at = parent;
    }
    return createIndex(item->row, column, const_cast<TreeNode*>(item));
}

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
    TreeNode* item = child.folder ? child.folder : fileNode(child, parentItem);
    item->row = row;
    return createIndex(row, column, item);
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    const TreeNode* item = node(child);
    if (!item || !item->parent || item->parent == &top_) return {};
    return createIndex(item->parent->row, 0, item->parent);
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(childrenOf(parent.isValid() ? node(parent) : &top_).size());
}

int TreeModel::columnCount(const QModelIndex&) const {
    return kTableSectionCount;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !top_.children->empty();
    if (parent.column() != 0) return false;
    const TreeNode* item = node(parent);
    if (!item || !item->isFolder()) return false;
    if (item->children) return !item->children->empty();
    const FolderAggregates* totals = item->aggregates();
    return !totals || totals->directFiles + totals->directFolders > 0;
}

bool TreeModel::canFetchMore(const QModelIndex& parent) const {
    const TreeNode* item = node(parent);
    return !tornDown_ && item && parent.column() == 0 && item->isFolder() && !item->children &&
           item->loadingSerial != reloadSerial_;
}

void TreeModel::fetchMore(const QModelIndex& parent) {
    if (TreeNode* item = node(parent)) startChildren(item);
}

const FileRecord* TreeModel::record(const TreeNode* item) const {
    const std::optional<RowID> row = item ? item->rowID() : std::nullopt;
    if (!row) return nullptr;
    if (const FileRecord* hit = source_->cache().find(*row)) return hit;
    if (recordsWanted_.count(*row)) return nullptr;
    // A file reads the page of its siblings around it; a folder its row.
    // Every id of the page counts as asked for until it arrives, so the
    // other rows of the page ask for nothing more.
    std::vector<RowID> page{*row};
    int position = 0;
    if (item->key.isFile() && item->parent) {
        const std::vector<RowID>& siblings = item->parent->fileIDs;
        const int64_t at = std::clamp<int64_t>(item->filePosition, 0,
                                               std::max<int64_t>(0, int64_t(siblings.size()) - 1));
        const int64_t start = at / RowSource::kPageSize * RowSource::kPageSize;
        const int64_t end =
            std::min<int64_t>(start + RowSource::kPageSize, int64_t(siblings.size()));
        if (start < end) {
            page.assign(siblings.begin() + start, siblings.begin() + end);
            position = int(at - start);
        }
    }
    recordsWanted_.insert(page.begin(), page.end());
    recordsWanted_.insert(*row);
    QPointer<const TreeModel> self(this);
    const bool isFolder = item->key.isFolder();
    std::vector<RowID> asked = page;
    if (isFolder) asked = {*row};
    source_->recordForID(
        *row, std::move(page), position,
        [self, isFolder, key = item->key, asked = std::move(asked)](std::optional<FileRecord>) {
            if (!self) return;
            auto* model = const_cast<TreeModel*>(self.data());
            for (RowID id : asked) {
                model->recordsWanted_.erase(id);
                const TreeNode* shown =
                    isFolder ? model->folderItem(key.folderID()) : model->fileItem(id);
                const QModelIndex at = model->indexOf(shown);
                if (at.isValid())
                    emit model->dataChanged(at, at.siblingAtColumn(model->columnCount() - 1));
            }
        });
    return nullptr;
}

std::optional<int64_t> TreeModel::parentTotalBytes(const TreeNode* item) const {
    if (!item) return std::nullopt;
    if (item->parent && item->parent != &top_) {
        const FolderAggregates* totals = item->parent->aggregates();
        if (!totals) return std::nullopt;
        return totals->totalBytes;
    }
    if (rootParent_) {
        if (!rootParent_->aggregates) return std::nullopt;
        return rootParent_->aggregates->totalBytes;
    }
    int64_t sum = 0;
    bool any = false;
    for (const TreeChild& child : *top_.children) {
        if (const FolderAggregates* totals = child.folder ? child.folder->aggregates() : nullptr) {
            sum += totals->totalBytes;
            any = true;
        }
    }
    if (!any || sum < 1) return std::nullopt;
    return sum;
}

QString TreeModel::badge(const TreeNode* item) const {
    if (!item || !item->isFolder() || !isFiltering()) return {};
    const auto found = matches_.find(item->key.folderID());
    if (found == matches_.end()) return {};
    std::string text = localeGroupedNumber(found->second.totalMatches);
    if (const FolderAggregates* totals = item->aggregates())
        text += " of " + localeGroupedNumber(totals->totalFiles);
    return QString::fromStdString(text);
}

std::optional<std::map<FileKind, int64_t>> TreeModel::kindCounts(const TreeNode* item) const {
    const FolderAggregates* totals = item ? item->aggregates() : nullptr;
    if (!totals) return std::nullopt;
    if (totals->kindTotals) {
        std::map<FileKind, int64_t> counts;
        for (const auto& [kind, entry] : *totals->kindTotals) counts[kind] = entry.count;
        return counts;
    }
    const FolderID folder = item->key.folderID();
    if (const auto found = kindCounts_.find(folder); found != kindCounts_.end())
        return found->second;
    const_cast<TreeModel*>(this)->requestKindMix(folder);
    return std::nullopt;
}

std::optional<RowTarget> TreeModel::target(const TreeNode* item) const {
    if (!item) return std::nullopt;
    if (item->isFolder())
        return RowTarget{item->folder->path, item->folder->rowID, item->folder->id, true,
                         std::nullopt};
    const FileRecord* file = source_->cache().peek(item->key.rowID());
    if (!file) return std::nullopt;
    return RowTarget{
        file->url, item->key.rowID(), std::nullopt, file->isDirectory && !file->isPackage,
        file->scanRoot.empty() ? std::nullopt : std::optional<FilePath>(file->scanRoot)};
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    const TreeNode* item = node(index);
    if (!item) return {};
    if (role == IsFolderRole) return item->isFolder();
    if (role == Qt::SizeHintRole) return QSize(0, kRowHeight);
    const std::string_view identifier = identifierOfSection(index.column());
    const std::optional<RowID> row = item->rowID();
    if (identifier == kCheckedColumn) {
        if (role == HasCheckRole) return row.has_value();
        if (role == Qt::AccessibleTextRole) return QStringLiteral("Checked");
        if (role == Qt::CheckStateRole && row)
            return list_.checked().count(*row) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const FolderAggregates* totals = item->aggregates();
    if (identifier == "name") {
        if (item->isFolder()) {
            const QString name = treeText(item->folder->name);
            switch (role) {
                case Qt::DisplayRole:
                    return name;
                case BadgeRole:
                    return badge(item);
                case NameOpacityRole:
                    return isFiltering() ? 0.55 : 1.0;
                case ArtworkRole:
                    return QVariant::fromValue(
                        RowArtwork{item->folder->path.bytes(), "", true, false});
                case Qt::AccessibleTextRole: {
                    const QString text = badge(item);
                    return text.isEmpty() ? name : name + ", " + text + " files match";
                }
                default:
                    return {};
            }
        }
        const FileRecord* file = record(item);
        switch (role) {
            case PlaceholderRole:
                return file == nullptr;
            case Qt::DisplayRole:
                return file ? QString::fromStdString(lossyUtf8(file->name())) : QString();
            case NameOpacityRole:
                return 1.0;
            case ArtworkRole:
                if (!file) return {};
                return QVariant::fromValue(
                    RowArtwork{file->url.bytes(), std::string(file->url.extension()),
                               file->isDirectory && !file->isPackage, file->isPackage});
            case BadgeRole:
                return file && !file->issues.empty() ? QStringLiteral("timed out") : QString();
            case IssueRole:
            case Qt::ToolTipRole:
                if (!file || file->issues.empty()) return {};
                return QString::fromStdString(file->issues.explanation());
            case Qt::AccessibleTextRole: {
                if (!file) return QString();
                const QString name = QString::fromStdString(lossyUtf8(file->name()));
                if (file->issues.empty()) return name;
                return name + ", " + QString::fromStdString(file->issues.explanation());
            }
            default:
                return {};
        }
    }
    if (identifier == kShareOfParentColumn) {
        if (role != FractionRole && role != Qt::ToolTipRole) return {};
        const std::optional<int64_t> parentTotal = parentTotalBytes(item);
        if (!totals || !parentTotal || *parentTotal < 1) return {};
        const double fraction = double(totals->totalBytes) / double(*parentTotal);
        if (role == FractionRole) return fraction;
        QString percent = QString::number(fraction * 100, 'f', 1);
        if (percent.endsWith(QStringLiteral(".0"))) percent.chop(2);
        return percent + "%";
    }
    if (identifier == kKindMixColumn) {
        if (role != KindMixRole && role != Qt::ToolTipRole) return {};
        const std::optional<std::map<FileKind, int64_t>> counts = kindCounts(item);
        const KindMix mix = counts ? KindMix::of(*counts) : KindMix{};
        if (role == KindMixRole) return QVariant::fromValue(mix);
        return mix.empty() ? QVariant()
                           : QString::fromStdString(mix.text(ValueFormatter::shared()));
    }
    auto totalFilesText = [&]() -> QVariant {
        if (!totals) return QString();
        std::string text = ValueFormatter::shared().groupedText(totals->totalFiles);
        if (text.empty()) text = std::to_string(totals->totalFiles);
        return QString::fromStdString(text);
    };
    if (identifier == kTreeFilesColumn) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return totalFilesText();
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const std::optional<ColumnID> column = columnIDFromRawValue(identifier);
    if (!column) return {};
    if (role == SecondaryTextRole)
        return item->isFolder() && *column != ColumnID::size &&
               *column != ColumnID::folderFilesCount;
    if (!item->isFolder()) {
        if (role == PlaceholderRole) return record(item) == nullptr;
        return cells_.data(record(item), identifier, role);
    }
    if (role == Qt::TextAlignmentRole) return int(FileCells::alignment(*column));
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != PathPartsRole)
        return {};
    if (*column == ColumnID::path) {
        const FileRecord* own = record(item);
        PathParts parts;
        if (own) {
            parts = FileCells::pathParts(*own);
        } else {
            parts.name = treeText(item->folder->relativePath.bytes());
            parts.fullPath = parts.name;
        }
        if (role == PathPartsRole) return QVariant::fromValue(parts);
        return parts.parent + parts.name;
    }
    if (role == PathPartsRole) return {};
    if (*column == ColumnID::folderFilesCount) return totalFilesText();
    if (*column == ColumnID::size)
        return totals ? QString::fromStdString(
                            ValueFormatter::shared().byteCountText(totals->totalBytes))
                      : QString();
    const FileRecord* own = record(item);
    return own ? cells_.data(own, identifier, role) : QVariant(QString());
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != checkedSection_) return false;
    const TreeNode* item = node(index);
    if (!item) return false;
    const QModelIndexList targets = checkTargets ? checkTargets(index) : QModelIndexList{index};
    std::vector<RowID> ids;
    for (const QModelIndex& target : targets)
        if (const TreeNode* t = node(target))
            if (std::optional<RowID> row = t->rowID()) ids.push_back(*row);
    const bool on = Qt::CheckState(value.toInt()) == Qt::Checked;
    if (!on && list_.checked().empty()) return true;
    ListViewModel::RowSet checked = list_.checked();
    for (RowID id : ids) {
        if (on)
            checked.insert(id);
        else
            checked.erase(id);
    }
    list_.setChecked(std::move(checked));
    if (ids.size() < 2 && item->rowID())
        emit dataChanged(index, index, {Qt::CheckStateRole});
    else
        refreshAll();
    return true;
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && header) return header(section, orientation, role);
    return {};
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    const TreeNode* item = node(index);
    if (!item) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == checkedSection_ && item->rowID()) flags |= Qt::ItemIsUserCheckable;
    if (!item->isFolder()) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QStringList TreeModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray uris;
    std::unordered_set<const TreeNode*> seen;
    for (const QModelIndex& at : indexes) {
        const TreeNode* item = node(at);
        if (!item || !seen.insert(item).second) continue;
        std::string uri;
        if (item->isFolder()) {
            uri = fileURI(item->folder->path);
            if (!uri.empty() && uri.back() != '/') uri += '/';
        } else if (const FileRecord* file = source_->cache().peek(item->key.rowID())) {
            uri = fileURI(file->url);
        }
        if (uri.empty()) continue;
        uris.append(uri.data(), qsizetype(uri.size()));
        uris.append("\r\n");
    }
    if (uris.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/uri-list"), uris);
    return mime;
}

Qt::DropActions TreeModel::supportedDragActions() const {
    return Qt::CopyAction;
}

}  // namespace kel
