/*
 * Runs one scan on its own thread and reports it to the application model on the main thread. The
 * constructors take the library lock and prepare a closure that makes the session; start() hands
 * closure, lock and folder access to the thread. From there every result comes back as a queued
 * call, in order: list made, progress, finished. The controller's and the model's state is touched
 * only in those calls, so it needs no mutex.
 */
#include "app/model/ScanController.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

#include "app/model/AppModel.h"
#include "platform/LibraryLock.h"
#include "store/FileStore.h"
#include "usecases/AutomationError.h"

namespace kel {
namespace {

constexpr const char* kActivityReason = "Scanning folders";
constexpr double kMinimumRefreshSeconds = 0.5;
constexpr double kRefreshFactor = 4;

// Posts `call` to the main thread's queue. Calls posted from one thread run
// in the order they were posted.
template <typename F>
void postToMainThread(F&& call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(call),
                              Qt::QueuedConnection);
}

}  // namespace

Scanner ScanController::makeScanner(const ScanProfile& profile) {
    Scanner scanner(profile, MetadataMode::modern);
    scanner.batchSize = 256;
    scanner.maxConcurrency.reset();
    scanner.progressInterval = 0.2;
    // The command-line tool buffers 16 batches; the application keeps less
    // in memory while the user works.
    scanner.bufferedBatches = 4;
    scanner.reorderWindow = 2048;
    scanner.capturesFileIdentity = true;
    scanner.hooks.reset();
    return scanner;
}

// The other constructors delegate here for the shared setup. It leaves makeSession_ empty, and
// start() does nothing until one of them has filled it.
ScanController::ScanController(AppModel& app, std::vector<FilePath> roots,
                               std::vector<FilePath> accessPaths,
                               std::optional<TrackedFolderID> folder)
    : app_(&app),
      roots_(std::move(roots)),
      trackedFolderID_(folder),
      accessPaths_(std::move(accessPaths)) {
    const ScanServices& services = app.scanServices();
    access_ = services.access ? services.access : std::make_shared<BookkeepingAccess>();
    activity_ = services.activity;
    clock_ = services.now;
}

ScanController::ScanController(AppModel& app, std::vector<FilePath> roots,
                               const ScanProfile& profile)
    : ScanController(app, roots, roots, std::nullopt) {
    takeLock();
    // The closure runs on the scan thread, so it captures copies and the shared store rather than
    // the controller or the model.
    makeSession_ = [store = app.store(), scanner = makeScanner(profile), roots = roots_,
                    events = app.scanServices().eventSource](Made& made) {
        auto session = std::make_unique<ScanSession>(store, scanner, roots, std::nullopt,
                                                     std::string(kScanGeneratorLabel));
        if (events) session->setEventSource(events);
        made.list = session->listID();
        return session;
    };
}

namespace {

// The session of a tracked folder's next scan, with the folder's newest
// finished scan for the comparison after it.
std::unique_ptr<ScanSession> makeFolderSession(const std::shared_ptr<FileStore>& store,
                                               const Scanner& scanner, const TrackedFolder& folder,
                                               const ScanSession::EventSource& events,
                                               ScanController::Made& made) {
    made.folder = folder.id;
    // Looked up before the new session is made, so the comparison base is an earlier scan of the
    // folder.
    if (std::optional<KelvaneInfo> base = store->history().latestFinishedSnapshot(folder.id))
        made.compareBase = base->id;
    auto session = std::make_unique<ScanSession>(store, scanner, folder, std::nullopt,
                                                 std::string(kScanGeneratorLabel));
    if (events) session->setEventSource(events);
    made.list = session->listID();
    return session;
}

}  // namespace

ScanController::ScanController(AppModel& app, const TrackedFolder& folder,
                               const ScanProfile& profile, std::vector<FilePath> accessPaths)
    : ScanController(app, {folder.path}, std::move(accessPaths), folder.id) {
    Scanner scanner = makeScanner(profile);
    // Checked on the caller's thread before the lock is taken, and before `scanner` is moved into
    // the closure.
    ScanSession::requireListingSettings(folder, scanner.profile);
    takeLock();
    makeSession_ = [store = app.store(), scanner = std::move(scanner), folder,
                    events = app.scanServices().eventSource](Made& made) {
        return makeFolderSession(store, scanner, folder, events, made);
    };
}

ScanController::ScanController(AppModel& app, FolderToTrack folder, const ScanProfile& profile,
                               std::vector<FilePath> accessPaths)
    : ScanController(app, {folder.path}, std::move(accessPaths), std::nullopt) {
    takeLock();
    makeSession_ = [store = app.store(), scanner = makeScanner(profile), profile,
                    folder = std::move(folder),
                    events = app.scanServices().eventSource](Made& made) {
        // The folder is tracked on the scan thread, inside the closure, so making the controller
        // alone doesn't add it to the library.
        TrackedFolder tracked = store->history().trackFolder(folder.path, profile, std::nullopt,
                                                             folder.bookmark, folder.scansToKeep);
        // The returned record may carry a different bookmark from the one given. The given one is
        // then stored, and the local copy is updated too because the session is made from that
        // copy.
        if (folder.bookmark && tracked.bookmark != folder.bookmark) {
            store->history().setTrackedFolderBookmark(tracked.id, folder.bookmark);
            tracked.bookmark = folder.bookmark;
        }
        return makeFolderSession(store, scanner, tracked, events, made);
    };
}

