// Retention of tracked folders after their scans, and change notices.
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"
#include "store/FileStore.h"
#include "store/diff/DiffOptions.h"

namespace kel {

// Trims a tracked folder's scans once nothing needs them any more, and keeps the notices that a
// new scan differs from its comparison base. After a scan the folder is marked in pendingRetention
// while a job compares the two lists: a difference becomes a notice and leaves the mark, no
// difference trims at once. Marked folders are taken up by applyPendingRetention, which passes
// over those that a notice or the open comparison still holds. Marks and notices live in scans_
// and belong to the main thread, so the job reaches them only through a queued call.
const std::set<TrackedFolderID>& AppModel::pendingRetention() const {
    return scans_->pendingRetention;
}

const std::map<ListID, ChangeNotice>& AppModel::changeNotices() const {
    return scans_->changeNotices;
}

// A notice whose list listInfo doesn't know stays, since its folder can't be told. The signal goes
// out once, after the loop, and only if something was erased, so slots don't see the map half-way.
void AppModel::removeFolderNotices(TrackedFolderID folder) {
    bool removed = false;
    for (auto it = scans_->changeNotices.begin(); it != scans_->changeNotices.end();) {
        std::optional<KelvaneInfo> target = listInfo(it->first);
        if (target && target->trackedFolderID == folder) {
            it = scans_->changeNotices.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) emit changeNoticesChanged();
}

void AppModel::applyPendingRetention() {
    assertMainThread();
    // Works on a copy: the loop erases from the set, and applyRetention can change the selection,
    // which may lead back here.
    const std::set<TrackedFolderID> pending = scans_->pendingRetention;
    auto belongs = [this](ListID list, TrackedFolderID folder) {
        std::optional<KelvaneInfo> info = listInfo(list);
        return info && info->trackedFolderID == folder;
    };
    for (TrackedFolderID folder : pending) {
        // Read anew for each folder, as the retention of the one before can change the selection.
        // A folder passed over below keeps its mark and is tried at the next call; with lists 7
        // and 9 compared, the folders of both are held.
        const ComparisonModel* open = comparison_.get();
        if (open && belongs(open->base().id, folder)) continue;
        const bool hasNotice =
            std::any_of(scans_->changeNotices.begin(), scans_->changeNotices.end(),
                        [&](const auto& entry) { return belongs(entry.first, folder); });
        if (hasNotice || (open && belongs(open->target().id, folder))) continue;
        // The mark goes before the trimming, so that a nested call doesn't take up this folder
        // again.
        scans_->pendingRetention.erase(folder);
        applyRetention(folder);
    }
}

void AppModel::applyRetention(TrackedFolderID folder) {
    assertMainThread();
    std::vector<ListID> removed;
    try {
        removed = store_->history().applyRetention(folder, true);
    } catch (const std::exception&) {
        // Counts as nothing removed.
    }
    if (removed.empty()) return;
    // Read before the reload, while the selection can still name a scan that was just removed.
    const std::optional<ListID> shown = selectedListID();
    // The removed scans were the folder's.
    reloadListsOf({}, folder);
    // With scans 3 and 4 removed and 4 shown, the selection moves to the folder; with 8 shown it
    // stays.
    if (shown && std::find(removed.begin(), removed.end(), *shown) != removed.end())
        setSidebarSelection(SidebarItem::folder(folder));
}

std::vector<KelvaneInfo> AppModel::scansBeyondRetention(int64_t count,
                                                        TrackedFolderID folder) const {
    // At least two scans are kept: counts of 0, 1 and 2 give 2, as does a negative one, so the
    // cast never gets a negative number. A count of 5 gives 5.
    const size_t keep = static_cast<size_t>(count < 3 ? 2 : count);
    std::vector<KelvaneInfo> counted;
    // Saved scans and those still running neither use up the limit nor are returned.
    for (const KelvaneInfo& scan : folderScans(folder))
        if (!scan.isSaved && scan.state != KelvaneInfo::State::scanning) counted.push_back(scan);
    if (counted.size() <= keep) return {};
    // Relies on the order of folderScans: the first ones stay. With five counted scans and keep at
    // 3, the last two are returned.
    return std::vector<KelvaneInfo>(counted.begin() + keep, counted.end());
}

// Stores the new count, then trims at once unless the folder is marked; in that case the trimming
// is left to applyPendingRetention. If the store throws, the error is shown and nothing is trimmed
// or reloaded.
void AppModel::setFolderRetention(int64_t count, TrackedFolderID folder) {
    assertMainThread();
    try {
        store_->history().setTrackedFolderRetention(folder, count);
    } catch (const std::exception& e) {
        presentError(kSettingChangeFailed, e.what());
        return;
    }
    if (!scans_->pendingRetention.count(folder)) applyRetention(folder);
    reloadLists();
}

void AppModel::dismissChangeNotice(ListID scan) {
    assertMainThread();
    // Dismissing a notice that isn't there sends no signal. The held-back retention is tried
    // either way, since the notice may have been all that held its folder.
    if (scans_->changeNotices.erase(scan)) emit changeNoticesChanged();
    applyPendingRetention();
}

void AppModel::openComparison(ListID base, ListID target, std::shared_ptr<const DiffResult> result,
                              std::set<ChangeType> shownTypes) {
    assertMainThread();
    // Both infos are copied before anything changes, and an unknown list ends the call with the
    // current comparison untouched.
    std::optional<KelvaneInfo> baseInfo = listInfo(base);
    std::optional<KelvaneInfo> targetInfo = listInfo(target);
    if (!baseInfo || !targetInfo) return;
    if (targetInfo->trackedFolderID) setFolderExpanded(*targetInfo->trackedFolderID, true);
    // The comparison shown so far closes first: the selection change below
    // runs without it (and applies the retention it held back). Kept alive
    // until observers have heard of the new one.
    std::unique_ptr<ComparisonModel> previous = std::move(comparison_);
    if (sidebarSelection_ != SidebarItem::list(target)) selectList(target);
    auto comparison =
        std::make_unique<ComparisonModel>(this, store_, *baseInfo, *targetInfo, std::move(result));
    comparison->setShownTypes(std::move(shownTypes));
    setComparison(std::move(comparison));
}

void AppModel::afterScanRetention(ListID list, TrackedFolderID folder,
                                  std::optional<ListID> compareBase, const ScanResult& result) {
    assertMainThread();
    // The result holds either a list's info or an exception. An exception, and info in a state
    // other than finished, both take the branch below.
    const KelvaneInfo* info = std::get_if<KelvaneInfo>(&result);
    if (!info || info->state != KelvaneInfo::State::finished) {
        // A scan that didn't finish applies no retention.
        if (!folderScans(folder).empty()) {
            // The folder still has scans, so it stays tracked; a selection on the unfinished list
            // moves to the folder, and a selection elsewhere is left alone.
            if (sidebarSelection_ == SidebarItem::folder(folder) ||
                sidebarSelection_ == SidebarItem::list(list))
                setSidebarSelection(SidebarItem::folder(folder));
            return;
        }
        // Its only scan didn't finish: the folder isn't tracked after all.
        try {
            store_->history().deleteTrackedFolder(folder, false, true);
        } catch (const std::exception&) {
        }
        setFolderExpanded(folder, false);
        // Its scan became a plain list: the folder's lists and this one
        // are read again.
        reloadListsOf({list}, folder);
        const std::optional<ListID> shown = selectedListID();
        // Asked after the reload: another list keeps the selection only if it still exists.
        const bool otherShown = shown && *shown != list && listInfo(*shown);
        if (!otherShown) setSidebarSelection(std::nullopt);
        return;
    }
    // With no other list to compare with there can be no notice, so nothing is held back.
    if (!compareBase || *compareBase == list) {
        applyRetention(folder);
        return;
    }
    // Marked before the job starts, so that setFolderRetention doesn't trim the folder on its own
    // while the lists are compared.
    scans_->pendingRetention.insert(folder);
    QPointer<AppModel> weak(this);
    // The job shares ownership of the store and can finish reading after the model is gone. The
    // model itself is looked at only in the queued call, on the application's thread.
    std::shared_ptr<FileStore> store = store_;
    const ListID base = *compareBase;
    jobs_.start([weak, store, base, list, folder] {
        DiffOptions options;
        options.includeUnchanged = false;
        options.compareModificationDates = true;
        options.dateTolerance = 0;
        options.allowSettingsMismatch = true;
        options.detectMoves = true;
        options.includeFolderRows = true;
        std::shared_ptr<const DiffResult> diff;
        try {
            diff = store->diff().compare(base, list, options);
        } catch (const std::exception&) {
            // No notice; the retention is applied at once.
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, diff, list, folder] {
                if (!weak) return;
                AppModel& model = *weak;
                // One change is enough for a notice, and the folder's mark then stays in place. A
                // null diff means that the comparison threw, and counts as no change.
                if (diff && diff->summary.changedCount() >= 1) {
                    model.scans_->changeNotices[list] = ChangeNotice{diff->base, list, diff};
                    emit model.changeNoticesChanged();
                } else {
                    model.scans_->pendingRetention.erase(folder);
                    model.applyRetention(folder);
                }
                emit model.listWorkFinished();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kel
