// Scanning a list again: a tracked folder's scan becomes the folder's next
// scan, a plain one-folder list is first adopted by the folder's history,
// and any other plain list is scanned anew into a list that replaces it
// when it finishes. Roots without a bookmark of their own are reached
// through a bookmarked folder above them (whose access is held until the
// scan ends) or through the access panel, one root at a time.
#include <QPointer>

#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"
#include "store/FileStore.h"
#include "usecases/LibrarySettings.h"

namespace kel {

// The roots of a plain rescan, gathered one at a time across the answers of
// the access panel.
struct AppModel::RescanRoots {
    KelvaneInfo list;
    size_t next = 0;
    std::vector<FilePath> roots;
    // Folders above a root whose access this rescan started itself.
    std::vector<FilePath> held;
};

namespace {

// Stops the held access once `scan` is no longer the running scan, or when
// the model goes; it lives as the model's child until then.
class HeldAccessRelease : public QObject {
  public:
    HeldAccessRelease(AppModel& model, const ScanController& scan, std::vector<FilePath> held,
                      std::shared_ptr<ScanFolderAccess> access)
        : QObject(&model),
          model_(&model),
          scan_(&scan),
          held_(std::move(held)),
          access_(std::move(access)) {
        connect(&model, &AppModel::activeScanChanged, this, [this] {
            const ScanController* running = model_ ? model_->activeScan() : nullptr;
            if (running && running == scan_) return;
            release();
            deleteLater();
        });
    }
    ~HeldAccessRelease() override { release(); }

  private:
    void release() {
        for (const FilePath& path : held_) access_->stop(path);
        held_.clear();
    }

