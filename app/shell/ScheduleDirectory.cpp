/*
 * Passes the directory's operations on to the schedule runner and its store, and finds or adds the
 * schedule for a folder.
 */
#include "app/shell/ScheduleDirectory.h"

#include "app/automation/ScheduleRunner.h"

namespace kel {

std::vector<ScheduleEntry> RunnerScheduleDirectory::schedules() const {
    std::vector<ScheduleEntry> entries;
    for (const Schedule& schedule : runner_.store().schedules())
        entries.push_back({schedule.id, TrackedFolderID(schedule.folderID), schedule.isEnabled});
    return entries;
}

Uuid RunnerScheduleDirectory::add(TrackedFolderID folder) {
    return runner_.store().add(folder.rawValue).id;
}

void RunnerScheduleDirectory::requestSelection(const Uuid& schedule) {
    runner_.setRequestedSelection(schedule);
}

Uuid scheduleForFolder(ScheduleDirectory& directory, TrackedFolderID folder) {
    // The first match wins, so a folder with two schedules gives the earlier one; add() runs when
    // none matches.
    for (const ScheduleEntry& entry : directory.schedules())
        if (entry.folder == folder) return entry.id;
    return directory.add(folder);
}

}  // namespace kel
