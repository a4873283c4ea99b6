/*
 * Turns stored schedules into scans, one at a time on the main thread, and records, reports and
 * announces each result. Control enters through reschedule, which queues due schedules and hands
 * over to runNext; that sets runningID_ and calls runSchedule, whose completion callback clears
 * the ID and calls runNext again, so the queue drains itself. Inside a run, performRun chains
 * asynchronous steps over one shared state, and writeReport handles the file and the recycling of
 * older ones. Callbacks that can outlive the runner or the model hold QPointers and test them
 * before use. start must be called before anything can run, because runNext and rescheduleOnce
 * return without a model.
 */
#include "app/automation/ScheduleRunner.h"

#include <QCoreApplication>
#include <QTimer>

#include <unicode/timezone.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "analysis/bin/FreedesktopTrash.h"
#include "app/automation/AppActionHost.h"
#include "app/automation/ReportFile.h"
#include "app/model/AppModel.h"
#include "app/model/FolderAccess.h"
#include "export/ExportError.h"
#include "model/Cancellation.h"
#include "model/ExceptionText.h"
#include "model/IcuText.h"
#include "platform/LibraryLock.h"
#include "platform/Log.h"
#include "store/FileStore.h"
#include "usecases/ActionFutures.h"
#include "usecases/Automation.h"

namespace kel {

namespace {

// A report that could not be written: the scan itself succeeded, so the
// run is done and its summary says which report wasn't saved and why.
class ReportNotSaved : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "The report “NAME” couldn’t be saved: REASON." for the file the report
// was to become (never its hidden temporary name).
std::exception_ptr reportNotSaved(const FilePath& report, std::exception_ptr error) {
    // Stays empty when the exception is of an unknown type or carries no error number; the
    // sentence then ends after "saved" without a colon.
    std::string reason;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        // A cancellation keeps its own type. performRun adds only ReportNotSaved to the summary of
        // a done run, so a cancelled export ends the run as failed instead.
        return std::current_exception();
    } catch (const ExportFileError& e) {
        reason = e.errorNumber() ? std::generic_category().message(e.errorNumber()) : "";
    } catch (const std::system_error& e) {
        reason = e.code().message();
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
    }
    std::string sentence =
        "The report \u201C" + std::string(report.lastComponent()) + "\u201D couldn\u2019t be saved";
    // Trailing full stops are stripped because one is added at the end: a reason of "Disk full."
    // gives "...couldn’t be saved: Disk full." and not two stops. A reason made only of stops
    // leaves a colon and an empty reason.
    if (!reason.empty()) {
        while (!reason.empty() && reason.back() == '.') reason.pop_back();
        sentence += ": " + reason;
    }
    return std::make_exception_ptr(ReportNotSaved(sentence + "."));
}

}  // namespace

using namespace actions;

namespace {

// The QPointer turns null by itself when the application object deletes the runner, so shared()
// gives null afterwards and not a dangling pointer.
QPointer<ScheduleRunner>& sharedRunner() {
    static QPointer<ScheduleRunner> runner;
    return runner;
}

// The calendar of the host's zone as it is now: ICU's default zone is read
// once per process, so a zone change would go unseen through it.
Calendar hostCalendar() {
    // ICU hands over ownership of the detected zone, hence the unique_ptr. If no zone is detected,
    // or Calendar doesn't accept its identifier, the current calendar is used instead.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (zone) {
        icu::UnicodeString id;
        zone->getID(id);
        if (std::optional<Calendar> calendar = Calendar::gregorian(utf8(id))) return *calendar;
    }
    return Calendar::current();
}

}  // namespace

ScheduleError::ScheduleError(Kind kind) : std::runtime_error(message(kind)), kind_(kind) {}

const char* ScheduleError::message(Kind kind) {
    return kind == Kind::noDestination ? kNoDestination : kNoDestinationChosen;
}

