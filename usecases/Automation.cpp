// The automation's readiness wait and its two scan actions.
#include "usecases/Automation.h"

#include "platform/LibraryLock.h"
#include "store/FileStore.h"
#include "usecases/ActionFutures.h"
#include "usecases/AutomationError.h"
#include "usecases/ScanFolderAccess.h"
#include "usecases/ScanPreset.h"

namespace kel {

using namespace actions;

namespace {

// No data stays nothing, while empty data becomes empty bytes; the two are kept apart.
std::optional<db::Bytes> bookmarkBytes(const std::optional<std::string>& data) {
    if (!data) return std::nullopt;
    return db::Bytes(data->begin(), data->end());
}

// Settles `promise` with the outcome of `future`.
template <class T>
void settle(const Promise<T>& promise, QFuture<T> future) {
    // A cancelled future makes outcomeOf throw, so the promise fails with CancellationError
    // instead of staying open.
    try {
        fulfil(*promise, outcomeOf(future));
    } catch (...) {
        fail(*promise, std::current_exception());
    }
}

// Access opened to a chosen folder for the length of an action, stopped
// when the last holder lets go, whatever the outcome.
struct ChosenFolderAccess {
    std::shared_ptr<ScanFolderAccess> access;
    FilePath path;
    // Set only when start() returned true, so that stop() is called just for an access that was
    // really opened.
    bool started = false;
    ~ChosenFolderAccess() {
        if (started) access->stop(path);
    }
};

// Handed out through a shared pointer because several callbacks hold it; copies of the struct
// itself would each call stop() when destroyed.
std::shared_ptr<ChosenFolderAccess> holdAccess(const std::shared_ptr<ScanFolderAccess>& access,
                                               const FilePath& path) {
    auto held = std::make_shared<ChosenFolderAccess>();
    held->access = access;
    held->path = path;
    // Without an access object, or when start() returns false, the holder does nothing at its end
    // and the action goes on all the same.
    held->started = access && access->start(path);
    return held;
}

// Where a folder on a removable drive is, with its record as it is now.
struct Located {
    // Its default kind is `here`, which also stands for a folder that is on no removable drive.
    ActionHost::DrivePlace location;
    TrackedFolder folder;
};

}  // namespace

// The receiver is taken from host_, so host_ must be declared before receiver_ in the class:
// members are initialised in that order. The services are shared and const, so the copies of an
// Automation that callbacks capture all use the same ones.
Automation::Automation(std::shared_ptr<ActionHost> host, Services services)
    : host_(std::move(host)),
      receiver_(host_ ? host_->receiver() : nullptr),
      services_(std::make_shared<const Services>(std::move(services))) {}

// Tests the receiver and not host_, because the shared pointer keeps the host object even after
// its receiver is gone. A null host has left the receiver null too, so the dereference is covered.
ActionHost& Automation::live() const {
    if (!receiver_) throw AutomationError::notFound();
    return *host_;
}

TimePoint Automation::now() const {
    return services_->now ? services_->now() : TimePoint::now();
}

Calendar Automation::calendar() const {
    return services_->calendar.value_or(Calendar::current());
}

// Each of the two texts is chosen on its own: one given by the services wins, and the host's
// wording fills in for one that is not.
NumberTexts Automation::numbers() const {
    std::function<std::string(int64_t)> count = services_->count;
    std::function<std::string(int64_t)> bytes = services_->bytes;
    // The host outlives the texts' holders only while they hold it.
    if (!count) count = [host = host_](int64_t n) { return host->countText(n); };
    if (!bytes) bytes = [host = host_](int64_t n) { return host->byteCountText(n); };
    // Both functions have the same type, so swapping them would compile and show counts as sizes.
    return {std::move(count), std::move(bytes)};
}

std::string Automation::scanSentence(const std::string& name, const KelvaneInfo& list) const {
    ActionHost& model = live();
    std::optional<ScanChange> change;
    const std::optional<int64_t> bytes = model.sizeChange(list);
    const std::optional<KelvaneInfo> previous = model.previousScan(list.id);
    // With 120 rows now and 100 in the older scan the change is 20 rows; it is negative when the
    // folder shrank. A first scan has no older one, so its sentence is made without a change.
    if (bytes && previous) change = ScanChange{list.rowCount - previous->rowCount, *bytes};
    return kel::scanSentence(name, list, change, numbers());
}

std::string Automation::changeSentence(const DiffSummary& summary, const KelvaneInfo& base) const {
    return changeSummarySentence(summary, base, now(), calendar(), numbers());
}

QFuture<void> Automation::waitUntilReady() const {
    // Errors found at once, such as a missing host, are returned as a failed future, so callers
    // have a single way to handle them.
    try {
        ActionHost& model = live();
        QFuture<void> ready = model.whenReady();
        if (ready.isFinished()) {
            // Ready now: the compaction is judged now too.
            outcomeOf(ready);
            if (model.isCompacting()) throw AutomationError::compacting();
            return ready;
        }
        // The step runs only while the receiver lives, and so the host.
        return actions::then<void>(ready, receiver(), [host = host_](QFuture<void> ready) {
            outcomeOf(ready);
            // Asked again here, since a compaction may have begun or ended during the wait.
            if (host->isCompacting()) throw AutomationError::compacting();
        });
    } catch (...) {
        return actions::failedFuture<void>(std::current_exception());
    }
}

std::optional<FilePath> Automation::folderAccessURL(const TrackedFolder& folder) const {
    return live().folderAccessPath(folder);
}

// What goes wrong before the promise is made, such as a scan already running, is thrown and not
// put into the future, so it must be called where exceptions are caught. Both scan actions call it
// inside the try block of a callback.
QFuture<KelvaneInfo> Automation::scanAndWait(const TrackedFolder& folder,
                                             const FilePath& accessPath) const {
    ActionHost& model = live();
    // Looked at just before the start, so that a cancel that came while the folder was being
    // looked up starts no scan.
    if (services_->cancel.isCancelled()) throw CancellationError();
    model.startQuietScan(folder, accessPath);
    Promise<KelvaneInfo> promise = makePromise<KelvaneInfo>();
    // The host keeps these callbacks itself, not bound to the receiver as whenFinished does, so
    // they have to check on their own whether it still lives.
    QPointer<QObject> weak(receiver());
    std::shared_ptr<ActionHost> host = host_;
    // A scan stopped by the user (or by Ctrl-C in the tool) ends the wait as
    // a stopped scan, whatever the scan itself ended with.
    auto failStopped = [promise](std::exception_ptr error) {
        fail(*promise, isCancellation(error)
                           ? std::make_exception_ptr(AutomationError::scanStopped())
                           : error);
    };
    model.whenScanListMade(
        [weak, host, promise, failStopped](ListID list) {
            if (!weak) return;
            // The new list was made after the lists were last read, so they are read again before
            // the wait for it begins.
            host->reloadLists();
            whenFinished(host->waitForScan(list), weak,
                         [promise, failStopped](QFuture<KelvaneInfo> done) {
                             // A wait that was cancelled throws here as well, and so takes the
                             // same way through failStopped as a scan that failed.
                             try {
                                 fulfil(*promise, outcomeOf(done));
                             } catch (...) {
                                 failStopped(std::current_exception());
                             }
                         });
        },
        failStopped);
    return promise->future();
}

// Checks and opens the folder on the main thread, registers it on the pool, then scans it from the
// main thread again. The returned future settles only when the scan has ended or one of these
// steps failed.
QFuture<KelvaneInfo> Automation::scanFolderAndWait(const FilePath& chosen,
                                                   std::optional<ScanProfile> profile) const {
    try {
        ActionHost& model = live();
        // Answers early, before access is opened or anything is remembered. A scan that begins
        // during the pool work is caught later by startQuietScan, which throws the same error.
        if (model.isScanning()) throw AutomationError::scanRunning();
        const std::optional<FilePath> folder = model.singleFolder(chosen);
        if (!folder) throw AutomationError::notAFolder();
        // Captured by the callbacks below, so the folder stays open until the scan has settled. If
        // something throws before that, the last holder goes and the access is stopped.
        std::shared_ptr<ChosenFolderAccess> held = holdAccess(model.scanAccess(), *folder);
        model.rememberFolder(*folder);
        ScanProfile wanted;
        if (profile) {
            wanted = *profile;
        } else {
            // Without a profile from the caller the first built-in preset is used, so that list
            // must not be empty. The preset keeps its name beside its scan profile, hence the
            // separate copy.
            const ScanPreset& preset = ScanPreset::builtIns().front();
            wanted = preset.scan;
            wanted.name = preset.name;
        }
        // Read after rememberFolder, so that a bookmark kept by that call is found. This, the
        // retention and the lock state are asked for here because the host belongs to the main
        // thread; the job gets copies.
        const std::optional<db::Bytes> bookmark = bookmarkBytes(model.bookmarkData(*folder));
        const int64_t retention = model.folderScansToKeep();
        const bool lockHeld = model.libraryLockHeld();

        // The folder's record is found or made on the pool: the main thread
        // never waits on the library.
        QFuture<TrackedFolder> tracked = inBackground(
            model.jobs(), receiver(),
            [store = model.store(), folder = *folder, wanted, bookmark, retention, lockHeld] {
                // One writer: nothing is registered while another process
                // scans into the library.
                std::unique_ptr<LibraryLock> lock;
                // Taken only when the host doesn't hold the lock already. It lasts for this job
                // alone and is not passed on to the scan.
                if (!lockHeld) {
                    lock = LibraryLock::tryAcquire(store->url());
                    if (!lock) throw AutomationError::scanRunning();
                }
                TrackedFolder record =
                    store->history().trackFolder(folder, wanted, std::nullopt, bookmark, retention);
                // A folder tracked earlier can come back with another bookmark. The new one is
                // then stored and also put into the record, because this copy is what the scan is
                // started with. Without a new bookmark the stored one is left alone.
                if (bookmark && record.bookmark != bookmark) {
                    store->history().setTrackedFolderBookmark(record.id, bookmark);
                    record.bookmark = bookmark;
                }
                return record;
            });
        Promise<KelvaneInfo> promise = makePromise<KelvaneInfo>();
        // The callbacks hold a copy, as the Automation this was called on may be gone before they
        // run.
        const Automation self = *this;
        whenFinished(tracked, receiver(),
                     [self, promise, held, folder = *folder](QFuture<TrackedFolder> done) {
                         try {
                             // A folder already tracked keeps its own profile.
                             const TrackedFolder record = outcomeOf(done);
                             // The scan reads through the path the user chose, for which access is
                             // held. If scanAndWait throws instead of returning a future, the
                             // catch below fails the promise.
                             whenFinished(self.scanAndWait(record, folder), self.receiver(),
                                          [promise, held](QFuture<KelvaneInfo> scanned) {
                                              settle(promise, scanned);
                                          });
                         } catch (...) {
                             fail(*promise, std::current_exception());
                         }
                     });
        return promise->future();
    } catch (...) {
        return actions::failedFuture<KelvaneInfo>(std::current_exception());
    }
}

// Unlike a first scan, this starts from the stored record: the pool job finds out where the folder
// is now, and the main thread then marks a missing drive or starts the scan.
QFuture<KelvaneInfo> Automation::scanFolderAgainAndWait(TrackedFolderID id) const {
    try {
        ActionHost& model = live();
        if (model.isScanning()) throw AutomationError::scanRunning();
        Promise<KelvaneInfo> promise = makePromise<KelvaneInfo>();
        const Automation self = *this;
        // Throws when the folder can't be reached or the scan can't start, so it is called only
        // inside the try block of the last callback. Once the scan runs, settle completes the
        // promise.
        auto scanLocated = [self, promise](const TrackedFolder& record) {
            std::optional<FilePath> url = self.folderAccessURL(record);
            if (!url) throw AutomationError::noAccess(record.name);
            whenFinished(self.scanAndWait(record, *url), self.receiver(),
                         [promise](QFuture<KelvaneInfo> scanned) { settle(promise, scanned); });
        };
        // The folder's record, and whether its drive is there, on the pool:
        // the main thread never waits on the library. The host outlives
        // the jobs of its pool.
        ActionHost* raw = &model;
        QFuture<Located> located =
            inBackground(model.jobs(), receiver(), [raw, store = model.store(), id] {
                Located result;
                // Whatever the store throws for this read is reported as a folder that is not in
                // the library.
                try {
                    result.folder = store->history().trackedFolder(id);
                } catch (const std::exception&) {
                    throw AutomationError::notFound();
                }
                std::optional<ActionHost::DrivePlace> place = raw->drivePlace(result.folder);
                // No place means the folder is on no removable drive, and the default `here` lets
                // the scan go ahead with the record as read.
                if (!place) return result;
                result.location = *place;
                if (result.location.kind == ActionHost::DrivePlace::Kind::moved) {
                    // The new path is stored before the record is read again, so that the scan
                    // gets the moved folder and not its old path.
                    store->history().setTrackedFolderPath(id, result.location.path);
                    result.folder = store->history().trackedFolder(id);
                }
                return result;
            });
        whenFinished(located, receiver(), [self, promise, scanLocated](QFuture<Located> done) {
            try {
                const Located found = outcomeOf(done);
                // Fetched anew instead of captured, so that a receiver that is gone ends in
                // notFound and not in a call on the host.
                ActionHost& model = self.live();
                switch (found.location.kind) {
                    case ActionHost::DrivePlace::Kind::missing:
                        // Marked before the throw, which skips the scan and brings the error to
                        // the caller through the promise.
                        model.markFolderDisconnected(found.folder.id);
                        throw AutomationError::notConnected(found.folder.name);
                    case ActionHost::DrivePlace::Kind::moved:
                        // The job changed the path in the store only; the host's lists still have
                        // the old one until they are read again.
                        model.reloadLists();
                        break;
                    case ActionHost::DrivePlace::Kind::here:
                        break;
                }
                scanLocated(found.folder);
            } catch (...) {
                fail(*promise, std::current_exception());
            }
        });
        return promise->future();
    } catch (...) {
        return actions::failedFuture<KelvaneInfo>(std::current_exception());
    }
}

}  // namespace kel