    QPointer<AppModel> model_;
    // Only compared: the running scan is this one while it is the same object.
    const ScanController* scan_;
    std::vector<FilePath> held_;
    std::shared_ptr<ScanFolderAccess> access_;
};

std::optional<db::Bytes> rescanBookmarkBytes(const std::optional<std::string>& data) {
    if (!data) return std::nullopt;
    return db::Bytes(data->begin(), data->end());
}

}  // namespace

std::shared_ptr<ScanFolderAccess> AppModel::heldAccess() {
    if (services_.scans.access) return services_.scans.access;
    if (!scans_->ownAccess) scans_->ownAccess = std::make_shared<BookkeepingAccess>();
    return scans_->ownAccess;
}

std::optional<ListID> AppModel::listReplacedByActiveScan() const {
    const ScanController* running = activeScan();
    if (!running) return std::nullopt;
    auto it = scans_->replacements.find(running->listID());
    if (it == scans_->replacements.end()) return std::nullopt;
    return it->second;
}

void AppModel::scanAgain(ListID id) {
    assertMainThread();
    if (!canRescan(id)) return;
    std::optional<KelvaneInfo> info = listInfo(id);
    if (!info) return;
    if (info->trackedFolderID) {
        scanFolderAgain(*info->trackedFolderID);
        return;
    }
    if (std::optional<TrackedFolderID> folder = adoptSingleFolderList(*info)) {
        scanFolderAgain(*folder);
        return;
    }
    auto gathering = std::make_shared<RescanRoots>();
    gathering->list = std::move(*info);
    gatherRescanRoots(gathering);
}

void AppModel::gatherRescanRoots(const std::shared_ptr<RescanRoots>& gathering) {
    RescanRoots& g = *gathering;
    std::shared_ptr<ScanFolderAccess> access = heldAccess();
    while (g.next < g.list.roots.size()) {
        const FilePath& root = g.list.roots[g.next];
        std::optional<FilePath> resolved = folderAccess_->resolvedURL(root);
        if (!resolved) {
            // The user grants access, or the rescan ends here.
            auto stopHeld = [access, gathering] {
                for (const FilePath& path : gathering->held) access->stop(path);
                gathering->held.clear();
            };
            if (!services_.scans.askForScanAccess) return stopHeld();
            QPointer<AppModel> weak(this);
            services_.scans.askForScanAccess(
                root, [weak, gathering, stopHeld](std::optional<FilePath> chosen) {
                    if (!weak || !chosen) return stopHeld();
                    gathering->roots.push_back(*chosen);
                    ++gathering->next;
                    weak->gatherRescanRoots(gathering);
                });
            return;
        }
        if (FolderAccess::normalizedPath(*resolved) == FolderAccess::normalizedPath(root)) {
            g.roots.push_back(*resolved);
        } else {
            // A folder above the root: its access is held for the scan.
            if (access->start(*resolved)) g.held.push_back(*resolved);
            g.roots.push_back(root);
        }
        ++g.next;
    }
    const ScanProfile profile = g.list.profile.value_or(scanProfile_);
    startScan(g.roots, profile, g.list.id, std::nullopt);
    const ScanController* running = activeScan();
    if (!running) {
        for (const FilePath& path : g.held) access->stop(path);
        g.held.clear();
    } else if (!g.held.empty()) {
        releaseAccessAfterScan(*running, std::move(g.held));
    }
}

void AppModel::releaseAccessAfterScan(const ScanController& scan, std::vector<FilePath> held) {
    assertMainThread();
    new HeldAccessRelease(*this, scan, std::move(held), heldAccess());
}

std::optional<TrackedFolderID> AppModel::adoptSingleFolderList(const KelvaneInfo& list) {
    assertMainThread();
    if (list.roots.size() != 1 || list.query || !list.profile) return std::nullopt;
    std::optional<FilePath> root = singleFolderRoot(list.roots);
    if (!root) return std::nullopt;
    const std::optional<std::string> bookmark = folderAccess_->bookmarkData(*root);
    TrackedFolder folder;
    try {
        folder = store_->history().trackFolder(*root, *list.profile, std::nullopt,
                                               rescanBookmarkBytes(bookmark),
                                               folderScansToKeepSetting(*services_.preferences));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    try {
        store_->history().attachList(list.id, folder.id);
        reloadLists();
        return folder.id;
    } catch (const std::exception&) {
    }
    // The store refused the list: a folder made just for it goes again; one
    // tracked before keeps its history untouched.
    std::vector<KelvaneInfo> scans;
    try {
        scans = store_->history().snapshots(folder.id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (scans.empty()) {
        try {
            store_->history().deleteTrackedFolder(folder.id, false, false);
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

void AppModel::scanRecentFolder(const FilePath& folder) {
    assertMainThread();
    std::optional<FilePath> resolved = folderAccess_->resolvedURL(folder);
    if (resolved &&
        FolderAccess::normalizedPath(*resolved) == FolderAccess::normalizedPath(folder)) {
        startScan({*resolved}, std::nullopt, std::nullopt, std::nullopt);
        return;
    }
    // Never through a folder above it: the user grants this folder.
    if (!services_.scans.askForScanAccess) return;
    QPointer<AppModel> weak(this);
    services_.scans.askForScanAccess(folder, [weak](std::optional<FilePath> chosen) {
        if (weak && chosen) weak->startScan({*chosen}, std::nullopt, std::nullopt, std::nullopt);
    });
}

void AppModel::showListInFileManager(ListID id) {
    assertMainThread();
    std::optional<KelvaneInfo> info = listInfo(id);
    if (!info) return;
    if (info->trackedFolderID) {
        revealFolder(*info->trackedFolderID);
        return;
    }
    if (info->roots.empty() || !services_.scans.revealInFileManager) return;
    services_.scans.revealInFileManager(info->roots);
}

const std::set<TrackedFolderID>& AppModel::expandedFolders() const {
    return expandedFolders_;
}

void AppModel::setExpandedFolders(std::set<TrackedFolderID> folders) {
    assertMainThread();
    if (folders == expandedFolders_) return;
    expandedFolders_ = std::move(folders);
    emit expandedFoldersChanged();
}

void AppModel::setFolderExpanded(TrackedFolderID folder, bool expanded) {
    std::set<TrackedFolderID> folders = expandedFolders_;
    if (expanded)
        folders.insert(folder);
    else
        folders.erase(folder);
    setExpandedFolders(std::move(folders));
}

}  // namespace kel