// Loads the store and connects the sources that ask for a new check: store saves and the timer's
// two events. Nothing is checked here, since no model is attached yet; a callback that fires
// before start ends in rescheduleOnce without effect.
ScheduleRunner::ScheduleRunner(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    store_ = ScheduleStore::load(services_.preferences, [this] { return now(); });
    // The store has both a unique_ptr and a QObject parent. That doesn't delete it twice: members
    // are destroyed before the QObject base, and a destroyed child removes itself from its parent.
    store_->setParent(this);
    QPointer<ScheduleRunner> self(this);
    store_->onChange = [self] {
        if (self) self->reschedule();
    };
    store_->onTurnedOn = [self] {
        if (self && self->services_.announcer) self->services_.announcer->requestPermission();
    };
    // An injected timer is shared with whoever supplied it and may outlive this object, which is
    // why the destructor clears its callbacks.
    timer_ = services_.timer ? services_.timer : std::make_shared<WallClockTimer>();
    timer_->onFired = [self] {
        if (self) self->reschedule();
    };
    timer_->onClockChanged = [self] {
        if (self) self->reschedule();
    };
}

// Callbacks are cleared before disarming, so neither a shared timer nor the store can call into a
// runner that is being torn down.
ScheduleRunner::~ScheduleRunner() {
    timer_->onFired = nullptr;
    timer_->onClockChanged = nullptr;
    timer_->disarm();
    store_->onChange = nullptr;
    store_->onTurnedOn = nullptr;
}

ScheduleRunner* ScheduleRunner::shared() {
    return sharedRunner().data();
}

// While a runner exists, the services passed by a later call are dropped.
ScheduleRunner& ScheduleRunner::installShared(Services services) {
    QPointer<ScheduleRunner>& runner = sharedRunner();
    // It lives as long as the application object, which ends the process.
    if (!runner) runner = new ScheduleRunner(std::move(services), QCoreApplication::instance());
    return *runner;
}

AppModel* ScheduleRunner::model() const {
    return model_.data();
}

TimePoint ScheduleRunner::now() const {
    return services_.now ? services_.now() : TimePoint::now();
}

Calendar ScheduleRunner::calendar() const {
    return services_.calendar ? services_.calendar() : hostCalendar();
}

void ScheduleRunner::setDesktop(Desktop desktop) {
    services_.open = std::move(desktop.open);
    services_.reveal = std::move(desktop.reveal);
    services_.reopenMainWindow = std::move(desktop.reopenMainWindow);
    services_.chooseFolder = std::move(desktop.chooseFolder);
}

void ScheduleRunner::setRunningID(std::optional<Uuid> id) {
    if (id == runningID_) return;
    runningID_ = id;
    emit runningIDChanged();
}

void ScheduleRunner::setRequestedSelection(std::optional<Uuid> id) {
    if (id == requestedSelection_) return;
    requestedSelection_ = id;
    emit requestedSelectionChanged();
}

void ScheduleRunner::setFirstScanName(std::optional<std::string> name) {
    if (name == firstScanName_) return;
    firstScanName_ = std::move(name);
    emit firstScanNameChanged();
}

void ScheduleRunner::setFirstScanError(std::optional<std::string> message) {
    if (message == firstScanError_) return;
    firstScanError_ = std::move(message);
    emit firstScanErrorChanged();
}

// ---- Notifications ----

void ScheduleRunner::setUpNotifications() {
    if (!services_.announcer) return;
    QPointer<ScheduleRunner> self(this);
    services_.announcer->setUp([self](std::optional<std::string> report, const std::string& action,
                                      std::optional<int64_t> folder) {
        if (self) self->handleNotificationResponse(std::move(report), action, folder);
    });
}

