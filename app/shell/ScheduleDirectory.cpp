#include "app/shell/ScheduleDirectory.h"

namespace kel {

Uuid scheduleForFolder(ScheduleDirectory& directory, TrackedFolderID folder) {
    for (const ScheduleEntry& entry : directory.schedules())
        if (entry.folder == folder) return entry.id;
    return directory.add(folder);
}

}  // namespace kel
