/*
 * Runs the schedule runner over a real app model and temporary folders, with the clock, timer,
 * wake notice, announcer and Trash under the test's control. The usual path is to build the
 * runner, scan a folder so that the library lists it, store schedules, start, move the clock, and
 * then fire the timer or call wake. Moving the clock alone does nothing until one of these makes
 * the runner look at it. Runs finish on the event loop, so tests pump it and then read the store,
 * the queue and the recorded notifications. The last tests cover the choice of old reports and the
 * naming of report files on their own.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/automation/ReportFile.h"
#include "app/automation/ScheduleRunner.h"
#include "app/automation/tests/AutomationFixture.h"
#include "app/automation/tests/ScheduleFakes.h"
#include "platform/dbus/LogindSleepWatch.h"
#include "platform/dbus/tests/PrivateBus.h"
#include "testing/Files.h"

namespace kel::testing {
namespace {

// A runner over the fixture's model with a fake clock, calendar, timer and
// announcer; the library is free unless `busy` says otherwise.
struct RunnerFixture {
    AutomationFixture app;
    std::shared_ptr<FakeWallTimer> timer = std::make_shared<FakeWallTimer>();
    std::shared_ptr<FakeAnnouncer> announcer = std::make_shared<FakeAnnouncer>();
    // Has to stand before clock, whose initializer calls at() and reads this calendar.
    const Calendar calendar = *Calendar::gregorian("Europe/Berlin", 2);
    TimePoint clock = at(3, 9, 8, 0);  // Monday, 9 March 2026
    bool busy = false;
    std::function<void()> wake;
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>();
    // Declared last so that it is destroyed first: its services read clock, calendar and busy
    // through this object and hold a pointer to the formatter in app.
    std::unique_ptr<ScheduleRunner> runner;

    TimePoint at(int month, int day, int hour, int minute = 0, double second = 0) const {
        return *calendar.date(2026, month, day, hour, minute, second);
    }
    // Creates the app model only if there is none yet. The runner's services refer to the
    // fixture's fields, so a test can change clock or busy later and the runner sees the new value
    // at its next look.
    ScheduleRunner& make(bool withModel = true) {
        if (withModel && !app.model) app.make();
        ScheduleRunner::Services s;
        s.preferences = app.fakes.preferences;
        s.now = [this] { return clock; };
        s.calendar = [this] { return calendar; };
        s.timer = timer;
        s.announcer = announcer;
        s.libraryHeldElsewhere = [this](AppModel&) { return busy; };
        s.watchWake = [this](std::function<void()> w) { wake = std::move(w); };
        // Captures the shared pointer and not the fixture, so the recorder stays alive for as long
        // as the pool thread may use it.
        s.moveToTrash = [t = trash](const std::vector<FilePath>& items) { t->move(items); };
        s.formatter = &app.formatter;
        // Short, so that a test waiting for a busy library to become free doesn't wait long.
        s.retryDelay = std::chrono::milliseconds(100);
        runner = std::make_unique<ScheduleRunner>(s);
        runner->setUpNotifications();
        return *runner;
    }
    // Stores a schedule that is already on. The update comes first, and the creation time and
    // timing stamp are set afterwards, so that nothing the update does to them remains.
    Schedule scheduleFor(int64_t folder, int hour = 9, TimePoint created = {}) {
        Schedule s = runner->store().add(folder);
        s.isEnabled = true;
        s.hour = hour;
        runner->store().update(s);
        Schedule stored = runner->store().scheduleWithID(s.id).value();
        // The creation time decides which passed slots are owed. With the default of noon on 1
        // March, a daily 9:00 schedule is already due at 8:00 on 9 March; a test that wants
        // nothing due yet passes the current clock. A default TimePoint stands for "not given".
        stored.created = created == TimePoint() ? at(3, 1, 12) : created;
        stored.timingChanged.reset();
        std::vector<Schedule> all = runner->store().schedules();
        for (Schedule& one : all)
            if (one.id == s.id) one = stored;
        runner->store().setSchedules(all);
        return stored;
    }
    // A tracked folder scanned once; its id.
    int64_t trackedFolder(const std::string& name = "Photos") {
        // The two files hold 4 and 2 bytes, which is where the "2 items, 6 bytes." of a first scan
        // further down comes from.
        app.tree.file(name + "/a.txt", "aaaa");
        app.tree.file(name + "/b.txt", "bb");
        KelvaneInfo list = app.scan(app.tree.path(name));
        return list.trackedFolderID ? list.trackedFolderID->rawValue : 0;
    }
    ScheduleRun awaitRun() {
        std::optional<ScheduleRun> run;
        // Hears only runs that finish after this point, so call it before pumping the loop for
        // anything else. If none finishes within a minute, the expectation fails and a default run
        // comes back.
        auto c = QObject::connect(runner.get(), &ScheduleRunner::runFinished,
                                  [&](const ScheduleRun& r) { run = r; });
        EXPECT_TRUE(pumpUntil([&] { return run.has_value(); }, std::chrono::seconds(60)));
        // The slot writes into a local variable, so it has to be gone before the function returns.
        QObject::disconnect(c);
        return run.value_or(ScheduleRun());
    }
};

TEST(ScheduleRunner, DueSchedulesQueueInStoreOrderWaitForABusyLibraryAndArmOneTimer) {
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder();
    // All three are created at the current 8:00, so the 9:00 slot of the day before is not owed
    // and the start finds nothing due.
    Schedule daily = f.scheduleFor(folder, 9, f.clock);
    Schedule monday = f.scheduleFor(folder, 9, f.clock);
    Schedule later = f.scheduleFor(folder, 18, f.clock);
    std::vector<Schedule> all = f.runner->store().schedules();
    // Weekday 2 is Monday, and 9 March 2026 is one, so this schedule falls due together with the
    // daily one.
    all[1].frequency = Schedule::Frequency::weekly(2);
    f.runner->store().setSchedules(all);

    f.busy = true;
    f.runner->start(*f.app.model);
    EXPECT_TRUE(f.runner->queue().empty()) << "nothing due at 8:00";
    ASSERT_TRUE(f.timer->armedAt());
    // The timer is armed one second after the slot, so that the slot has surely passed when it
    // fires.
    EXPECT_EQ(*f.timer->armedAt(), f.at(3, 9, 9, 0, 1));

    f.clock = f.at(3, 9, 9, 0, 1);
    f.timer->fire();
    EXPECT_EQ(f.runner->queue(), (std::vector<Uuid>{daily.id, monday.id}));
    EXPECT_FALSE(f.runner->runningID()) << "another writer holds the library";
    EXPECT_TRUE(f.runner->isRetryPending());
    EXPECT_EQ(*f.timer->armedAt(), f.at(3, 9, 18, 0, 1));
    f.runner->reschedule();
    EXPECT_EQ(f.runner->queue().size(), 2u) << "queued once";

    // runNow on a queued schedule changes nothing; an off one is queued.
    f.runner->runNow(daily.id);
    // Created after the 9:00 slot, so it isn't queued by itself while it is briefly on. It was
    // added last, which is why all.back() is the one switched off.
    Schedule off = f.scheduleFor(folder, 9, f.clock);
    all = f.runner->store().schedules();
    all.back().isEnabled = false;
    f.runner->store().setSchedules(all);
    f.runner->runNow(off.id);
    EXPECT_EQ(f.runner->queue(), (std::vector<Uuid>{daily.id, monday.id, off.id}));

    // The retry starts the head once the library is free.
    f.busy = false;
    // The runner doesn't hear that the library is free; it notices at the next retry, which needs
    // the event loop to run.
    ASSERT_TRUE(pumpUntil([&] { return f.runner->runningID().has_value(); }));
    // The schedule that runs has left the queue, so the queue checked next holds only the two
    // waiting ones.
    EXPECT_EQ(f.runner->runningID(), daily.id);
    f.runner->runNow(daily.id);
    EXPECT_EQ(f.runner->queue(), (std::vector<Uuid>{monday.id, off.id})) << "running: not queued";
    // The three run one after the other.
    ASSERT_TRUE(
        pumpUntil([&] { return f.runner->store().runs().size() == 3; }, std::chrono::seconds(90)));
    EXPECT_FALSE(f.runner->runningID());
    // Runs are listed newest first, so the first to run is at index 2.
    std::vector<ScheduleRun> runs = f.runner->store().runs();
    EXPECT_EQ(runs[2].scheduleID, daily.id);
    EXPECT_EQ(runs[1].scheduleID, monday.id);
    EXPECT_EQ(runs[0].scheduleID, off.id);
    for (const ScheduleRun& run : runs)
        EXPECT_EQ(run.outcome, ScheduleRun::Outcome::done) << run.summary;
    (void)later;
}

// Hundreds of thousands of stored schedules once held the window for most
// of a minute: the start prunes those of gone folders in one save and
// queues the due ones looking each up once.
TEST(ScheduleRunner, ManyStoredSchedulesStartInLinearTime) {
    RunnerFixture f;
    f.make();
    const int64_t folder = f.trackedFolder();
    const Schedule model = f.scheduleFor(folder, 9, f.at(3, 1, 12));
    constexpr int kDue = 100000;
    std::vector<Schedule> all;
    std::vector<ScheduleRun> runs;
    // Even entries belong to the tracked folder and odd ones to a missing folder, which leaves
    // 100,000 of the 200,000 after pruning. Every fourth entry gets a run, which makes 50,000, all
    // on even entries, so pruning removes none of the runs.
    for (int i = 0; i < 2 * kDue; ++i) {
        Schedule one = model;
        one.id = Uuid::random();
        if (i % 2) one.folderID = folder + 1000;  // a folder the library doesn't list
        all.push_back(one);
        if (i % 4 == 0) {
            ScheduleRun run;
            run.id = Uuid::random();
            run.scheduleID = one.id;
            // Covers the slot of 8 March only. The one of 9 March is still owed, so schedules with
            // a run are queued just like those without.
            run.started = f.at(3, 8, 9, 0, 1);
            run.finished = run.started.advanced(5);
            runs.push_back(run);
        }
    }
    // Replaces the whole list, including the model schedule stored above, so the counts below come
    // out exact.
    f.runner->store().setSchedules(all);
    f.runner->store().setRuns(runs);
    // Nothing may start, or the head would leave the queue and the last count would be one short.
    f.busy = true;
    f.clock = f.at(3, 9, 9, 0, 1);
    const auto started = std::chrono::steady_clock::now();
    f.runner->start(*f.app.model);
    // The bound is wide so that slow machines pass. Looking through the whole list once for each
    // schedule would take about 100,000 times 100,000 steps and is meant to miss it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(f.runner->store().schedules().size(), size_t(kDue));
    EXPECT_EQ(f.runner->store().runs().size(), size_t(kDue / 2));
    EXPECT_EQ(f.runner->queue().size(), size_t(kDue));
}

TEST(ScheduleRunner, MissedSlotsRunOnceAndAClockSetBackRepeatsNothing) {
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder();
    Schedule s = f.scheduleFor(folder);
    // Closed for three days: one run at start.
    f.clock = f.at(3, 12, 12, 0);
    f.runner->start(*f.app.model);
    ScheduleRun first = f.awaitRun();
    EXPECT_EQ(first.scheduleID, s.id);
    f.runner->reschedule();
    EXPECT_TRUE(f.runner->queue().empty());
    EXPECT_FALSE(f.runner->runningID());

    // Asleep over the next 9:00: the wake queues it once.
    f.clock = f.at(3, 13, 9, 30);
    ASSERT_TRUE(f.wake);
    f.wake();
    // The second wake finds the schedule already queued or running and must not add it again; the
    // count of two runs below proves it.
    f.wake();
    f.awaitRun();
    EXPECT_EQ(f.runner->store().runsFor(s.id).size(), 2u);

    // The clock is set back to 8:30 that morning: nothing runs again.
    f.clock = f.at(3, 13, 8, 30);
    f.timer->clockChanged();
    EXPECT_TRUE(f.runner->queue().empty());
    EXPECT_FALSE(f.runner->runningID());
    // A run started by mistake would need the event loop to finish, so give it time to show up
    // before counting.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(f.runner->store().runsFor(s.id).size(), 2u);

    // A run recorded by a clock that was years ahead blocks no later slot.
    ScheduleRun wrong = f.runner->store().runs().front();
    wrong.id = Uuid::random();
    wrong.started = *f.calendar.date(2030, 1, 1, 9, 0, 5);
    f.runner->store().recordRun(wrong);
    EXPECT_TRUE(f.runner->queue().empty());
    f.clock = f.at(3, 14, 9, 0, 1);
    f.timer->fire();
    f.awaitRun();
    // Two real runs, the one dated 2030 and the new one. If the latest start alone counted, the
    // slot of 14 March would look served until 2030.
    EXPECT_EQ(f.runner->store().runsFor(s.id).size(), 4u);
}

TEST(ScheduleRunner, AWakeHeardFromLogindQueuesAMissedSlotOnce) {
    PrivateBus bus;
    if (!bus.isConnected()) GTEST_SKIP() << "no dbus-daemon";
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder();
    Schedule s = f.scheduleFor(folder, 9, f.clock);
    std::unique_ptr<LogindSleepWatch> watch;
    // The program's wiring, on a bus of the test's own.
    f.wake = nullptr;
    // This second runner finds the schedule through the preferences it shares with the fixture's
    // runner, which is never started here.
    ScheduleRunner::Services services;
    services.preferences = f.app.fakes.preferences;
    services.now = [&] { return f.clock; };
    services.calendar = [&] { return f.calendar; };
    services.timer = f.timer;
    // The library always counts as busy, so the schedule stays in the queue, where the test can
    // see it and count it.
    services.libraryHeldElsewhere = [](AppModel&) { return true; };
    services.watchWake = [&](std::function<void()> wake) {
        watch = std::make_unique<LogindSleepWatch>(std::move(wake), bus.connection());
    };
    ScheduleRunner runner(services);
    runner.start(*f.app.model);
    ASSERT_TRUE(watch && watch->isListening());
    EXPECT_TRUE(runner.queue().empty());
    // Asleep from 8:00 to 9:30.
    f.clock = f.at(3, 9, 9, 30);
    // logind sends true before the sleep and false after it. Only the second may queue the missed
    // slot.
    ASSERT_TRUE(bus.sendPrepareForSleep(true));
    ASSERT_TRUE(bus.sendPrepareForSleep(false));
    ASSERT_TRUE(pumpUntil([&] { return !runner.queue().empty(); }));
    // Another wake for the same slot: after the pump the queue still has to hold the schedule
    // once.
    ASSERT_TRUE(bus.sendPrepareForSleep(false));
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(runner.queue(), std::vector<Uuid>{s.id});
}

TEST(ScheduleRunner, PrunesOnlyWhileTheLibraryListsFolders) {
    RunnerFixture f;
    f.make();
    // The folder id belongs to no folder. With the slot at 18:00 and the creation at the current
    // time nothing is due either, so the start shows pruning alone.
    Schedule orphan = f.scheduleFor(424242, 18, f.clock);
    f.runner->start(*f.app.model);
    EXPECT_TRUE(f.runner->store().scheduleWithID(orphan.id)) << "no folder listed: nothing pruned";
    int64_t folder = f.trackedFolder();
    Schedule kept = f.scheduleFor(folder, 18, f.clock);
    f.runner->reschedule();
    // Now that the library lists a folder, an id missing from that list is taken as a folder that
    // is gone.
    EXPECT_FALSE(f.runner->store().scheduleWithID(orphan.id));
    // The save of an add reschedules, whose pruning saves again: that
    // rescheduling runs after the first, not inside it.
    Schedule orphan2 = f.runner->store().add(535353);
    EXPECT_FALSE(f.runner->store().scheduleWithID(orphan2.id));
    EXPECT_TRUE(f.runner->store().scheduleWithID(kept.id));
    // The timer was planned from what is left after pruning: the kept schedule's 18:00 slot and
    // the extra second.
    EXPECT_EQ(f.timer->armedAt(), f.at(3, 9, 18, 0, 1));
    // Every save re-plans the timer.
    Schedule later = *f.runner->store().scheduleWithID(kept.id);
    later.hour = 19;
    f.runner->store().update(later);
    EXPECT_EQ(f.timer->armedAt(), f.at(3, 9, 19, 0, 1));
    later.isEnabled = false;
    f.runner->store().update(later);
    EXPECT_FALSE(f.timer->armedAt()) << "no schedule on: no timer";
}

TEST(ScheduleRunner, AReportIsWrittenAndOlderOnesBeyondTheKeepCountGoToTheTrash) {
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder("Photos");
    const FilePath reports = f.app.tree.dir("Reports");
    const FilePath elsewhere = f.app.tree.dir("Old");
    // A destination has to be remembered by the folder access before a run may write to it; the
    // test of failures below shows what happens otherwise.
    f.app.model->folderAccess().remember({reports});
    Schedule s = f.scheduleFor(folder);
    std::vector<Schedule> all = f.runner->store().schedules();
    all[0].exportFormat = "csv";
    all[0].destinationPath = reports.bytes();
    all[0].keepReports = 3;
    f.runner->store().setSchedules(all);
    s = all[0];
    // Five earlier reports: one in another folder, one deleted by hand, one
    // a link, three real ones.
    std::vector<std::string> earlier = {
        f.app.tree.file("Old/Photos 1.csv", "x").bytes(),
        f.app.tree.path("Reports/gone.csv").bytes(),
        f.app.tree.file("Reports/Photos 3.csv", "x").bytes(),
        f.app.tree.file("Reports/Photos 4.csv", "x").bytes(),
        f.app.tree.file("Reports/Photos 5.csv", "x").bytes(),
    };
    // Entry i ran on day 2 plus i of March, so the paths go from the oldest, on the 2nd, to the
    // newest, on the 6th.
    for (size_t i = 0; i < earlier.size(); ++i) {
        ScheduleRun run{Uuid::random(),
                        s.id,
                        f.at(3, 2 + int(i), 9, 0, 5),
                        f.at(3, 2 + int(i), 9, 1),
                        ScheduleRun::Outcome::done,
                        "Earlier.",
                        earlier[i]};
        f.runner->store().recordRun(run);
    }
    // The report's first name is taken, and so is its second.
    f.clock = f.at(3, 9, 9, 30);
    f.app.tree.file("Reports/Photos 2026-03-09 0930.csv", "taken");
    f.app.tree.file("Reports/Photos 2026-03-09 0930 2.csv", "taken");

    // Runs the schedule directly, past the queue and the timer, so the runner doesn't have to be
    // started.
    QFuture<void> done = f.runner->runSchedule(s, *f.app.model);
    ScheduleRun run = f.awaitRun();
    await(done);
    EXPECT_EQ(run.outcome, ScheduleRun::Outcome::done) << run.summary;
    // The folder was scanned once when it was set up and hasn't changed since, so the run compares
    // two equal scans.
    EXPECT_EQ(run.summary.rfind("No changes since "), 0u) << run.summary;
    // 14 is the length of " Report saved." with its leading space.
    EXPECT_EQ(run.summary.substr(run.summary.size() - 14), " Report saved.") << run.summary;
    // Each number is added to the name tried before it, so after " 2" comes " 2 3" and not " 3".
    EXPECT_EQ(run.reportPath, reports.appending("Photos 2026-03-09 0930 2 3.csv").bytes());
    // keep 3: the new one and the two before stay; of the three oldest only
    // the real file inside the report folder goes to the Trash.
    EXPECT_EQ(f.trash->moved(), (std::vector<std::string>{earlier[2]}));
    // Counting the new one there are six reports, of which the keep count leaves entries 3 and 4
    // and the new one. Of the rest, entry 0 lies outside the report folder and entry 1 doesn't
    // exist, so only entry 2 was moved. The fake Trash just notes the path, so that file is still
    // on disk.
    std::vector<ScheduleRun> runs = f.runner->store().runsFor(s.id);
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].reportPath, run.reportPath);
    EXPECT_EQ(runs[1].reportPath, earlier[4]);
    EXPECT_EQ(runs[2].reportPath, earlier[3]);
    // The three oldest runs lose their report path whether or not their file was moved, so they no
    // longer count as having a report.
    for (size_t i = 3; i < 6; ++i) EXPECT_FALSE(runs[i].reportPath) << i;
    EXPECT_TRUE(std::filesystem::exists(earlier[0])) << "outside the folder: untouched";
    ASSERT_EQ(f.announcer->posted().size(), 1u);
    EXPECT_EQ(f.announcer->posted()[0].title, "Photos scanned");
    EXPECT_EQ(f.announcer->posted()[0].category, std::string("schedule.report"));
    EXPECT_EQ(f.announcer->posted()[0].report, *run.reportPath);

    // A second run compares with the first.
    f.app.tree.file("Photos/c.txt", "ccc");
    f.runner->runSchedule(s, *f.app.model);
    ScheduleRun second = f.awaitRun();
    EXPECT_EQ(second.outcome, ScheduleRun::Outcome::done) << second.summary;
    // The new file is compared with the scan the first run made, which shows that a scheduled run
    // leaves its scan behind as the base for the next.
    EXPECT_NE(second.summary.find("+1 added"), std::string::npos) << second.summary;
    EXPECT_NE(second.summary.find(" Report saved."), std::string::npos);
}

// A report the folder won't take: the scan succeeded, and the summary says
// which report wasn't saved, by its own name (never the hidden temporary).
TEST(ScheduleRunner, AReportThatCantBeWrittenLeavesTheRunDoneAndSaysSo) {
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder("Photos");
    const FilePath reports = f.app.tree.dir("Reports");
    f.app.model->folderAccess().remember({reports});
    Schedule s = f.scheduleFor(folder);
    std::vector<Schedule> all = f.runner->store().schedules();
    all[0].exportFormat = "csv";
    all[0].destinationPath = reports.bytes();
    f.runner->store().setSchedules(all);
    s = all[0];
    f.clock = f.at(3, 9, 9, 30);
    // Without write permission no file can be created in the folder. The mode is restored right
    // after the run, before an assertion can end the test early, so that the temporary tree can be
    // deleted.
    ASSERT_EQ(::chmod(reports.c_str(), 0555), 0);
    WithoutPermissionOverride ordinaryUser;
    // Mode bits don't bind a privileged user. If the effective user can still write, the run would
    // save its report and the test would have nothing to show.
    if (::faccessat(AT_FDCWD, reports.c_str(), W_OK, AT_EACCESS) == 0) {
        ::chmod(reports.c_str(), 0755);
        GTEST_SKIP() << "permissions can't be enforced here";
    }
    f.runner->runSchedule(s, *f.app.model);
    ScheduleRun run = f.awaitRun();
    ::chmod(reports.c_str(), 0755);
    EXPECT_EQ(run.outcome, ScheduleRun::Outcome::done) << run.summary;
    EXPECT_FALSE(run.reportPath);
    // Begins with a space because it follows the scan's own sentence in the summary. The reason is
    // the system's message for EACCES, so the test doesn't depend on its wording.
    const std::string said =
        " The report \u201CPhotos 2026-03-09 0930.csv\u201D couldn\u2019t be saved: " +
        std::generic_category().message(EACCES) + ".";
    ASSERT_GE(run.summary.size(), said.size());
    EXPECT_EQ(run.summary.substr(run.summary.size() - said.size()), said) << run.summary;
    EXPECT_EQ(run.summary.find(".partial"), std::string::npos) << run.summary;
    ASSERT_EQ(f.announcer->posted().size(), 1u);
    EXPECT_EQ(f.announcer->posted()[0].title, "Photos scanned");
}

TEST(ScheduleRunner, FailuresAreRecordedAndAFailureAfterAFailureIsSilent) {
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder();
    Schedule s = f.scheduleFor(folder);
    std::vector<Schedule> all = f.runner->store().schedules();
    // A format without a destination: the run gets as far as the scan and then fails on the
    // report.
    all[0].exportFormat = "csv";
    f.runner->store().setSchedules(all);
    s = all[0];
    const size_t listsBefore = f.app.model->lists().size();

    f.runner->runSchedule(s, *f.app.model);
    ScheduleRun first = f.awaitRun();
    EXPECT_EQ(first.outcome, ScheduleRun::Outcome::failed);
    EXPECT_EQ(first.summary, ScheduleError::kNoDestinationChosen);
    EXPECT_FALSE(first.reportPath);
    EXPECT_EQ(f.app.model->lists().size(), listsBefore + 1) << "the new scan stays";
    ASSERT_EQ(f.announcer->posted().size(), 1u);
    EXPECT_EQ(f.announcer->posted()[0].title, "Photos couldn\u2019t be scanned");
    EXPECT_FALSE(f.announcer->posted()[0].category);
    // An empty report takes a click on the notification to the main window, as the test of
    // responses below shows.
    EXPECT_EQ(f.announcer->posted()[0].report, "");

    // Changed only in the local copy, since runSchedule works from the schedule it is passed. The
    // path was never remembered by the folder access, which gives a different error from having
    // chosen none.
    s.destinationPath = f.app.tree.path("Unbookmarked").bytes();
    f.runner->runSchedule(s, *f.app.model);
    ScheduleRun second = f.awaitRun();
    EXPECT_EQ(second.summary, ScheduleError::kNoDestination);
    EXPECT_EQ(f.announcer->posted().size(), 1u) << "a failure after a failure is silent";

    // An export format that names none writes no report.
    s.exportFormat = "CSV";
    f.runner->runSchedule(s, *f.app.model);
    ScheduleRun third = f.awaitRun();
    EXPECT_EQ(third.outcome, ScheduleRun::Outcome::done);
    EXPECT_EQ(third.summary.find("Report"), std::string::npos);
    // A success after a failure is announced again; only a repeated failure stays silent.
    EXPECT_EQ(f.announcer->posted().size(), 2u);

    // The last argument is the previous run. With none, a failure is announced; with notifies off,
    // nothing is.
    EXPECT_TRUE(ScheduleRunner::shouldAnnounce(s, first, std::nullopt));
    s.notifies = false;
    EXPECT_FALSE(ScheduleRunner::shouldAnnounce(s, third, std::nullopt));
}

// Counts the activities begun and ended.
struct CountingActivity : ActivityInhibitor {
    struct Held : Activity {
        explicit Held(CountingActivity& owner) : owner(owner) {}
        // The activity ends when its holder is destroyed, so the count also covers runs that leave
        // early. The owner is held by reference and has to outlive each activity.
        ~Held() override { ++owner.ended; }
        CountingActivity& owner;
    };
    std::unique_ptr<Activity> begin(const std::string& reason) override {
        reasons.push_back(reason);
        return std::make_unique<Held>(*this);
    }
    std::vector<std::string> reasons;
    int ended = 0;
};

TEST(ScheduleRunner, AFirstScanIsSummedUpAsItemsAndTheActivityEndsOnEveryPath) {
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder();
    // The folder's only scan is gone: the next is its first.
    f.app.model->store()->lists().deleteList(f.app.model->lists().front().id);
    // The list was deleted in the store directly, so the model has to read the lists again, or it
    // would still offer the old scan for comparison.
    f.app.model->reloadLists();
    auto activity = std::make_shared<CountingActivity>();
    ScheduleRunner::Services s;
    s.preferences = f.app.fakes.preferences;
    s.timer = f.timer;
    s.activity = activity;
    s.formatter = &f.app.formatter;
    ScheduleRunner runner(s);
    Schedule schedule = runner.store().add(folder);
    Outcome<ScheduleRun> first = await(runner.performRun(schedule, *f.app.model));
    ASSERT_TRUE(first.value) << first.error;
    EXPECT_EQ(first.value->outcome, ScheduleRun::Outcome::done) << first.value->summary;
    // With no earlier scan there are no changes to report, so the summary gives the totals of the
    // folder.
    EXPECT_EQ(first.value->summary, "2 items, 6 bytes.");
    // No folder has this id. The failure comes back as a run with a failed outcome and not as an
    // error, so value is set in both cases.
    schedule.folderID = 987654;
    Outcome<ScheduleRun> failed = await(runner.performRun(schedule, *f.app.model));
    ASSERT_TRUE(failed.value);
    EXPECT_EQ(failed.value->outcome, ScheduleRun::Outcome::failed);
    EXPECT_EQ(activity->reasons, (std::vector<std::string>{"Scheduled scan", "Scheduled scan"}));
    // One end for each begin: the run that failed released its activity too.
    EXPECT_EQ(activity->ended, 2);

    // Turning a schedule on asks for permission to notify.
    auto announcer = std::make_shared<FakeAnnouncer>();
    s.announcer = announcer;
    ScheduleRunner asking(s);
    Schedule on = asking.store().add(folder);
    on.isEnabled = true;
    asking.store().update(on);
    // Exactly one request: adding the schedule, which starts switched off, must not ask, only
    // switching it on.
    EXPECT_EQ(announcer->permissionRequests, 1);
}

TEST(ScheduleRunner, NotificationResponsesOpenRevealOrSelectTheFolder) {
    RunnerFixture f;
    f.make();
    int64_t folder = f.trackedFolder();
    std::vector<std::string> opened, revealed;
    int reopened = 0;
    ScheduleRunner::Services s;
    s.preferences = f.app.fakes.preferences;
    s.timer = f.timer;
    s.open = [&](const FilePath& p) { opened.push_back(p.bytes()); };
    s.reveal = [&](const FilePath& p) { revealed.push_back(p.bytes()); };
    s.reopenMainWindow = [&] { ++reopened; };
    ScheduleRunner runner(s);
    runner.handleNotificationResponse(std::string("/r/a.csv"), RunAnnouncer::kOpenAction, folder);
    runner.handleNotificationResponse(std::string("/r/a.csv"), RunAnnouncer::kRevealAction, folder);
    EXPECT_EQ(opened, std::vector<std::string>{"/r/a.csv"});
    EXPECT_EQ(revealed, std::vector<std::string>{"/r/a.csv"});
    EXPECT_EQ(reopened, 0);
    // An empty path counts as no report, so even the open action falls back to the main window
    // with the folder selected.
    runner.handleNotificationResponse(std::string(""), RunAnnouncer::kOpenAction, folder);
    runner.handleNotificationResponse(std::nullopt, "", folder);
    EXPECT_EQ(reopened, 2);
    ASSERT_TRUE(f.app.model->sidebarSelection());
    EXPECT_EQ(*f.app.model->sidebarSelection(), SidebarItem::folder(TrackedFolderID{folder}));
    // Neither a report nor a folder, so there is nothing to show and the window isn't reopened.
    runner.handleNotificationResponse(std::nullopt, "", std::nullopt);
    EXPECT_EQ(reopened, 2);
}

TEST(ScheduleRunner, FirstScanOfANewFolder) {
    RunnerFixture f;
    f.make();
    std::optional<FilePath> answer;
    std::string button;
    ScheduleRunner::Services s;
    s.preferences = f.app.fakes.preferences;
    s.timer = f.timer;
    // Answers at once with whatever answer holds at that moment; it is captured by reference so
    // that each step below can set a new one.
    s.chooseFolder = [&](const ScheduleRunner::FolderPanel& panel,
                         std::function<void(std::optional<FilePath>)> done) {
        button = panel.button;
        done(answer);
    };
    ScheduleRunner runner(s);
    Outcome<std::optional<TrackedFolderID>> cancelled =
        await(runner.chooseAndScanNewFolder(*f.app.model));
    // Two levels: the outer value says that nothing failed, and the empty inner one that the panel
    // was cancelled.
    ASSERT_TRUE(cancelled.value);
    EXPECT_FALSE(*cancelled.value);
    EXPECT_EQ(button, "Schedule");

    f.app.tree.file("New/a.txt", "a");
    answer = f.app.tree.path("New");
    Outcome<std::optional<TrackedFolderID>> scanned =
        await(runner.chooseAndScanNewFolder(*f.app.model));
    ASSERT_TRUE(scanned.value && *scanned.value);
    EXPECT_FALSE(runner.firstScanName());
    EXPECT_FALSE(runner.firstScanError());

    answer = f.app.tree.path("Missing");
    Outcome<std::optional<TrackedFolderID>> failed =
        await(runner.chooseAndScanNewFolder(*f.app.model));
    // Holds both for an outcome without a value and for one whose value is empty; what counts is
    // that no folder id comes back.
    EXPECT_FALSE(failed.value && *failed.value);
    ASSERT_TRUE(runner.firstScanError());
    // The message names the folder by its last path component, not by the whole path.
    EXPECT_EQ(runner.firstScanError()->rfind("\u201CMissing\u201D couldn\u2019t be scanned: ", 0),
              0u)
        << *runner.firstScanError();
    // The name is there only while a first scan runs, so a failure has to clear it as well.
    EXPECT_FALSE(runner.firstScanName());
}

TEST(ScheduleReports, RecycleTheOldestBeyondTheKeepCount) {
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    // The list goes from oldest to newest, so keeping 3 of 5 gives up the first two. Zero or less
    // keeps every report, and so does a count at or above the length.
    EXPECT_EQ(reportsToRecycle(five, 3), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(reportsToRecycle(five, 0).empty());
    EXPECT_TRUE(reportsToRecycle(five, -1).empty());
    EXPECT_TRUE(reportsToRecycle(five, 5).empty());
    EXPECT_TRUE(reportsToRecycle(five, 31).empty());
}

TEST(ScheduleReports, OnlyRegularFilesInsideTheFolderAreRecyclable) {
    TempTree tree;
    const FilePath reports = tree.dir("Reports");
    tree.file("Reports/a.csv", "a");
    tree.dir("Reports/sub.csv");
    tree.file("Outside/b.csv", "b");
    tree.symlink(tree.path("Outside/b.csv").bytes(), "Reports/link.csv");
    tree.symlink(reports.bytes(), "Alias");
    // Compared with resolved paths, so it has to be resolved as well; the temporary directory may
    // itself lie behind a link. The closing slash keeps a sibling such as "Reports2" from
    // matching.
    const std::string prefix = FolderAccess::normalizedPath(reports).bytes() + "/";
    EXPECT_TRUE(isRecyclablePath(tree.path("Reports/a.csv").bytes(), prefix));
    // A link among the parent folders is followed, but a link as the last component is refused
    // below, even though its name lies in the folder.
    EXPECT_TRUE(isRecyclablePath(tree.path("Alias/a.csv").bytes(), prefix)) << "links resolved";
    EXPECT_FALSE(isRecyclablePath(tree.path("Reports/sub.csv").bytes(), prefix)) << "a folder";
    EXPECT_FALSE(isRecyclablePath(tree.path("Reports/link.csv").bytes(), prefix)) << "a link";
    EXPECT_FALSE(isRecyclablePath(tree.path("Outside/b.csv").bytes(), prefix));
    // The text starts with the folder's path, so this would pass if ".." weren't resolved before
    // the comparison.
    EXPECT_FALSE(isRecyclablePath(tree.path("Reports/../Outside/b.csv").bytes(), prefix));
    EXPECT_FALSE(isRecyclablePath(tree.path("Reports/none.csv").bytes(), prefix));
}

TEST(ScheduleReports, TheFinalRenameNeverReplacesAFileThatAppeared) {
    TempTree tree;
    const FilePath folder = tree.dir("Reports");
    tree.file("Reports/Photos 2026-03-05 0930.csv", "old");
    // The plain name is taken, so the next one with a " 2" before the extension is chosen.
    // Choosing it creates no file, which leaves room for another writer to take it before the
    // commit.
    ReportFile file = ReportFile::reserve(folder, "Photos 2026-03-05 0930.csv", "csv");
    EXPECT_EQ(file.target(), folder.appending("Photos 2026-03-05 0930 2.csv"));
    // Stands in for the export, which writes to the staging file. That file lies in the report
    // folder itself, so the final step can be a rename.
    tree.file("Reports/" + std::string(file.staging().lastComponent()), "report");
    // Another writer takes the chosen name meanwhile.
    tree.file("Reports/Photos 2026-03-05 0930 2.csv", "theirs");
    FilePath written = file.commit();
    // The commit finds the chosen name taken and moves on to the next one, built from the name it
    // had.
    EXPECT_EQ(written, folder.appending("Photos 2026-03-05 0930 2 3.csv"));
    EXPECT_EQ(readFile(folder.appending("Photos 2026-03-05 0930 2.csv")), "theirs");
    EXPECT_EQ(readFile(written), "report");
    // The staging file was renamed and not copied, so nothing is left under its name.
    EXPECT_FALSE(std::filesystem::exists(file.staging().bytes()));
}

}  // namespace
}  // namespace kel::testing
