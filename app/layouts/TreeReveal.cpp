// The tree model's reveal of a row another part of the window asks for:
// its folder and ancestors are looked up on a pool thread, then expanded
// top-down as each level arrives; a file's row is selected, a folder is
// selected without being expanded.
#include "app/layouts/TreeModel.h"

#include "app/model/Posting.h"

namespace kel {

// Before the first load the request stays in the list untouched, so a call made after that load
// still finds it.
void TreeModel::revealRequested() {
    if (tornDown_ || reloadCount_ == 0) return;
    if (const std::optional<RowID> request = list_.revealRequest()) {
        // Cleared before the lookup starts, so the next call does not start the same reveal again.
        list_.setRevealRequest(std::nullopt);
        startReveal(*request);
    }
}

// Looks the row up off the main thread and hands the result to continueReveal(). Each call takes a
// new serial, so when two lookups overlap the answer of the older one is dropped.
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
            // A package counts as a file here: its parent folder is opened and the package's own
            // row is looked for inside.
            found.isDirectory = record->isDirectory && !record->isPackage;
            const FilePath path = found.isDirectory ? record->url : record->url.parent();
            std::optional<FolderNode> folder;
            try {
                folder = reads.folderAtPath(*store, listID, path);
            } catch (const std::exception&) {
            }
            // Without a folder the path stays empty, and continueReveal() falls back to finding
            // the row by its id.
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

// Resumable: `reveal.next` keeps the place in the path between calls, and reveal_ stays set until
// the target has been looked for. Needs reveal_ to be set on entry. With the path A, B, C a file's
// reveal expands all three, a reveal of folder C expands A and B.
void TreeModel::continueReveal() {
    Reveal& reveal = *reveal_;
    // The folders above the target, top-down; a folder itself is selected,
    // not expanded.
    const size_t expandCount = reveal.path.size() - (reveal.folderItself ? 1 : 0);
    while (reveal.next < expandCount) {
        TreeNode* item = folderItem(reveal.path[reveal.next]);
        // A folder with no node or no valid index cannot be expanded, so it is passed over and the
        // rest of the path still gets its turn.
        if (!item || !indexOf(item).isValid()) {
            ++reveal.next;
            continue;
        }
        expandNode(item);
        // The children are still loading. `next` stays on this folder, so the next call takes it
        // up again.
        if (!item->children) return;
        ++reveal.next;
    }
    QModelIndex target;
    auto findIn = [&](const TreeNode* parent) {
        if (!parent->children) return;
        const QModelIndex parentAt = parent == &top_ ? QModelIndex() : indexOf(parent);
        for (int row = 0; row < int(parent->children->size()); ++row) {
            const TreeChild& child = (*parent->children)[size_t(row)];
            // A folder entry is matched by its own row id, which may be absent and then matches
            // nothing.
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
        // The root parent is not an item itself; its entries are the top level, so those are
        // searched.
        if (rootParent_ && rootParent_->id == holder)
            findIn(&top_);
        else if (TreeNode* item = folderItem(holder))
            findIn(item);
    }
    // Last resort when the path led nowhere: the file's node by its id, then a scan of the top
    // level.
    if (!target.isValid()) {
        if (TreeNode* item = fileItem(reveal.row)) target = indexOf(item);
        if (!target.isValid()) findIn(&top_);
    }
    // Ends the reveal whether or not a target was found; `reveal` refers into reveal_ and must not
    // be used after this.
    reveal_.reset();
    if (target.isValid() && host_) host_->reveal(target);
}

}  // namespace kel
