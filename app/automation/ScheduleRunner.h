// Runs the schedules, one at a time, while the program runs (with or
// without a window). It owns the schedule store, keeps a queue of due
// schedules and one wall-clock timer armed a second after the earliest next
// run time, and checks what is due (reschedule) when it starts, when the
// timer fires, when the clock is set, when the computer wakes and whenever
// the store saves. A due schedule waits while a scan runs, the library is
// being compacted or another Kelvane command holds the library's lock (one
// retry after 300 s, or the next check, whichever comes first).
//
// One run (runSchedule): the folder is scanned again as "Scan Again" does,
// the result or the changes are summed up, the report is written when the
// schedule has a report format, reports beyond the keep count are moved to
// the Trash, the run is recorded and, when the schedule notifies,
// announced (a failure after a failure stays silent).
//
// Everything the runner needs of the system comes in through Services, so
// tests fix the clock, the calendar, the timer, the Trash, the panel and
// the announcer. KelAppAutomation links no window: the folder panel, open,
// reveal and showing the main window are functions the program sets.
//
// Threading: a QObject of the main thread; every operation belongs to it.
// A run awaits the readiness, the scan, the comparison, the export and the
// recycling, and other main-thread work interleaves at those waits;
// runningID keeps a second run from starting.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/automation/RunAnnouncer.h"
#include "app/automation/Schedule.h"
#include "app/automation/ScheduleStore.h"
#include "export/ExportFormat.h"
#include "model/Calendar.h"
#include "model/FilePath.h"
#include "model/TimePoint.h"
#include "model/Uuid.h"
#include "platform/ActivityInhibitor.h"
#include "platform/Preferences.h"
#include "platform/WallClockTimer.h"
#include "store/types/StoreTypes.h"

namespace kel {

class AppModel;
class ValueFormatter;

// The errors of writing a run's report; what() is the sentence the failed
// run records.
class ScheduleError : public std::runtime_error {
  public:
    enum class Kind : uint8_t { noDestination, noDestinationChosen };
    static constexpr const char* kNoDestination =
        "Kelvane can\u2019t write to the report folder any more. Choose it again in Schedules.";
    static constexpr const char* kNoDestinationChosen =
        "No folder is chosen for the reports. Choose one in Schedules.";

    explicit ScheduleError(Kind kind);
    Kind kind() const { return kind_; }
    static const char* message(Kind kind);

  private:
    Kind kind_;
};

class ScheduleRunner : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kRetryDelay{300000};
    static constexpr std::chrono::milliseconds kAccessReleaseDelay{10000};
    static constexpr const char* kActivityReason = "Scheduled scan";
    static constexpr const char* kPanelButton = "Schedule";
    static constexpr const char* kPanelMessage =
        "Choose a folder to scan on a schedule. It is scanned once now.";

    // The folder panel of chooseAndScanNewFolder.
    struct FolderPanel {
        std::string button;
        std::string message;
    };

    struct Services {
        // The store's preferences; required.
        std::shared_ptr<Preferences> preferences;
        // The wall clock; TimePoint::now when empty.
        std::function<TimePoint()> now;
        // The calendar of the due checks, asked again at every check (so a
        // change of the host's zone is seen); the host's zone when empty.
        std::function<Calendar()> calendar;
        // The one timer; a WallClockTimer when null.
        std::shared_ptr<WallTimer> timer;
        // Subscribes to wake from sleep (LogindSleepWatch in the program);
        // empty: no wake is heard.
        std::function<void(std::function<void()> wake)> watchWake;
        // Delivers the notifications; null: none are shown.
        std::shared_ptr<RunAnnouncer> announcer;
        // The "Scheduled scan" activity; null: the one scans hold (logind).
        std::shared_ptr<ActivityInhibitor> activity;
        // Whether another process holds the library's lock (a kelvane
        // command writing); empty: tries the lock of the model's library.
        std::function<bool(AppModel&)> libraryHeldElsewhere;
        // Moves report files to the Trash, all in one request; it throws
        // on failure (ignored). Empty: the freedesktop Trash.
        std::function<void(const std::vector<FilePath>&)> moveToTrash;
        // The desktop, set by the program (null: nothing happens).
        std::function<void(const FilePath&)> open;
        std::function<void(const FilePath&)> reveal;
        // Activates the program and shows the main window again.
        std::function<void()> reopenMainWindow;
        // A modal folder panel; `done` gets the chosen folder or nothing.
        std::function<void(const FolderPanel&, std::function<void(std::optional<FilePath>)> done)>
            chooseFolder;
        // Byte counts of the summaries; ValueFormatter::shared() when null.
        const ValueFormatter* formatter = nullptr;
        std::chrono::milliseconds retryDelay = kRetryDelay;
        std::chrono::milliseconds accessReleaseDelay = kAccessReleaseDelay;
    };

    // The desktop's hooks, which the program sets once its window exists.
    struct Desktop {
        std::function<void(const FilePath&)> open;
        std::function<void(const FilePath&)> reveal;
        std::function<void()> reopenMainWindow;
        std::function<void(const FolderPanel&, std::function<void(std::optional<FilePath>)> done)>
            chooseFolder;
    };

    explicit ScheduleRunner(Services services, QObject* parent = nullptr);
    ~ScheduleRunner() override;

    // The runner of the process, once the program made it (installShared),
    // else null.
    static ScheduleRunner* shared();
    // Makes the process's runner (the first call; later calls return it).
    static ScheduleRunner& installShared(Services services);

