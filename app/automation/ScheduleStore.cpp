/*
 * Keeps the schedules and their runs in two arrays and mirrors both into the preferences as JSON.
 * load() fills the arrays through readArray; the mutating operations change an array, emit its
 * signal when it differs, and end in save(), which encodes both arrays through encodeArray and
 * then calls onChange. setSchedules and setRuns stop after the signal. The run lookups depend on
 * the runs standing newest first, an order recordRun keeps up by inserting at the front.
 */
#include "app/automation/ScheduleStore.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "platform/Log.h"

namespace kel {

namespace {

constexpr std::string_view kLogCategory = "schedule";

// The array under `key`, each element read by `read`; empty (and logged)
// when the value is missing, not data, or does not decode.
template <class T, class Read>
std::vector<T> readArray(const Preferences& preferences, const char* key, Read read) {
    std::optional<std::string> data = preferences.data(key);
    if (!data) {
        // An absent key passes silently; only a value of another kind is worth a log line.
        if (preferences.contains(key))
            log::error(kLogCategory, std::string("\"") + key + "\" is not a data value; ignored.");
        return {};
    }
    try {
        // Bad JSON, a value that is no array and an element that `read` rejects all leave by
        // exception, so a half-filled `out` is never returned.
        Json array = parseJson(*data);
        if (!array.is_array()) throw DecodingError::typeMismatch("an array", array);
        std::vector<T> out;
        out.reserve(array.size());
        for (const Json& element : array) out.push_back(read(element));
        return out;
    } catch (const std::exception& e) {
        log::error(kLogCategory,
                   std::string("\"") + key + "\" couldn't be read; starting empty: " + e.what());
        return {};
    }
}

template <class T>
std::optional<std::string> encodeArray(const std::vector<T>& values, const char* key) {
    try {
        Json array = Json::array();
        for (const T& value : values) array.push_back(toJson(value));
        // With the default strict handler one string of invalid UTF-8 would make dump() throw, and
        // the whole array would go unwritten; `replace` puts U+FFFD in its place. The -1 keeps the
        // text on one line without indentation.
        return array.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        log::error(kLogCategory, std::string("\"") + key + "\" couldn't be written: " + e.what());
        return std::nullopt;
    }
}

}  // namespace

ScheduleStore::ScheduleStore(std::shared_ptr<Preferences> preferences,
                             std::function<TimePoint()> now)
    : preferences_(std::move(preferences)), now_(std::move(now)) {}

std::unique_ptr<ScheduleStore> ScheduleStore::load(std::shared_ptr<Preferences> preferences,
                                                   std::function<TimePoint()> now) {
    // std::make_unique can't reach the private constructor. `preferences` is moved from here on,
    // so the reads below go through store->preferences_.
    std::unique_ptr<ScheduleStore> store(new ScheduleStore(std::move(preferences), std::move(now)));
    // Assigned directly instead of through setSchedules: nobody can be connected yet, and loading
    // must not write anything back.
    store->schedules_ = readArray<Schedule>(*store->preferences_, kSchedulesKey,
                                            [](const Json& j) { return scheduleFromJson(j); });
    store->runs_ = readArray<ScheduleRun>(*store->preferences_, kRunsKey,
                                          [](const Json& j) { return scheduleRunFromJson(j); });
    return store;
}

TimePoint ScheduleStore::now() const {
    return now_ ? now_() : TimePoint::now();
}

void ScheduleStore::setSchedules(std::vector<Schedule> schedules) {
    if (schedules == schedules_) return;
    schedules_ = std::move(schedules);
    emit schedulesChanged();
}

void ScheduleStore::setRuns(std::vector<ScheduleRun> runs) {
    if (runs == runs_) return;
    runs_ = std::move(runs);
    emit runsChanged();
}

Schedule ScheduleStore::add(int64_t folderID) {
    Schedule schedule = Schedule::makeNew(folderID, now());
    // The local copy is what the caller gets: save() runs onChange, which may prune or grow the
    // array, so a reference to the stored element could dangle by then.
    schedules_.push_back(schedule);
    emit schedulesChanged();
    save();
    return schedule;
}

void ScheduleStore::update(Schedule schedule) {
    auto it = std::find_if(schedules_.begin(), schedules_.end(),
                           [&](const Schedule& s) { return s.id == schedule.id; });
    if (it == schedules_.end() || *it == schedule) return;
    const Schedule old = *it;
    // An editor may hand back an older copy of the schedule. With a stored stamp of 10:00 and a
    // given one of 9:00, or none, 10:00 stays; with 11:00 given, 11:00 is kept. The stamp
    // therefore never moves backwards while the timing is the same.
    if (old.timingKey() == schedule.timingKey()) {
        if (old.timingChanged &&
            (!schedule.timingChanged || *old.timingChanged > *schedule.timingChanged))
            schedule.timingChanged = old.timingChanged;
    } else {
        schedule.timingChanged = now();
    }
    // Only the step from off to on counts; an update of a schedule that is already on doesn't call
    // the handler.
    if (schedule.isEnabled && !old.isEnabled && onTurnedOn) onTurnedOn();
    // onTurnedOn may have changed the array: find the schedule again.
    it = std::find_if(schedules_.begin(), schedules_.end(),
                      [&](const Schedule& s) { return s.id == schedule.id; });
    // The handler removed the schedule: the update is dropped, without a signal or a save.
    if (it == schedules_.end()) return;
    *it = std::move(schedule);
    emit schedulesChanged();
    save();
}

void ScheduleStore::deleteSchedule(const Uuid& id) {
    size_t schedulesBefore = schedules_.size(), runsBefore = runs_.size();
    std::erase_if(schedules_, [&](const Schedule& s) { return s.id == id; });
    std::erase_if(runs_, [&](const ScheduleRun& r) { return r.scheduleID == id; });
    // Both arrays are trimmed before the first signal, so a slot that reads the runs finds none of
    // the deleted schedule.
    if (schedules_.size() != schedulesBefore) emit schedulesChanged();
    if (runs_.size() != runsBefore) emit runsChanged();
    save();
}

void ScheduleStore::pruneMissingFolders(const std::set<int64_t>& folders) {
    // Runs are matched by schedule id here, not by folder, so the ids are collected before the
    // schedules that link the two are erased.
    std::unordered_set<Uuid> gone;
    for (const Schedule& schedule : schedules_)
        if (!folders.contains(schedule.folderID)) gone.insert(schedule.id);
    if (gone.empty()) return;
    std::erase_if(schedules_, [&](const Schedule& s) { return gone.contains(s.id); });
    const size_t runsBefore = runs_.size();
    std::erase_if(runs_, [&](const ScheduleRun& r) { return gone.contains(r.scheduleID); });
    emit schedulesChanged();
    if (runs_.size() != runsBefore) emit runsChanged();
    save();
}

std::optional<Schedule> ScheduleStore::scheduleWithID(const Uuid& id) const {
    for (const Schedule& schedule : schedules_)
        if (schedule.id == id) return schedule;
    return std::nullopt;
}

std::vector<ScheduleRun> ScheduleStore::runsFor(const Uuid& id) const {
    std::vector<ScheduleRun> out;
    for (const ScheduleRun& run : runs_)
        if (run.scheduleID == id) out.push_back(run);
    return out;
}

std::optional<TimePoint> ScheduleStore::lastRunStart(const Uuid& id) const {
    // The first match is the newest run, because recordRun inserts at the front.
    for (const ScheduleRun& run : runs_)
        if (run.scheduleID == id) return run.started;
    return std::nullopt;
}

std::unordered_map<Uuid, TimePoint> ScheduleStore::lastRunStarts() const {
    std::unordered_map<Uuid, TimePoint> starts;
    // emplace leaves an existing key alone, so the first run met wins: A 12:00, B 11:00, A 10:00
    // gives A 12:00 and B 11:00.
    for (const ScheduleRun& run : runs_)
        starts.emplace(run.scheduleID, run.started);  // newest first
    return starts;
}

void ScheduleStore::recordRun(ScheduleRun run) {
    runs_.insert(runs_.begin(), std::move(run));
    std::map<Uuid, int> seen;
    // Counts each schedule's runs from the front. With 30 stored and one added, the oldest is
    // counted as 31 and goes; runs of other schedules have their own count. Inserting the new run
    // anywhere but first would drop the wrong one.
    std::erase_if(runs_, [&](const ScheduleRun& r) { return ++seen[r.scheduleID] > kRunsKept; });
    emit runsChanged();
    save();
}

void ScheduleStore::clearReportPaths(const std::set<std::string>& paths) {
    if (paths.empty()) return;
    bool changed = false;
    for (ScheduleRun& run : runs_) {
        if (run.reportPath && paths.contains(*run.reportPath)) {
            run.reportPath.reset();
            changed = true;
        }
    }
    if (changed) emit runsChanged();
    save();
}

void ScheduleStore::save() {
    std::vector<Preferences::Change> changes;
    // Each array is encoded on its own, so a failure in one doesn't hold back the other. What was
    // encoded goes to the preferences in a single apply(); onChange is called even when there was
    // nothing to write.
    if (std::optional<std::string> data = encodeArray(schedules_, kSchedulesKey))
        changes.emplace_back(kSchedulesKey, PreferenceValue::data(std::move(*data)));
    if (std::optional<std::string> data = encodeArray(runs_, kRunsKey))
        changes.emplace_back(kRunsKey, PreferenceValue::data(std::move(*data)));
    if (!changes.empty()) preferences_->apply(changes);
    // Last, holding nothing: the handler may change the store again.
    if (onChange) {
        // Called through a copy, since a handler that assigns onChange would otherwise destroy the
        // function object it is running in.
        std::function<void()> handler = onChange;
        handler();
    }
}

}  // namespace kel
