// What the auxiliary windows need of the schedules (they belong to the
// automation subsystem, which registers the real directory): the stored
// schedules in order, adding one for a folder, and asking an open
// schedules view to select one. The Verify Files window's model is reached
// the same way, through VerifySession (app/verify/VerifySession.h).
//
// Threading: main thread.
#pragma once

#include <vector>

#include "app/verify/VerifySession.h"
#include "model/Uuid.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct ScheduleEntry {
    Uuid id;
    TrackedFolderID folder;
    bool isEnabled = false;
    bool operator==(const ScheduleEntry&) const = default;
};

class ScheduleDirectory {
  public:
    virtual ~ScheduleDirectory() = default;
    // In their stored order.
    virtual std::vector<ScheduleEntry> schedules() const = 0;
    // Appends a new schedule for the folder, switched off, with the store's
    // defaults; its id.
    virtual Uuid add(TrackedFolderID folder) = 0;
    // An open schedules view selects this one (and forgets the request).
    virtual void requestSelection(const Uuid& schedule) = 0;
};

class ScheduleRunner;

// The directory of the program: the runner's schedule store, and its
// requested selection.
class RunnerScheduleDirectory : public ScheduleDirectory {
  public:
    explicit RunnerScheduleDirectory(ScheduleRunner& runner) : runner_(runner) {}
    std::vector<ScheduleEntry> schedules() const override;
    Uuid add(TrackedFolderID folder) override;
    void requestSelection(const Uuid& schedule) override;

  private:
    ScheduleRunner& runner_;
};

// The schedule a folder's schedules window shows: the folder's first in
// stored order, else a new one added for it.
Uuid scheduleForFolder(ScheduleDirectory& directory, TrackedFolderID folder);

}  // namespace kel