// A success is announced each time, a failure only when it starts a series. For the outcomes
// failed, failed, done, failed the answers are yes, no, yes, yes: the first has no previous run,
// the second follows a failure, the last follows a success.
bool ScheduleRunner::shouldAnnounce(const Schedule& schedule, const ScheduleRun& run,
                                    const std::optional<ScheduleRun>& previous) {
    if (!schedule.notifies) return false;
    if (run.outcome == ScheduleRun::Outcome::done) return true;
    return !previous || previous->outcome != ScheduleRun::Outcome::failed;
}

void ScheduleRunner::handleNotificationResponse(std::optional<std::string> report,
                                                const std::string& action,
                                                std::optional<int64_t> folder) {
    AppModel* model = AppModel::shared();
    if (!model) return;
    // An empty path counts as no report, so the answer falls through to showing the folder.
    if (report && report->empty()) report.reset();
    const bool open = action == RunAnnouncer::kOpenAction;
    if (report && (open || action == RunAnnouncer::kRevealAction)) {
        FilePath path(*report);
        // The report lies inside a folder that may need its access started first, so access is
        // looked up for the parent folder and begun before the hook is called. Without it the hook
        // is still called.
        std::optional<FilePath> access = model->folderAccess().resolvedURL(path.parent());
        std::shared_ptr<ScanFolderAccess> accessService = model->scanServices().access;
        bool started = access && accessService && accessService->start(*access);
        if (open) {
            if (services_.open) services_.open(path);
        } else if (services_.reveal) {
            services_.reveal(path);
        }
        // Access is held for accessReleaseDelay after the hook returns, 10 seconds by default,
        // because the hook returning doesn't mean the file has been read. stop is scheduled only
        // if start succeeded, which keeps the two paired.
        if (started)
            QTimer::singleShot(services_.accessReleaseDelay, this,
                               [accessService, folder = *access] { accessService->stop(folder); });
        return;
    }
    if (!folder) return;
    if (services_.reopenMainWindow) services_.reopenMainWindow();
    model->setSidebarSelection(SidebarItem::folder(TrackedFolderID{*folder}));
}

// ---- Due checks and the queue ----

void ScheduleRunner::start(AppModel& model) {
    // The test is on started_ and not on model_, so a second call does nothing even if the first
    // model has been destroyed since.
    if (started_) return;
    started_ = true;
    model_ = &model;
    if (services_.watchWake) {
        QPointer<ScheduleRunner> self(this);
        services_.watchWake([self] {
            if (self) self->reschedule();
        });
    }
    reschedule();
}

// The again flag is cleared at the top of each pass, so several requests during one pass lead to a
// single further pass. The loop ends with the first pass during which nobody asked.
void ScheduleRunner::reschedule() {
    // A save inside (pruning) asks again: once more after this one.
    if (rescheduling_) {
        rescheduleAgain_ = true;
        return;
    }
    rescheduling_ = true;
    do {
        rescheduleAgain_ = false;
        rescheduleOnce();
    } while (rescheduleAgain_);
    rescheduling_ = false;
}

// Supplies isDue with a substitute reference while a schedule's creation, last start or timing
// change lies in the future, as after the clock is set back. With a creation time of 10:00 and the
// clock set back to 8:00, the floor becomes 8:00 and is still 8:00 at a check at 8:30. If the
// clock then goes back to 7:00, the floor follows to 7:00. Once no reference is later than now,
// the entry is erased.
std::optional<TimePoint> ScheduleRunner::futureFloor(const Schedule& schedule,
                                                     std::optional<TimePoint> lastRunStart,
                                                     TimePoint now) {
    bool future = schedule.created > now || (lastRunStart && *lastRunStart > now) ||
                  (schedule.timingChanged && *schedule.timingChanged > now);
    if (!future) {
        futureFloors_.erase(schedule.id);
        return std::nullopt;
    }
    // emplace leaves an existing entry alone, so the time of first sight survives later checks.
    auto [it, inserted] = futureFloors_.emplace(schedule.id, now);
    // Seen in the future before: the clock was set back then; a floor later
    // than now means it went back again.
    if (!inserted && it->second > now) it->second = now;
    return it->second;
}

