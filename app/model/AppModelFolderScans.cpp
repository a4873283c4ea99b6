// Scanning tracked folders again: finding the drive, then a way to read
// the folder, then its next scan.
#include <QCoreApplication>
#include <QPointer>

#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"
#include "app/model/ListNotices.h"
#include "store/FileStore.h"
#include "store/types/ScanSettingDifference.h"

namespace kel {

// Takes a request to scan a tracked folder again through its decisions: where the drive is, which
// path gives access, and whether a scan may still start. A folder on an external drive is located
// in a job and the answer handled on the main thread; other folders go straight to the access
// step, which tries bookmarks before asking the user. A change of profile first settles which
// tracked entry of the same path carries the scan. Another scan can begin during a drive lookup or
// while the user chooses, so scans_->activeScan is tested again before the folder's own scan
// starts.
std::string AppModel::notConnectedMessage(const std::string& name) {
    return "\u201C" + name + "\u201D isn\u2019t connected.";
}

// Profiles may differ and still cover the same files: one difference that changes the listed files
// gives false, and no such difference gives true.
bool AppModel::sameCoverage(const ScanProfile& a, const ScanProfile& b) {
    for (ScanSettingDifference d : scanSettingDifferencesBetween(a, b))
        if (changesListedFiles(d)) return false;
    return true;
}

const std::optional<std::pair<ListID, ListID>>& AppModel::compareAfterScan() const {
    return scans_->compareAfterScan;
}

void AppModel::scanFolderAgain(TrackedFolderID id) {
    assertMainThread();
    if (scans_->activeScan) return;
    TrackedFolder folder;
    try {
        folder = store_->history().trackedFolder(id);
    } catch (const std::exception&) {
        return;
    }
    // Without an external drive there is nothing to locate, so the scan is tried at once and no
    // folderScanDecided is emitted here.
    if (!DriveLocator::isExternal(folder)) {
        scanTrackedFolder(folder);
        return;
    }
    QPointer<AppModel> weak(this);
    const BookmarkEnvironment* environment =
        services_.bookmarks ? services_.bookmarks : &BookmarkEnvironment::system();
    jobs_.start([weak, folder, environment] {
        const DriveLocation location = DriveLocator(*environment).locate(folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, folder, location] {
                if (!weak) return;
                AppModel& model = *weak;
                // The user may have started another scan meanwhile.
                if (!model.scans_->activeScan) model.actOnDriveLocation(folder, location);
                // Emitted even when another scan kept the answer from being acted on, so a
                // listener learns that the lookup is over either way.
                emit model.folderScanDecided();
            },
            Qt::QueuedConnection);
    });
}

void AppModel::actOnDriveLocation(const TrackedFolder& folder, const DriveLocation& location) {
    std::set<TrackedFolderID>& disconnected = scans_->disconnectedFolders;
    switch (location.kind) {
        case DriveLocation::Kind::here:
            // erase returns how many entries it removed, 0 or 1, so the signal goes out only if
            // the folder had been marked as disconnected.
            if (disconnected.erase(folder.id)) emit disconnectedFoldersChanged();
            scanTrackedFolder(folder);
            return;
        case DriveLocation::Kind::missing:
            markFolderDisconnected(folder.id);
            presentError(notConnectedMessage(folder.name),
                         DriveNotConnected(folder.name).description());
            return;
        case DriveLocation::Kind::moved: {
            try {
                store_->history().setTrackedFolderPath(folder.id, location.path);
            } catch (const std::exception&) {
            }
            reloadLists();
            TrackedFolder again;
            // The folder passed in still carries the path from before the move, so the record is
            // read again for the scan. If it can't be read, no scan starts.
            try {
                again = store_->history().trackedFolder(folder.id);
            } catch (const std::exception&) {
                return;
            }
            scanTrackedFolder(again);
            return;
        }
    }
}

std::optional<FilePath> AppModel::folderAccessPath(const TrackedFolder& folder) {
    assertMainThread();
    // 1. The folder's own bookmark, only when it still finds this path.
    if (folder.bookmark) {
        const std::string data(folder.bookmark->begin(), folder.bookmark->end());
        const BookmarkEnvironment& environment =
            services_.bookmarks ? *services_.bookmarks : BookmarkEnvironment::system();
        // Data that can't be parsed, a bookmark that doesn't resolve, and one that resolves
        // elsewhere all fall through to step 2. A bookmark that now leads to /b/Photos is not used
        // for a folder stored as /a/Photos.
        if (auto bookmark = Bookmark::fromData(data))
            if (auto resolved = bookmark->resolve(environment))
                if (FolderAccess::normalizedPath(resolved->path) ==
                    FolderAccess::normalizedPath(folder.path))
                    return resolved->path;
    }
    // 2. A remembered bookmark of the folder or a folder above it.
    return folderAccess_->resolvedURL(folder.path);
}

