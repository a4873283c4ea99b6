// Retention of tracked folders after their scans.
#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"

namespace kel {

const std::set<TrackedFolderID>& AppModel::pendingRetention() const {
    return scans_->pendingRetention;
}

void AppModel::removeFolderNotices(TrackedFolderID) {
    // No change notices are kept yet.
}

void AppModel::openComparison(ListID, ListID) {
    // Comparisons open in the window once it has them.
}

void AppModel::applyPendingRetention() {
    assertMainThread();
    const std::set<TrackedFolderID> pending = scans_->pendingRetention;
    for (TrackedFolderID folder : pending) {
        scans_->pendingRetention.erase(folder);
        applyRetention(folder);
    }
}

void AppModel::applyRetention(TrackedFolderID folder) {
    assertMainThread();
    const std::optional<ListID> shown = selectedListID();
    std::vector<ListID> removed;
    try {
        removed = store_->applyRetention(folder, true);
    } catch (const std::exception&) {
        // Counts as nothing removed.
    }
    reloadLists();
    if (shown && std::find(removed.begin(), removed.end(), *shown) != removed.end())
        setSidebarSelection(SidebarItem::folder(folder));
}

void AppModel::afterScanRetention(ListID list, TrackedFolderID folder, std::optional<ListID>,
                                  const ScanResult& result) {
    assertMainThread();
    const KelvaneInfo* info = std::get_if<KelvaneInfo>(&result);
    if (info && info->state == KelvaneInfo::State::finished) {
        applyRetention(folder);
        return;
    }
    // A scan that didn't finish applies no retention.
    std::vector<KelvaneInfo> remaining;
    try {
        remaining = store_->snapshots(folder);
    } catch (const std::exception&) {
        return;
    }
    if (!remaining.empty()) {
        if (sidebarSelection_ == SidebarItem::folder(folder) ||
            sidebarSelection_ == SidebarItem::list(list))
            setSidebarSelection(SidebarItem::folder(folder));
        return;
    }
    // Its only scan didn't finish: the folder isn't tracked after all.
    try {
        store_->deleteTrackedFolder(folder, false, true);
    } catch (const std::exception&) {
    }
    expandedFolders_.erase(folder);
    reloadLists();
    const bool otherShown = sidebarSelection_ && sidebarSelection_ != SidebarItem::folder(folder) &&
                            sidebarSelection_ != SidebarItem::list(list) && selectedListID();
    if (!otherShown && sidebarSelection_) setSidebarSelection(std::nullopt);
}

}  // namespace kel
