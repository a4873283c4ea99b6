// Drives one scan of the application: builds the scanner from the profile,
// holds the library lock so no other process writes the library meanwhile,
// opens access to the folders, holds the system activity, and on a thread
// of its own tracks the folder (a scan of one folder), makes the session
// (which creates the new list) and runs it; brings the new list and the
// progress to the main thread, asks the open list to refresh at a bounded
// rate, and at the end releases everything and hands the result to the
// model's scanFinished.
//
// Every write to the library happens on the scan thread: a commit can wait
// for the disk (a restarted write-ahead log is synced), and the main thread
// never waits on the library. Until the list exists listID() is 0; the
// model hears of it through scanListMade, before any progress.
//
// Threading: a QObject of the main thread; everything but the scan thread
// runs there. The list's arrival, each progress report and the completion
// become queued calls on the application object in the order the scan
// thread posts them, so no report is handled after the completion. The
// posted calls hold the controller and the model through QPointers and drop
// what is gone; the completion releases the lock and ends the activity even
// then. Destroying the controller cancels the scan and joins its thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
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

    // A folder a scan tracks as it starts: found, or registered, on the
    // scan's thread, with the bookmark stored when it differs.
    struct FolderToTrack {
        FilePath path;
        std::optional<db::Bytes> bookmark;
        int64_t scansToKeep = 0;
    };

    // A plain scan of `roots`. Takes the library lock (AutomationError
    // scanRunning when another process holds it).
    ScanController(AppModel& app, std::vector<FilePath> roots, const ScanProfile& profile);
    // The next scan of a tracked folder: its root is the folder's stored
    // path; access is opened for `accessPaths`. Also throws
    // HistoryError::settingsMismatch.
    ScanController(AppModel& app, const TrackedFolder& folder, const ScanProfile& profile,
                   std::vector<FilePath> accessPaths);
    // The next scan of the folder tracked for `folder.path`; a failure to
    // track it ends the scan before any list exists.
    ScanController(AppModel& app, FolderToTrack folder, const ScanProfile& profile,
                   std::vector<FilePath> accessPaths);
    ~ScanController() override;

    // The scan's list; 0 until the scan thread has made it.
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
    // What the scan thread made before scanning: the list, and for a
    // tracked folder's scan the folder and its newest finished scan.
    struct Made {
        ListID list{0};
        std::optional<TrackedFolderID> folder;
        std::optional<ListID> compareBase;
    };
    // Takes what the scan thread made and tells the model.
    void handleListMade(const Made& made);
    // Ends the scan; its completion still comes, with CancellationError.
    void cancel();
    // Stores the report and asks for a refresh of the scanned list when the
    // last request is older than max(0.5 s, 4 × the open list's last
    // refresh duration).
    void handleProgress(const ScanSession::Progress& progress);

  signals:
    void changed();

  private:
    // Runs on the scan thread: writes what the scan needs before it runs
    // and returns its session.
    using SessionMaker = std::function<std::unique_ptr<ScanSession>(Made& made)>;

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
    SessionMaker makeSession_;
    CancellationSource cancellation_;
    std::thread thread_;
    bool started_ = false;
    int64_t reportsHandled_ = 0;
    int64_t refreshRequests_ = 0;
};

}  // namespace kel