void ScheduleRunner::rescheduleOnce() {
    AppModel* model = model_.data();
    if (!model) return;
    // An empty folder list skips the pruning; compared with an empty set, no schedule's folder
    // would count as present.
    if (!model->folders().empty()) {
        std::set<int64_t> folders;
        for (const TrackedFolderSummary& summary : model->folders())
            folders.insert(summary.folder.id.rawValue);
        store_->pruneMissingFolders(folders);
    }
    // Time and calendar are read once, so the due checks and the timer are judged at the same
    // instant. The schedules are read after the pruning, which may have removed some.
    const TimePoint now = this->now();
    const Calendar calendar = this->calendar();
    const std::vector<Schedule> schedules = store_->schedules();
    // Looked up once each, not searched: hundreds of thousands of stored
    // schedules must not hold the window.
    const std::unordered_map<Uuid, TimePoint> lastRuns = store_->lastRunStarts();
    // Starts with the IDs already waiting, so the single insert below rejects a schedule that an
    // earlier check queued and that hasn't run yet.
    std::unordered_set<Uuid> queued(queue_.begin(), queue_.end());
    for (const Schedule& schedule : schedules) {
        const auto last = lastRuns.find(schedule.id);
        const std::optional<TimePoint> lastRun =
            last == lastRuns.end() ? std::nullopt : std::optional<TimePoint>(last->second);
        std::optional<TimePoint> floor = futureFloor(schedule, lastRun, now);
        if (!schedule.isDue(lastRun, now, calendar, floor)) continue;
        // A run is recorded only when it ends, so a running schedule can still look due by its
        // previous start. Without this test it would be queued a second time.
        if (runningID_ == schedule.id) continue;
        if (!queued.insert(schedule.id).second) continue;
        queue_.push_back(schedule.id);
    }
    runNext();
    armTimer(now, calendar);
}

// The extra second puts the check just past the planned time: a next run at 09:00:00 fires at
// 09:00:01. Schedules without a next run are passed over, and if none has one the timer is
// disarmed.
void ScheduleRunner::armTimer(TimePoint now, const Calendar& calendar) {
    std::optional<TimePoint> earliest;
    for (const Schedule& schedule : store_->schedules()) {
        std::optional<TimePoint> next = schedule.nextRunDate(now, calendar);
        if (next && (!earliest || *next < *earliest)) earliest = next;
    }
    if (earliest)
        timer_->arm(earliest->advanced(1));
    else
        timer_->disarm();
}

// The cheap checks on this model come first, then the injected test, and the real lock last. A
// model that holds the lock for good must be answered before the attempt, or its own lock could be
// taken for another process's.
bool ScheduleRunner::libraryBusy(AppModel& model) const {
    if (model.activeScan() || model.isCompacting()) return true;
    if (services_.libraryHeldElsewhere) return services_.libraryHeldElsewhere(model);
    // This process holds the lock for good (the command line's own model).
    if (model.scanServices().libraryLockHeld || !model.store()) return false;
    try {
        // This is only a probe: null means somebody else holds the lock, and a lock that is
        // obtained isn't kept for the run.
        return LibraryLock::tryAcquire(model.store()->url()) == nullptr;
    } catch (const std::exception&) {
        return false;  // the run itself will say what is wrong
    }
}

void ScheduleRunner::runNext() {
    if (runningID_) return;
    AppModel* model = model_.data();
    if (!model || queue_.empty()) return;
    if (libraryBusy(*model)) {
        // One retry at a time: further calls while one is pending don't start a second timer. They
        // still test the library first, so a call that finds it free starts the head at once, and
        // the later retry then finds a run under way or an empty queue.
        if (retryPending_) return;
        retryPending_ = true;
        QTimer::singleShot(services_.retryDelay, this, [this] {
            retryPending_ = false;
            runNext();
        });
        return;
    }
    // Loops only to skip IDs whose schedule was deleted while waiting. The first one found is
    // started and the rest stay queued.
    while (!queue_.empty()) {
        Uuid id = queue_.front();
        queue_.erase(queue_.begin());
        std::optional<Schedule> schedule = store_->scheduleWithID(id);
        if (!schedule) continue;
        // Set before the run starts, since this ID is what holds back other runs. runSchedule
        // clears it when the run ends.
        setRunningID(id);
        runSchedule(*schedule, *model);
        return;
    }
}