// Blocks until the scan thread has ended, since destroying a joinable std::thread terminates the
// process. The thread only posts to the main thread and never waits for it, so joining there can't
// deadlock.
ScanController::~ScanController() {
    cancellation_.cancel();
    if (thread_.joinable()) thread_.join();
}

void ScanController::takeLock() {
    // One writer per library: a kelvane scan of the same library waits for
    // this one to end, and this one refuses while a kelvane scan runs.
    if (app_->scanServices().libraryLockHeld) return;
    lock_ = LibraryLock::tryAcquire(app_->store()->url());
    // Thrown from a constructor's body after the delegated constructor has finished, so the
    // destructor still runs; no thread has been started, and it has nothing to join.
    if (!lock_) throw AutomationError::scanRunning();
}

ScanController::Clock::time_point ScanController::now() const {
    return clock_ ? clock_() : Clock::now();
}

void ScanController::setCompareBase(std::optional<ListID> base) {
    if (base == compareBase_) return;
    compareBase_ = base;
    emit changed();
}

void ScanController::start() {
    // A controller scans once: started_ is never reset, and makeSession_ is moved into the thread
    // below.
    if (started_ || !makeSession_) return;
    started_ = true;

    // Everything the completion needs travels with the scan thread, so it
    // is released even when the controller is gone by then.
    struct Held {
        std::unique_ptr<LibraryLock> lock;
        std::unique_ptr<ActivityInhibitor::Activity> activity;
        std::shared_ptr<ScanFolderAccess> access;
        std::vector<std::pair<FilePath, bool>> opened;
    };
    auto held = std::make_shared<Held>();
    held->access = access_;
    // Keeps whether each start succeeded, so that stop is called only for the paths that were
    // opened.
    for (const FilePath& path : accessPaths_) held->opened.emplace_back(path, access_->start(path));
    if (activity_) held->activity = activity_->begin(kActivityReason);
    held->lock = std::move(lock_);

    // The thread merely carries these weak pointers; they are tested and followed in the posted
    // calls, on the main thread, where the objects may have gone by then.
    QPointer<ScanController> self(this);
    QPointer<AppModel> app = app_;
    CancellationToken token = cancellation_.token();

    thread_ = std::thread([self, app, make = std::move(makeSession_), token, held] {
        auto forward = [self](const ScanSession::Progress& report) {
            postToMainThread([self, report] {
                if (self) self->handleProgress(report);
            });
        };
        Made made;
        ScanResult result;
        try {
            std::unique_ptr<ScanSession> session = make(made);
            // Posted before run() begins, so the list's id is known to the controller before the
            // first progress report is handled.
            postToMainThread([self, made] {
                if (self) self->handleListMade(made);
            });
            // The model prunes a tracked folder's older scans once it has
            // compared them; a plain scan has none.
            result = session->run(false, false, forward, {}, token);
        } catch (...) {
            // A failure to make the session and a failure of the scan both end up here as a value,
            // so the completion below is posted either way.
            result = std::current_exception();
        }
        const ListID list = made.list;
        postToMainThread([self, app, list, held, result = std::move(result)] {
            // The activity and the lock are released before the test of `self`, so they go even
            // without a controller, and before scanFinished, so the model can begin another scan
            // from there.
            held->activity.reset();
            held->lock.reset();
            if (!self) return;
            for (const auto& [path, opened] : held->opened)
                if (opened) held->access->stop(path);
            if (app) app->scanFinished(list, result);
        });
    });
    emit changed();
}

// The fields are set before scanListMade, which is handed this controller and can read them. An
// empty folder or base leaves the present value alone.
void ScanController::handleListMade(const Made& made) {
    listID_ = made.list;
    if (made.folder) trackedFolderID_ = made.folder;
    if (made.compareBase) compareBase_ = made.compareBase;
    if (app_) app_->scanListMade(*this);
    emit changed();
}

// Only signals the token; the scan still ends through the posted completion, which reports to the
// model as usual.
void ScanController::cancel() {
    cancellation_.cancel();
}

void ScanController::handleProgress(const ScanSession::Progress& progress) {
    ++reportsHandled_;
    progress_ = progress;
    // Refreshes are spaced by what the last one cost, so a large list doesn't take up the main
    // thread: after one of 0.3 s the next waits more than 1.2 s, while after one of 0.05 s the
    // minimum of 0.5 s applies.
    double interval = kMinimumRefreshSeconds;
    if (app_)
        if (OpenListForScans* open = app_->openListForScans())
            interval =
                std::max(kMinimumRefreshSeconds, kRefreshFactor * open->lastRefreshSeconds());
    const Clock::time_point current = now();
    // lastRefresh starts at the clock's minimum: the first report always
    // refreshes (and the difference from it is never computed).
    const bool first = lastRefresh_ == Clock::time_point::min();
    if (first || std::chrono::duration<double>(current - lastRefresh_).count() > interval) {
        lastRefresh_ = current;
        ++refreshRequests_;
        if (app_) app_->refreshOpenList(listID_);
    }
    // Sent for every report, also when the open list isn't refreshed, so the progress display
    // keeps its own pace.
    emit changed();
}

}  // namespace kel
