// The tree model's kind mix of a folder: from its stored totals per kind,
// else counted once per folder on a one-thread pool (none during a scan),
// its cell refreshed when the count arrives.
#include "app/layouts/TreeModel.h"

#include <QThreadPool>

#include "app/list/TableColumnPlan.h"
#include "app/model/Posting.h"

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

}  // namespace

QThreadPool& TreeModel::kindPool() {
    return treeKindPool();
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

}  // namespace kel
