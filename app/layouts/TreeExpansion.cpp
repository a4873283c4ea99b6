// The tree model's expansion: putting back the expanded folders and the
// selection after a reload, expanding toward the matches (stopping above
// 400 rows or after 200 folders) and the budgeted breadth-first branch
// expansion; each continues as the children of a level arrive.
#include "app/layouts/TreeModel.h"

namespace kel {

void TreeModel::levelArrived(TreeNode* parent) {
    if (restoring_) {
        restoreExpansionBelow(parent);
        restoreSelection();
    }
    if (matchExpansionActive_) continueMatchExpansion();
    if (branch_) continueBranch();
    if (reveal_) continueReveal();
    // Comes last because the steps above can start further loads. Only when none is counted for
    // this reload are the remembered folders and keys dropped; until then later levels still need
    // them.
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
    // The host is told first and canFetchMore() asked afterwards, so a fetch the view has already
    // started isn't repeated. Without a host the children are still fetched.
    if (host_) host_->expand(at);
    if (canFetchMore(at)) fetchMore(at);
}

void TreeModel::restoreExpansionBelow(TreeNode* parent) {
    // Stops at a folder whose children aren't there yet; levelArrived() calls this again for that
    // folder when they come.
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
                    // A folder can be selected by its own key or through the record the list holds
                    // for it, so both are compared.
                    const std::optional<RowID> own = child.folder->folder->rowID;
                    if (keys.count(child.folder->key) || (own && selection.count(*own)))
                        rows.push_back(childAt);
                    // Only expanded folders are entered, so a selected file under a collapsed one
                    // stays out of the view's selection.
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
        // Counts the top level and the children of folders expanded all the way down: 3 top rows
        // with one open folder of 10 give 13. An open folder still loading adds nothing yet.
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
        // Tested before each folder, so the last one opened can carry the row count past the
        // limit.
        if (shownRowCount() > kMatchExpansionRows || matchExpanded_ > kMatchExpansionFolders) {
            matchExpansionActive_ = false;
            return;
        }
        TreeNode* item = folderItem(match.folder.id);
        if (!item) continue;
        const QModelIndex at = indexOf(item);
        if (!at.isValid() || host_->isExpanded(at)) continue;
        // A match under a collapsed parent is passed over for now. Each arriving level runs the
        // whole order again, so it gets another chance once its parent is open.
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
        // Each child costs 1, files included, and subfolders join the end of the queue, which
        // makes the walk breadth-first. With 10 left, a folder of 30 still opens whole, leaves -20
        // and ends the loop.
        branch.budget -= int64_t(item->children->size());
        for (const TreeChild& child : *item->children)
            if (child.folder) branch.queue.push_back(child.folder);
    };
    if (branch.waiting) {
        // Any folder's arrival leads here, so the one waited for may still be loading.
        if (!branch.waiting->children) return;
        account(branch.waiting);
        branch.waiting = nullptr;
    }
    while (!branch.queue.empty() && branch.budget > 0) {
        TreeNode* item = branch.queue.front();
        branch.queue.pop_front();
        if (!indexOf(item).isValid()) continue;
        expandNode(item);
        // Children loaded earlier are accounted at once. Otherwise the walk pauses on this one
        // folder and goes on from levelArrived().
        if (!item->children) {
            branch.waiting = item;
            return;
        }
        account(item);
    }
    branch_.reset();
}

}  // namespace kel
