// The tree model's filtered state: whether the list is filtered, the key
// the match counts are read for, the folders a filtered tree may show, and
// the background read of the folders with matches, kept in the list's
// treeMatchCache per key and version (a failed read is shown as none and
// not kept), and the "12 of 1,500" badge.
#include "app/layouts/TreeModel.h"

#include "app/model/LocaleNumber.h"
#include "app/model/Posting.h"
#include "model/ExceptionText.h"
#include "platform/Log.h"

namespace kel {

bool TreeModel::isFiltering() const {
    return list_.filter().has_value() ||
           ListViewModel::nameSearchQuery(list_.searchText()).has_value();
}

TreeMatchKey TreeModel::currentMatchKey() const {
    return {list_.filter(), ListViewModel::nameSearchQuery(list_.searchText()), list_.scope()};
}

std::optional<std::unordered_set<FolderID>> TreeModel::allowedFolders() const {
    if (!isFiltering()) return std::nullopt;
    std::unordered_set<FolderID> allowed;
    for (const auto& [id, match] : matches_) allowed.insert(id);
    return allowed;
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
                                           exceptionText(result.error));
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

QString TreeModel::badge(const TreeNode* item) const {
    if (!item || !item->isFolder() || !isFiltering()) return {};
    const auto found = matches_.find(item->key.folderID());
    if (found == matches_.end()) return {};
    std::string text = localeGroupedNumber(found->second.totalMatches);
    if (const FolderAggregates* totals = item->aggregates())
        text += " of " + localeGroupedNumber(totals->totalFiles);
    return QString::fromStdString(text);
}

}  // namespace kel
