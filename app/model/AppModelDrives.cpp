// Which tracked folders on removable drives are reachable, and where.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"
#include "store/FileStore.h"

namespace kel {
namespace {

// Finds out which tracked folders on external drives can't be reached, in a delayed check that
// does its lookups off the main thread. checkDrives gathers the folders, waits out this delay,
// locates each one in a job and queues the outcome back to the main thread, which replaces the set
// of disconnected folders and signals if it changed. Each check takes a number from a shared
// counter, and its later stages give up once the counter has moved on, so a burst of calls ends in
// one applied result.
constexpr std::chrono::milliseconds kDriveCheckDelay{150};

const BookmarkEnvironment& environmentOf(const AppServices& services) {
    return services.bookmarks ? *services.bookmarks : BookmarkEnvironment::system();
}

}  // namespace

const std::set<TrackedFolderID>& AppModel::disconnectedFolders() const {
    return scans_->disconnectedFolders;
}

void AppModel::markFolderDisconnected(TrackedFolderID folder) {
    assertMainThread();
    if (scans_->disconnectedFolders.insert(folder).second) emit disconnectedFoldersChanged();
}

int64_t AppModel::driveChecksRun() const {
    return scans_->driveChecksRun;
}

DriveLocation AppModel::driveLocation(const TrackedFolder& folder) const {
    return DriveLocator(environmentOf(services_)).locate(folder);
}

void AppModel::checkDrives() {
    assertMainThread();
    // The model's own construction reloads before the scan state exists.
    if (!scans_) return;
    std::vector<TrackedFolder> external;
    for (const TrackedFolderSummary& s : folders_)
        if (DriveLocator::isExternal(s.folder)) external.push_back(s.folder);
    // Raised before the empty test, so a check still waiting or running is superseded even when no
    // external folder is left; its old answer could otherwise refill the set cleared below. If
    // checks 4 and 5 are requested within 150 ms, timer 4 finds the counter at 5 and returns.
    const uint64_t check = ++*scans_->driveCheck;
    if (external.empty()) {
        if (!scans_->disconnectedFolders.empty()) {
            scans_->disconnectedFolders.clear();
            emit disconnectedFoldersChanged();
        }
        return;
    }
    QPointer<AppModel> weak(this);
    QTimer::singleShot(kDriveCheckDelay, this, [weak, check, external = std::move(external)] {
        if (!weak || *weak->scans_->driveCheck != check) return;
        ++weak->scans_->driveChecksRun;
        // The job gets a plain pointer, so the environment must outlive it.
        const BookmarkEnvironment* environment = &environmentOf(weak->services_);
        // Sharing ownership of the counter lets the job compare numbers without touching the
        // model, which may be destroyed while the job runs.
        std::shared_ptr<std::atomic<uint64_t>> current = weak->scans_->driveCheck;
        weak->jobs_.start([weak, check, external, environment, current, store = weak->store_] {
            // Replaced while waiting for a worker: decide nothing.
            if (*current != check) return;
            std::vector<std::pair<TrackedFolderID, DriveLocation>> decisions;
            const DriveLocator locator(*environment);
            for (const TrackedFolder& folder : external)
                decisions.emplace_back(folder.id, locator.locate(folder));
            // A moved folder's new path is stored here too: the main thread
            // never waits on the library.
            bool stored = false;
            for (const auto& [id, location] : decisions) {
                if (location.kind != DriveLocation::Kind::moved) continue;
                try {
                    store->history().setTrackedFolderPath(id, location.path);
                    stored = true;
                } catch (const std::exception&) {
                    // Checked again at the next start.
                }
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, check, decisions, stored] {
                    if (!weak || *weak->scans_->driveCheck != check) return;
                    AppModel& model = *weak;
                    std::set<TrackedFolderID> missing;
                    for (const auto& [id, location] : decisions)
                        if (location.kind == DriveLocation::Kind::missing) missing.insert(id);
                    // The set is replaced whole: a folder that was found or has moved leaves it by
                    // not being in missing.
                    if (missing != model.scans_->disconnectedFolders) {
                        model.scans_->disconnectedFolders = missing;
                        emit model.disconnectedFoldersChanged();
                    }
                    if (stored) model.reloadLists();
                },
                Qt::QueuedConnection);
        });
    });
}

}  // namespace kel
