// The tree model's reads of the outline: the store calls it runs on pool
// threads, the top level of a reload (the scope's or the single root's
// contents, else the roots), a folder's children when the view asks, and
// how their entries become items (one per key, reused) with the record
// cache warmed for the first rows. A result of an older reload is dropped.
#include "app/layouts/TreeModel.h"

#include "app/model/Posting.h"
#include "platform/Log.h"
#include "store/FileStore.h"

namespace kel {

namespace {

// The ids whose records a folder's arrival warms: its folder rows, then at
// most its first 50 files.
std::vector<RowID> treeWarmIDs(const std::vector<TreeEntry>& entries) {
    std::vector<RowID> ids;
    int files = 0;
    for (const TreeEntry& entry : entries)
        if (const FolderNode* folder = entry.folderNode(); folder && folder->rowID)
            ids.push_back(*folder->rowID);
    for (const TreeEntry& entry : entries) {
        // The limit counts files only: 3 folders with records and 80 files give 53 ids.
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
    // The functions capture nothing and are handed the store on each call, so the model can copy
    // them into the work it sends to pool threads.
    TreeReads r;
    r.rootFolders = [](FileStore& s, ListID list) { return s.folders().rootFolders(list); };
    r.folder = [](FileStore& s, FolderID folder) { return s.folders().folder(folder); };
    r.children = [](FileStore& s, const ViewSpec& view, FolderID folder,
                    const std::unordered_set<FolderID>* matching) {
        return s.views().treeChildren(view, folder, matching);
    };
    r.records = [](FileStore& s, const std::vector<RowID>& ids) { return s.views().records(ids); };
    r.matches = [](FileStore& s, const ViewSpec& view, const CancellationToken& cancel) {
        return s.views().folderMatches(view, cancel);
    };
    r.kindCounts = [](FileStore& s, const ViewSpec& view) { return s.views().kindCounts(view); };
    r.record = [](FileStore& s, RowID row) { return s.views().record(row); };
    r.folderAtPath = [](FileStore& s, ListID list, const FilePath& path) {
        return s.folders().folderAtPath(list, path);
    };
    r.ancestors = [](FileStore& s, FolderID folder) { return s.folders().ancestors(folder); };
    return r;
}
ViewSpec TreeModel::treeView() const {
    ViewSpec view = list_.viewSpec();
    view.includeFolderRows = false;
    return view;
}

void TreeModel::loadTopLevel() {
    // The new serial disowns the loads still running. Their handlers return before they touch
    // serialLoads_, which is why it can start again from 0.
    const uint64_t serial = ++reloadSerial_;
    serialLoads_ = 0;
    setLoading(1);
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [reads = services_.reads, store = list_.store(), view = treeView(), scope = list_.scope(),
         listID = list_.listID(), allowed = allowedFolders()] {
            TopLevel top;
            std::vector<TreeEntry> entries;
            // Points into the set this task owns by capture, so it stays valid for the whole read;
            // null means no filter.
            const std::unordered_set<FolderID>* matching = allowed ? &*allowed : nullptr;
            auto childrenOf = [&](FolderID folder) {
                try {
                    // If the read throws, the entries stay empty and the level is shown without
                    // rows instead of failing the whole reload.
                    entries = reads.children(*store, view, folder, matching);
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
                // A single root isn't shown as a row: it becomes the parent and its contents form
                // the top level. With two or more, the roots themselves are the rows.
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
            // Has to be collected before the entries are moved into layOut().
            std::vector<RowID> warm = treeWarmIDs(entries);
            top.contents = layOut(std::move(entries));
            for (const FolderNode& root : top.roots)
                if (root.rowID) warm.push_back(*root.rowID);
            if (!warm.empty()) {
                // Warming is optional: if the records can't be read, the level is still returned
                // without them.
                try {
                    top.warm = reads.records(*store, warm);
                } catch (const std::exception&) {
                }
            }
            return top;
        },
        [this, serial](BackgroundResult<TopLevel> result) {
            // Undoes the count made at the start, so it comes before the check that may drop the
            // result; a dropped load has ended as well.
            setLoading(-1);
            if (tornDown_ || serial != reloadSerial_) return;
            applyTopLevel(result.value ? std::move(*result.value) : TopLevel{});
        });
}

void TreeModel::applyTopLevel(TopLevel top) {
    beginResetModel();
    // Folder items outlive a reload, and only what they hold of the old outline is cleared.
    // Handlers of loads still running keep plain pointers to them, so erasing items here would
    // leave those pointers dangling.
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
        top_.children = place(&top_, std::move(top.contents));
    }
    for (FileRecord& record : top.warm)
        source_->cache().store(RowID(list_.listID(), uint32_t(record.id)), std::move(record));
    recordsWanted_.clear();
    endResetModel();
    ++reloadCount_;

    // Begins after the reset has ended, since expanding needs indexes of the new rows. Only levels
    // already present are handled now; levelArrived() continues with the deeper ones, and the
    // selection follows the expansion because it looks only into open folders.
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
    // If nothing above started a load, no levelArrived() will follow to end the restoring, so it
    // ends here.
    if (serialLoads_ == 0) {
        restoring_ = false;
        matchExpansionActive_ = false;
    }
    emit reloaded(shownRowCount(), double(reloadClock_.nsecsElapsed()) / 1e9);
}

// Runs on a pool thread and therefore makes no items, which belong to the main thread. A folder
// leaves an empty slot and its row number for place() to fill. Folder A, file f, folder B, file g
// give folders at rows 0 and 2, and the files get file positions 0 and 1.
TreeModel::Level TreeModel::layOut(std::vector<TreeEntry> entries) {
    Level level;
    level.children.reserve(entries.size());
    for (TreeEntry& entry : entries) {
        if (const FolderNode* folder = entry.folderNode()) {
            level.folders.emplace_back(int(level.children.size()), std::move(*folder));
            level.children.push_back({nullptr, RowID(), 0});
        } else if (std::optional<RowID> row = entry.fileRow()) {
            level.children.push_back({nullptr, *row, int64_t(level.fileIDs.size())});
            level.fileIDs.push_back(*row);
        }
    }
    return level;
}

// Fills the folder slots and sets the parent's file ids, but hands the children back instead of
// storing them, so that the caller can decide when the row count changes.
std::vector<TreeChild> TreeModel::place(TreeNode* parent, Level level) {
    for (const auto& [row, folder] : level.folders) {
        TreeNode* item = folderNode(folder);
        item->parent = parent;
        item->row = row;
        level.children[size_t(row)].folder = item;
    }
    parent->fileIDs = std::move(level.fileIDs);
    return std::move(level.children);
}

TreeNode* TreeModel::folderNode(const FolderNode& folder) {
    std::unique_ptr<TreeNode>& item = folderItems_[folder.id];
    if (!item) {
        item = std::make_unique<TreeNode>();
        item->key = TreeKey::folder(folder.id);
    }
    // Taken over on every call, so a reused item shows the folder's current data while pointers to
    // it stay the same.
    item->folder = folder;
    return item.get();
}

TreeNode* TreeModel::fileNode(const TreeChild& child, TreeNode* parent) const {
    std::unique_ptr<TreeNode>& item = fileItems_[child.file];
    if (!item) {
        item = std::make_unique<TreeNode>();
        item->key = TreeKey::file(child.file);
    }
    // Set again each time, since an item kept from an earlier level may now have another parent or
    // place.
    item->parent = parent;
    item->filePosition = child.filePosition;
    return item.get();
}

void TreeModel::startChildren(TreeNode* parent) {
    // Children that are present, even an empty list, count as loaded, and a mark with the current
    // serial means a load is under way. Either way no second read starts.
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
            std::vector<TreeEntry> entries;
            try {
                entries = reads.children(*store, view, folder, allowed ? &*allowed : nullptr);
            } catch (const std::exception& e) {
                log::error("tree",
                           std::string("A folder's contents couldn't be read: ") + e.what());
            }
            const std::vector<RowID> warm = treeWarmIDs(entries);
            children.level = layOut(std::move(entries));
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
            // The serial refuses results of an older reload. The folder's own mark refuses those
            // of a load whose mark applyTopLevel() has cleared since.
            if (tornDown_ || serial != reloadSerial_ || parent->loadingSerial != serial) return;
            --serialLoads_;
            // A failed read arrives as an empty level, so the folder still counts as loaded and a
            // branch expansion waiting for it can go on.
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
    std::vector<TreeChild> placed = place(parent, std::move(children.level));
    if (at.isValid() && !placed.empty()) {
        beginInsertRows(at, 0, int(placed.size()) - 1);
        parent->children = std::move(placed);
        endInsertRows();
    } else {
        // Inserting no rows can't be announced, so an empty folder gets its children directly and
        // its whole row is reported changed instead.
        parent->children = std::move(placed);
        if (at.isValid()) emit dataChanged(at, at.siblingAtColumn(columnCount() - 1));
    }
    // Follows the insert, because restoring and expanding look up indexes of the rows just added.
    levelArrived(parent);
    if (at.isValid()) emit childrenArrived(at);
}

}  // namespace kel