// The ID isn't looked up here; one that the store doesn't know is dropped when runNext reaches it.
void ScheduleRunner::runNow(const Uuid& id) {
    if (runningID_ == id) return;
    if (std::find(queue_.begin(), queue_.end(), id) != queue_.end()) return;
    queue_.push_back(id);
    runNext();
}

std::optional<TimePoint> ScheduleRunner::nextRunDate(const Schedule& schedule) const {
    return schedule.nextRunDate(now(), calendar());
}

// ---- A folder's first scan ----

QFuture<std::optional<TrackedFolderID>> ScheduleRunner::chooseAndScanNewFolder(AppModel& model) {
    // Cancelling the panel or a failed scan gives an empty result and not a failed future, so
    // callers read the reason from firstScanError.
    auto promise = makePromise<std::optional<TrackedFolderID>>();
    if (!services_.chooseFolder) {
        fulfil(*promise, std::optional<TrackedFolderID>());
        return promise->future();
    }
    QPointer<ScheduleRunner> self(this);
    QPointer<AppModel> weakModel(&model);
    services_.chooseFolder(
        FolderPanel{kPanelButton, kPanelMessage},
        [self, weakModel, promise](std::optional<FilePath> folder) {
            if (!self || !weakModel || !folder) {
                fulfil(*promise, std::optional<TrackedFolderID>());
                return;
            }
            std::string name(folder->lastComponent());
            // The old message is cleared only once a folder is chosen, so cancelling the panel
            // leaves it in place.
            self->setFirstScanError(std::nullopt);
            self->setFirstScanName(name);
            QFuture<KelvaneInfo> scan =
                Automation(appActionHost(*weakModel)).scanFolderAndWait(*folder);
            whenFinished(scan, self, [self, name, promise](QFuture<KelvaneInfo> done) {
                try {
                    KelvaneInfo list = outcomeOf(done);
                    self->setFirstScanName(std::nullopt);
                    fulfil(*promise, list.trackedFolderID);
                } catch (...) {
                    // The error is set before the name is cleared, so a listener told that the
                    // scan is over can already read why it failed.
                    self->setFirstScanError("\u201C" + name + "\u201D couldn\u2019t be scanned: " +
                                            exceptionText(std::current_exception()));
                    self->setFirstScanName(std::nullopt);
                    fulfil(*promise, std::optional<TrackedFolderID>());
                }
            });
        });
    return promise->future();
}

// ---- One run ----

QFuture<void> ScheduleRunner::runSchedule(const Schedule& schedule, AppModel& model) {
    auto promise = makePromise<void>();
    // The store lists runs newest first. The previous run is read before this one starts, because
    // once this one is recorded it would be the newest and would be compared with itself.
    std::vector<ScheduleRun> runs = store_->runsFor(schedule.id);
    std::optional<ScheduleRun> previous;
    if (!runs.empty()) previous = runs.front();
    QPointer<AppModel> weakModel(&model);
    whenFinished(
        performRun(schedule, model), this,
        [this, schedule, previous, weakModel, promise](QFuture<ScheduleRun> done) {
            std::optional<ScheduleRun> run;
            try {
                run = outcomeOf(done);
            } catch (...) {
                // The model went away mid-run: nothing to record.
            }
            // Recorded while runningID_ is still set. A store save leads to reschedule, which may
            // queue other schedules, but runNext then returns at once; the next run starts only
            // from the call at the end of this callback.
            if (run) store_->recordRun(*run);
            setRunningID(std::nullopt);
            if (run) {
                std::optional<std::string> name;
                if (weakModel) {
                    if (auto summary = weakModel->folderSummary(TrackedFolderID{schedule.folderID}))
                        name = weakModel->folderDisplayName(summary->folder);
                }
                RunNotification notification = runNotification(schedule, *run, name);
                const bool announce = shouldAnnounce(schedule, *run, previous);
                log::info("schedule", "Run " + run->id.text() + " " +
                                          std::string(rawValue(run->outcome)) + ", " +
                                          (announce ? "announced" : "not announced") + ": " +
                                          notification.title + ": " + run->summary);
                if (announce && services_.announcer) services_.announcer->post(notification);
            }
            if (run) emit runFinished(*run);
            fulfil(*promise);
            runNext();
        });
    return promise->future();
}

