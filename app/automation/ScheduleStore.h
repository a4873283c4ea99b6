// The schedules of the program and the history of their runs, kept in the
// preferences: "Schedules" and "ScheduleRuns" each hold one data value whose
// bytes are the UTF-8 JSON array of the records (Schedule.h). It is the one
// truth about schedules: the runner, the Schedules window and its editor
// read and change them only here.
//
// Loading is tolerant: a missing or non-data value, or one that does not
// decode, gives an empty array (logged under "schedule"); one bad element
// empties its whole array, and nothing is written back until the next save.
// Every change is written through at once by save(), which then calls
// onChange. onChange may change the store again (the runner's rescheduling
// prunes schedules of vanished folders), so it runs after both writes and
// holds nothing of the arrays.
//
// Threading: a QObject of the main thread; every operation belongs to it.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/automation/Schedule.h"
#include "model/TimePoint.h"
#include "model/Uuid.h"
#include "platform/Preferences.h"

namespace kel {

class ScheduleStore : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kSchedulesKey = "Schedules";
    static constexpr const char* kRunsKey = "ScheduleRuns";
    // Runs kept per schedule.
    static constexpr int kRunsKept = 30;

    // Reads both keys of `preferences`; both callbacks empty. `now` is the
    // clock of new schedules and timing changes (TimePoint::now when empty).
    static std::unique_ptr<ScheduleStore> load(std::shared_ptr<Preferences> preferences,
                                               std::function<TimePoint()> now = {});

    // In the order they were added.
    const std::vector<Schedule>& schedules() const { return schedules_; }
    // Newest first.
    const std::vector<ScheduleRun>& runs() const { return runs_; }
    // Replace a whole array; observers hear of a difference only. No save.
    void setSchedules(std::vector<Schedule> schedules);
    void setRuns(std::vector<ScheduleRun> runs);

    // Appends a new schedule of the folder (off, daily at 9:00, no report,
    // 10 reports kept, notifying), saves and returns it.
    Schedule add(int64_t folderID);
    // Replaces the stored schedule with the same id. Nothing for an unknown
    // id or an equal value. A changed timing key stamps timingChanged with
    // now, else the later of the stored and the given stamp is kept;
    // turning the schedule on calls onTurnedOn before it is stored. Saves.
    void update(Schedule schedule);
    // Removes the schedule and every run of it; saves even when nothing
    // matched. Report files are not touched.
    void deleteSchedule(const Uuid& id);
    // Deletes every schedule whose folder is not in `folders`, with its
    // runs, in one change and one save (nothing when none goes).
    void pruneMissingFolders(const std::set<int64_t>& folders);

    std::optional<Schedule> scheduleWithID(const Uuid& id) const;
    // That schedule's runs, newest first.
    std::vector<ScheduleRun> runsFor(const Uuid& id) const;
    // `started` of its newest run.
    std::optional<TimePoint> lastRunStart(const Uuid& id) const;
    // The same for every schedule that has runs, in one pass.
    std::unordered_map<Uuid, TimePoint> lastRunStarts() const;

    // Inserts the run first, keeps the newest 30 runs of every schedule,
    // saves.
    void recordRun(ScheduleRun run);
    // Every run whose reportPath is one of `paths` forgets it; saves (an
    // empty set returns at once).
    void clearReportPaths(const std::set<std::string>& paths);

    // Writes both keys (an array that fails to encode keeps its old value),
    // then calls onChange.
    void save();

    // Called at the end of every save; may re-enter the store.
    std::function<void()> onChange;
    // Called when an update turns a schedule on, before it is stored.
    std::function<void()> onTurnedOn;

    const std::shared_ptr<Preferences>& preferences() const { return preferences_; }

  signals:
    void schedulesChanged();
    void runsChanged();

  private:
    ScheduleStore(std::shared_ptr<Preferences> preferences, std::function<TimePoint()> now);
    TimePoint now() const;

    std::shared_ptr<Preferences> preferences_;
    std::function<TimePoint()> now_;
    std::vector<Schedule> schedules_;
    std::vector<ScheduleRun> runs_;
};

}  // namespace kel