void AppModel::scanTrackedFolder(const TrackedFolder& folder) {
    assertMainThread();
    // Kept in normalized form for scanTrackedFolderAs, which compares the user's choice with it to
    // tell this folder from another one.
    const FilePath wanted = FolderAccess::normalizedPath(folder.path);
    if (std::optional<FilePath> url = folderAccessPath(folder)) {
        try {
            startFolderScan(folder, folder.profile, {*url}, std::nullopt, false);
        } catch (const std::exception& e) {
            presentError(kScanCouldNotStart, e.what());
        }
        return;
    }
    // 3. The user's choice.
    if (!services_.scans.askForScanAccess) return;
    QPointer<AppModel> weak(this);
    services_.scans.askForScanAccess(folder.url(),
                                     [weak, folder, wanted](std::optional<FilePath> chosen) {
                                         if (weak && chosen)
                                             weak->scanTrackedFolderAs(folder, wanted, *chosen);
                                     });
}

void AppModel::scanTrackedFolderAs(const TrackedFolder& folder, const FilePath& wanted,
                                   const FilePath& chosen) {
    assertMainThread();
    // Remembered before bookmarkData is asked below, so the lookup can take the new grant into
    // account.
    folderAccess_->remember({chosen});
    if (FolderAccess::normalizedPath(chosen) != wanted) {
        // Another folder: an ordinary scan of it.
        startScan({chosen}, folder.profile, std::nullopt, std::nullopt);
        return;
    }
    if (std::optional<std::string> data = folderAccess_->bookmarkData(folder.path)) {
        try {
            store_->history().setTrackedFolderBookmark(folder.id,
                                                       db::Bytes(data->begin(), data->end()));
        } catch (const std::exception&) {
        }
    }
    // The panel was open meanwhile: another scan may have started.
    if (scans_->activeScan) return;
    try {
        startFolderScan(folder, folder.profile, {chosen}, std::nullopt, false);
    } catch (const std::exception& e) {
        presentError(kScanCouldNotStart, e.what());
    }
}

void AppModel::rescanFolderWithProfile(TrackedFolderID id, const ScanPreset& preset) {
    assertMainThread();
    if (scans_->activeScan) return;
    TrackedFolder folder;
    try {
        folder = store_->history().trackedFolder(id);
    } catch (const std::exception&) {
        return;
    }
    ScanProfile profile = preset.scan;
    profile.name = preset.name;
    // When the new settings would list other files, an entry that tracks the same path and already
    // covers those files takes the scan instead, and this folder's profile stays as it is. Paths
    // are compared byte for byte.
    if (!sameCoverage(folder.profile, profile)) {
        for (const TrackedFolderSummary& s : folders_) {
            if (s.id() == id || s.folder.path.bytes() != folder.path.bytes()) continue;
            if (sameCoverage(s.folder.profile, profile)) {
                // The entry passed on already has the wanted coverage, so the second call skips
                // this search as long as the store agrees with the summary.
                rescanFolderWithProfile(s.id(), preset);
                return;
            }
        }
    }
    // Full equality is asked here, not just equal coverage: a profile that lists the same files
    // but differs in another setting is still stored before the scan.
    if (folder.profile == profile) {
        scanFolderAgain(id);
        return;
    }
    try {
        store_->history().setTrackedFolderProfile(id, profile);
    } catch (const std::exception& e) {
        presentError(kProfileChangeFailed, e.what());
        return;
    }
    // The profile has to be stored by now, because scanFolderAgain reads the folder from the store
    // and scans with the profile it finds there.
    reloadLists();
    scanFolderAgain(id);
}

void AppModel::compareWithFolder(const FilePath& folder, ListID list) {
    assertMainThread();
    if (scans_->activeScan) return;
    std::optional<KelvaneInfo> info = listInfo(list);
    if (!info) return;
    // A list with no recorded profile is compared using the model's current one.
    const ScanProfile profile = info->profile.value_or(scanProfile_);
    startScan({folder}, profile, std::nullopt, std::nullopt);
    // The scan's list is made on its thread; the comparison waits for it.
    whenScanListMade([this, list](ListID made) { scans_->compareAfterScan = {{made, list}}; });
}

void AppModel::revealFolder(TrackedFolderID id) {
    std::optional<TrackedFolderSummary> summary = folderSummary(id);
    if (!summary) return;
    if (services_.scans.revealInFileManager)
        services_.scans.revealInFileManager({summary->folder.url()});
}

}  // namespace kel