std::string ScheduleRunner::itemsText(AppModel& model, const KelvaneInfo& list) const {
    NumberTexts numbers = Automation(appActionHost(model, services_.formatter)).numbers();
    return numbers.count(list.rowCount) + " items, " + numbers.bytes(list.totalBytes) + ".";
}

namespace {

// The state of one run while it awaits its steps.
struct RunState {
    // A copy taken at the start, so editing or deleting the schedule during the run doesn't change
    // what this run does.
    Schedule schedule;
    TimePoint started;
    // Held for the whole run and released by finish.
    std::unique_ptr<ActivityInhibitor::Activity> activity;
    Promise<ScheduleRun> promise;
    std::string summary;
    // Set only when a report was really saved. writeReport later reads these recorded paths to
    // decide what to recycle.
    std::optional<std::string> reportPath;
};

}  // namespace

// The steps run in the order ready, scan, summarise, report, finish, but the lambdas are defined
// from the last to the first because each captures the one it hands over to. Every step passes its
// error to finish, or continues when the error isn't fatal to the run.
QFuture<ScheduleRun> ScheduleRunner::performRun(const Schedule& schedule, AppModel& model) {
    auto state = std::make_shared<RunState>();
    state->schedule = schedule;
    state->started = now();
    state->promise = makePromise<ScheduleRun>();
    std::shared_ptr<ActivityInhibitor> activity =
        services_.activity ? services_.activity : model.scanServices().activity;
    if (activity) state->activity = activity->begin(kActivityReason);
    QFuture<ScheduleRun> future = state->promise->future();

    QPointer<ScheduleRunner> self(this);
    QPointer<AppModel> weakModel(&model);
    // Ends the run: the record, and the activity ended on every path.
    auto finish = [self, state](std::exception_ptr error) {
        ScheduleRun run;
        run.id = Uuid::random();
        run.scheduleID = state->schedule.id;
        run.started = state->started;
        // The runner's clock is used while the runner lives, so start and finish normally come
        // from the same source.
        run.finished = self ? self->now() : TimePoint::now();
        // A failed run keeps only the error text; a summary already built from the scan is
        // dropped.
        if (error) {
            run.outcome = ScheduleRun::Outcome::failed;
            run.summary = exceptionText(error);
        } else {
            run.outcome = ScheduleRun::Outcome::done;
            run.summary = state->summary;
            run.reportPath = state->reportPath;
        }
        // Released before the promise is fulfilled, so whoever reacts to the result, including the
        // start of the next run, finds this activity already ended.
        state->activity.reset();
        fulfil(*state->promise, std::move(run));
    };
    Automation::Services automationServices;
    automationServices.now = [self] { return self ? self->now() : TimePoint::now(); };
    automationServices.calendar = calendar();
    Automation automation(appActionHost(model, services_.formatter), automationServices);
    const TrackedFolderID folder{schedule.folderID};

    // The report, once the summary is known.
    auto report = [self, weakModel, state, finish](const KelvaneInfo& list) {
        std::optional<ExportFormat> format =
            exportFormatFromRawValue(state->schedule.exportFormat.value_or(std::string()));
        // Without a recognised report format the run is done here, with the summary alone.
        if (!format || !self || !weakModel) return finish(nullptr);
        whenFinished(self->writeReport(state->schedule, list, *format, *weakModel), self,
                     [state, finish](QFuture<std::string> done) {
                         // There are three endings: a saved report adds its sentence, an unsaved
                         // one adds its reason and the run still counts as done, and anything
                         // else, such as a ScheduleError about the folder, fails the run.
                         try {
                             state->reportPath = outcomeOf(done);
                             state->summary += " Report saved.";
                         } catch (const ReportNotSaved& e) {
                             state->summary += std::string(" ") + e.what();
                         } catch (...) {
                             return finish(std::current_exception());
                         }
                         finish(nullptr);
                     });
    };
    // The summary: the items text of a first scan, else the changes.
    auto summarise = [self, weakModel, state, finish, report, automation,
                      folder](const KelvaneInfo& list) {
        if (!self || !weakModel) return finish(std::make_exception_ptr(CancellationError()));
        // Set first as the fallback. It stands for a folder without an earlier scan and when the
        // comparison fails; otherwise the text of the comparison replaces it.
        state->summary = self->itemsText(*weakModel, list);
        if (!weakModel->previousScan(list.id)) return report(list);
        whenFinished(automation.compareWithLastScan(folder), self,
                     [state, report, list](QFuture<std::string> done) {
                         try {
                             state->summary = outcomeOf(done);
                         } catch (...) {
                             // The items text stands.
                         }
                         report(list);
                     });
    };
    whenFinished(automation.waitUntilReady(), this,
                 [self, state, finish, summarise, automation, folder](QFuture<void> ready) {
                     try {
                         outcomeOf(ready);
                     } catch (...) {
                         return finish(std::current_exception());
                     }
                     if (!self) return finish(std::make_exception_ptr(CancellationError()));
                     whenFinished(automation.scanFolderAgainAndWait(folder), self,
                                  [finish, summarise](QFuture<KelvaneInfo> scanned) {
                                      KelvaneInfo list;
                                      try {
                                          list = outcomeOf(scanned);
                                      } catch (...) {
                                          return finish(std::current_exception());
                                      }
                                      summarise(list);
                                  });
                 });
    return future;
}