    // Replaces the Services' open, reveal, reopenMainWindow and chooseFolder.
    void setDesktop(Desktop desktop);

    ScheduleStore& store() { return *store_; }
    const ScheduleStore& store() const { return *store_; }

    // The schedule whose run is under way.
    const std::optional<Uuid>& runningID() const { return runningID_; }
    // The schedule the Schedules window selects when it opens.
    const std::optional<Uuid>& requestedSelection() const { return requestedSelection_; }
    void setRequestedSelection(std::optional<Uuid> id);
    // The folder whose first scan runs, and the message of the last failed
    // first scan.
    const std::optional<std::string>& firstScanName() const { return firstScanName_; }
    const std::optional<std::string>& firstScanError() const { return firstScanError_; }

    // Once, when the model is made: the announcer's category, actions and
    // answers.
    void setUpNotifications();
    // Once, after the launch work: attaches the model, listens for wake and
    // reschedules. Nothing when a model is attached already.
    void start(AppModel& model);
    // Prunes schedules of folders that left the library (only while the
    // library lists at least one folder), queues the due schedules in store
    // order, starts the next run and arms the timer at the earliest next
    // run time + 1 s. Asked for while it runs (a save inside), it runs once
    // more after, never recursively.
    void reschedule();
    // Starts the head of the queue unless a run is under way; while a scan,
    // a compaction or another writer holds the library, the head waits
    // (one retry after retryDelay).
    void runNext();
    // Queues the schedule (also one that is off) unless it is queued or
    // running, and starts the next run.
    void runNow(const Uuid& id);
    // The next run time of the schedule at the clock's now, in the
    // calendar; nothing when it is off.
    std::optional<TimePoint> nextRunDate(const Schedule& schedule) const;
    // The folder panel ("Schedule"), then the first scan of the chosen
    // folder; its tracked folder, or nothing (cancelled, failed: see
    // firstScanError).
    QFuture<std::optional<TrackedFolderID>> chooseAndScanNewFolder(AppModel& model);
    // What the user's answer to a notification does: open or reveal the
    // report, else show the main window with the folder selected.
    void handleNotificationResponse(std::optional<std::string> report, const std::string& action,
                                    std::optional<int64_t> folder);

    // ---- One run ----

    // performRun, record, clear runningID, the notification decision,
    // runNext. Started by runNext after it set runningID.
    QFuture<void> runSchedule(const Schedule& schedule, AppModel& model);
    // The run proper; never fails (a failure is a failed run).
    QFuture<ScheduleRun> performRun(const Schedule& schedule, AppModel& model);
    // Writes the report of `list` into the schedule's folder under a free
    // name, recycles the reports beyond the keep count; the report's path.
    // Fails with ScheduleError or the export's error.
    QFuture<std::string> writeReport(const Schedule& schedule, const KelvaneInfo& list,
                                     ExportFormat format, AppModel& model);

    // Whether a run is announced, given the schedule's newest run before it.
    static bool shouldAnnounce(const Schedule& schedule, const ScheduleRun& run,
                               const std::optional<ScheduleRun>& previous);

    // The schedules waiting to run, oldest first, and whether a retry is
    // pending.
    const std::vector<Uuid>& queue() const { return queue_; }
    bool isRetryPending() const { return retryPending_; }
    // The attached model, while it lives.
    AppModel* model() const;
    // The clock and the calendar of the due checks (Services).
    TimePoint now() const;
    Calendar calendar() const;

  signals:
    void runningIDChanged();
    void requestedSelectionChanged();
    void firstScanNameChanged();
    void firstScanErrorChanged();
    // A run ended and was recorded (tests and the window follow it).
    void runFinished(const ScheduleRun& run);

  private:
    void rescheduleOnce();
    void armTimer(TimePoint now, const Calendar& calendar);
    bool libraryBusy(AppModel& model) const;
    void setRunningID(std::optional<Uuid> id);
    void setFirstScanName(std::optional<std::string> name);
    void setFirstScanError(std::optional<std::string> message);
    // The floor of a schedule's references that lie later than now: when
    // such a reference was first seen (forgotten once none is later).
    std::optional<TimePoint> futureFloor(const Schedule& schedule,
                                         std::optional<TimePoint> lastRunStart, TimePoint now);
    std::string itemsText(AppModel& model, const KelvaneInfo& list) const;

    Services services_;
    std::unique_ptr<ScheduleStore> store_;
    std::shared_ptr<WallTimer> timer_;
    QPointer<AppModel> model_;
    bool started_ = false;
    std::optional<Uuid> runningID_;
    std::optional<Uuid> requestedSelection_;
    std::optional<std::string> firstScanName_;
    std::optional<std::string> firstScanError_;
    std::vector<Uuid> queue_;
    bool retryPending_ = false;
    bool rescheduling_ = false;
    bool rescheduleAgain_ = false;
    std::map<Uuid, TimePoint> futureFloors_;
};

// The report paths beyond the newest `keep` of `paths` (oldest first):
// nothing when keep ≤ 0 or there are no more paths than keep.
std::vector<std::string> reportsToRecycle(const std::vector<std::string>& paths, int keep);
// Whether the report at `path` may go to the Trash: a regular file (not a
// link, not a folder: lstat) whose path, its folder's links resolved, starts
// with `folderPrefix` (the report folder's normalized path and "/").
bool isRecyclablePath(const std::string& path, const std::string& folderPrefix);

}  // namespace kel
