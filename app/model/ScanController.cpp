#include "app/model/ScanController.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

#include "app/automation/AutomationError.h"
#include "app/model/AppModel.h"
#include "platform/LibraryLock.h"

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
    session_ = std::make_unique<ScanSession>(app.store(), makeScanner(profile), roots_,
                                             std::nullopt, std::string(kScanGeneratorLabel));
    if (app.scanServices().eventSource) session_->setEventSource(app.scanServices().eventSource);
    listID_ = session_->listID();
}

ScanController::ScanController(AppModel& app, const TrackedFolder& folder,
                               const ScanProfile& profile, std::vector<FilePath> accessPaths)
    : ScanController(app, {folder.path}, std::move(accessPaths), folder.id) {
    takeLock();
    session_ = std::make_unique<ScanSession>(app.store(), makeScanner(profile), folder,
                                             std::nullopt, std::string(kScanGeneratorLabel));
    if (app.scanServices().eventSource) session_->setEventSource(app.scanServices().eventSource);
    listID_ = session_->listID();
}

ScanController::~ScanController() {
    cancellation_.cancel();
    if (thread_.joinable()) thread_.join();
}

void ScanController::takeLock() {
    // One writer per library: a kelvane scan of the same library waits for
    // this one to end, and this one refuses while a kelvane scan runs.
    lock_ = LibraryLock::tryAcquire(app_->store()->url());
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
    if (started_ || !session_) return;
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
    for (const FilePath& path : accessPaths_) held->opened.emplace_back(path, access_->start(path));
    if (activity_) held->activity = activity_->begin(kActivityReason);
    held->lock = std::move(lock_);

    QPointer<ScanController> self(this);
    QPointer<AppModel> app = app_;
    const ListID list = listID_;
    const bool applyingRetention = !trackedFolderID_.has_value();
    ScanSession* session = session_.get();
    CancellationToken token = cancellation_.token();

    thread_ = std::thread([self, app, list, applyingRetention, session, token, held] {
        auto forward = [self](const ScanSession::Progress& report) {
            postToMainThread([self, report] {
                if (self) self->handleProgress(report);
            });
        };
        ScanResult result;
        try {
            result = session->run(false, applyingRetention, forward, {}, token);
        } catch (...) {
            result = std::current_exception();
        }
        postToMainThread([self, app, list, held, result = std::move(result)] {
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

void ScanController::cancel() {
    cancellation_.cancel();
}

void ScanController::handleProgress(const ScanSession::Progress& progress) {
    ++reportsHandled_;
    progress_ = progress;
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
    emit changed();
}

}  // namespace kel