// Writes to a staging file and commits it under its final name only after the export succeeded,
// then recycles older reports. Recycling can't fail the report: its errors are logged and the path
// is returned regardless.
QFuture<std::string> ScheduleRunner::writeReport(const Schedule& schedule, const KelvaneInfo& list,
                                                 ExportFormat format, AppModel& model) {
    // Both folder errors are returned as they are, not wrapped by reportNotSaved, so performRun
    // fails the run. One means that no folder was chosen, the other that the chosen one no longer
    // resolves.
    if (!schedule.destinationPath)
        return failedFuture<std::string>(
            std::make_exception_ptr(ScheduleError(ScheduleError::Kind::noDestinationChosen)));
    std::optional<FilePath> folder =
        model.folderAccess().resolve(FilePath(*schedule.destinationPath));
    if (!folder)
        return failedFuture<std::string>(
            std::make_exception_ptr(ScheduleError(ScheduleError::Kind::noDestination)));

    std::shared_ptr<ScanFolderAccess> access = model.scanServices().access;
    const bool started = access && access->start(*folder);
    // Stops access only if it was started here. It isn't automatic: the paths that end the work
    // below call it themselves, and a new early return after this point must do so too.
    auto stopAccess = [access, started, folder = *folder] {
        if (started) access->stop(folder);
    };

    Automation automation(appActionHost(model, services_.formatter));
    const std::string extension(fileExtension(format));
    const std::string fileName =
        reportFileName(automation.displayName(list), now(), extension, calendar());

    auto promise = makePromise<std::string>();
    ReportFile file;
    try {
        // The name is reserved before the export begins. A failure is described with the intended
        // file name, as no target exists yet to ask for it.
        file = ReportFile::reserve(*folder, fileName, extension);
    } catch (...) {
        stopAccess();
        fail(*promise, reportNotSaved(folder->appending(fileName), std::current_exception()));
        return promise->future();
    }
    QPointer<ScheduleRunner> self(this);
    QPointer<AppModel> weakModel(&model);
    whenFinished(
        automation.exportList(list.id, format, file.staging()), this,
        [self, weakModel, schedule, file, folder = *folder, stopAccess,
         promise](QFuture<void> exported) mutable {
            std::string path;
            try {
                outcomeOf(exported);
                // commit is inside the try as well, so a failed commit discards the staging file
                // and is reported just like a failed export.
                path = file.commit().bytes();
            } catch (...) {
                file.discard();
                stopAccess();
                return fail(*promise, reportNotSaved(file.target(), std::current_exception()));
            }
            // The report is already in place, so losing the runner or the model now only skips the
            // recycling.
            if (!self || !weakModel) {
                stopAccess();
                return fulfil(*promise, path);
            }
            // Recycling: the recorded reports, oldest first, then the new one.
            std::vector<std::string> candidates;
            // Runs come newest first and are walked backwards. The new path goes last because its
            // run isn't recorded until performRun has finished. With A, B and C recorded, D new
            // and keepReports 3, the candidates are A, B, C, D and A is beyond.
            std::vector<ScheduleRun> runs = self->store().runsFor(schedule.id);
            for (auto it = runs.rbegin(); it != runs.rend(); ++it)
                if (it->reportPath) candidates.push_back(*it->reportPath);
            candidates.push_back(path);
            std::vector<std::string> beyond = reportsToRecycle(candidates, schedule.keepReports);
            // The closing slash keeps a sibling out: with the folder /data/reports, a file in
            // /data/reports-old doesn't match the prefix.
            const std::string prefix = FolderAccess::normalizedPath(folder).bytes() + "/";
            std::vector<FilePath> recyclable;
            for (const std::string& old : beyond)
                if (isRecyclablePath(old, prefix)) recyclable.emplace_back(old);
            // Clears all paths beyond the count, including those that weren't recyclable or
            // couldn't be moved, so later runs don't try them again. Such files stay on disk.
            auto forget = [self, beyond, stopAccess, promise, path] {
                if (self) self->store().clearReportPaths({beyond.begin(), beyond.end()});
                stopAccess();
                fulfil(*promise, path);
            };
            if (recyclable.empty()) return forget();
            // Copied out of the services so that the background job works on its own function and
            // list without touching the runner from another thread.
            std::function<void(const std::vector<FilePath>&)> trash = self->services_.moveToTrash;
            if (!trash)
                trash = [](const std::vector<FilePath>& items) {
                    FreedesktopTrash bin;
                    for (const FilePath& item : items) bin.trash(item);
                };
            QFuture<void> moved =
                inBackground(weakModel->jobs(), self, [trash, recyclable] { trash(recyclable); });
            whenFinished(moved, self, [forget](QFuture<void> done) {
                try {
                    outcomeOf(done);
                } catch (const std::exception& e) {
                    log::error(
                        "schedule",
                        std::string("Old reports couldn't be moved to the Trash: ") + e.what());
                }
                forget();
            });
        });
    return promise->future();
}

std::vector<std::string> reportsToRecycle(const std::vector<std::string>& paths, int keep) {
    // The sign is tested before the cast, since a negative count would become a huge size_t. With
    // five paths and keep 2 the first three are returned, which are the oldest.
    if (keep <= 0 || paths.size() <= static_cast<size_t>(keep)) return {};
    return {paths.begin(), paths.end() - keep};
}

}  // namespace kel
