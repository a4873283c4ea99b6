// Drives one scan of the application: builds the scanner from the profile,
// makes the session (which creates the new list at once), holds the library
// lock so no other process writes the library meanwhile, opens access to the
// folders, holds the system activity, runs the session on a thread of its
// own, brings its progress to the main thread, asks the open list to refresh
// at a bounded rate, and at the end releases everything and hands the
// result to the model's scanFinished.
//
// Threading: a QObject of the main thread; everything but the scan thread
// runs there. Each progress report and the completion become queued calls
// on the application object in the order the scan thread posts them, so no
// report is handled after the completion. The posted calls hold the
// controller and the model through QPointers and drop what is gone; the
// completion releases the lock and ends the activity even then. Destroying
// the controller cancels the scan and joins its thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "app/model/ScanServices.h"
#include "kit/ScanSession.h"
#include "model/Cancellation.h"
#include "model/ScanProfile.h"
#include "store/history/TrackedFolder.h"

namespace kel {

class AppModel;
class LibraryLock;

// How a scan ended: the list's record, or the error (CancellationError when
// it was cancelled).
using ScanResult = std::variant<KelvaneInfo, std::exception_ptr>;

class ScanController : public QObject {
    Q_OBJECT

  public:
    using Clock = ScanServices::Clock;

    // The scanner an application scan uses for `profile`.
    static Scanner makeScanner(const ScanProfile& profile);

    // A plain scan of `roots`. Takes the library lock (AutomationError
    // scanRunning when another process holds it) and makes the list; throws
    // what the store throws.
    ScanController(AppModel& app, std::vector<FilePath> roots, const ScanProfile& profile);
    // The next scan of a tracked folder: its root is the folder's stored
    // path; access is opened for `accessPaths`. Also throws
    // HistoryError::settingsMismatch before anything is written.
    ScanController(AppModel& app, const TrackedFolder& folder, const ScanProfile& profile,
                   std::vector<FilePath> accessPaths);
    ~ScanController() override;

    ListID listID() const { return listID_; }
    const std::vector<FilePath>& roots() const { return roots_; }
    const std::optional<TrackedFolderID>& trackedFolderID() const { return trackedFolderID_; }
    const std::vector<FilePath>& accessPaths() const { return accessPaths_; }
    const std::optional<ListID>& compareBase() const { return compareBase_; }
    void setCompareBase(std::optional<ListID> base);
    const std::optional<ScanSession::Progress>& progress() const { return progress_; }
    Clock::time_point lastRefresh() const { return lastRefresh_; }
    bool isRunning() const { return started_; }
    // Progress reports handled and refresh requests made so far.
    int64_t reportsHandled() const { return reportsHandled_; }
    int64_t refreshRequests() const { return refreshRequests_; }

    // Opens access, begins the activity and starts the scan thread. Once.
    void start();
    // Ends the scan; its completion still comes, with CancellationError.
    void cancel();
    // Stores the report and asks for a refresh of the scanned list when the
    // last request is older than max(0.5 s, 4 × the open list's last
    // refresh duration).
    void handleProgress(const ScanSession::Progress& progress);

  signals:
    void changed();

  private:
    ScanController(AppModel& app, std::vector<FilePath> roots, std::vector<FilePath> accessPaths,
                   std::optional<TrackedFolderID> folder);
    void takeLock();
    Clock::time_point now() const;

    QPointer<AppModel> app_;
    ListID listID_{0};
    std::vector<FilePath> roots_;
    std::optional<TrackedFolderID> trackedFolderID_;
    std::vector<FilePath> accessPaths_;
    std::optional<ListID> compareBase_;
    std::optional<ScanSession::Progress> progress_;
    Clock::time_point lastRefresh_ = Clock::time_point::min();
    std::shared_ptr<ScanFolderAccess> access_;
    std::shared_ptr<ActivityInhibitor> activity_;
    std::function<Clock::time_point()> clock_;
    std::unique_ptr<LibraryLock> lock_;
    std::unique_ptr<ScanSession> session_;
    CancellationSource cancellation_;
    std::thread thread_;
    bool started_ = false;
    int64_t reportsHandled_ = 0;
    int64_t refreshRequests_ = 0;
};

}  // namespace kel
