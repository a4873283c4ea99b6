// Fakes of the schedule runner's system services: a timer that fires when
// told, an announcer that records, a Trash that records (from the pool
// thread that moves reports).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/automation/RunAnnouncer.h"
#include "model/FilePath.h"
#include "platform/WallClockTimer.h"

namespace kel::testing {

// Only notes the time it was armed for and never fires by itself: a test moves its own clock first
// and then calls fire().
class FakeWallTimer : public WallTimer {
  public:
    void arm(TimePoint at) override { armedAt_ = at; }
    void disarm() override { armedAt_.reset(); }
    std::optional<TimePoint> armedAt() const override { return armedAt_; }
    void fire() {
        // Cleared before the callback, because the callback arms the timer for the next slot;
        // clearing afterwards would wipe that time.
        armedAt_.reset();
        if (onFired) onFired();
    }
    void clockChanged() {
        armedAt_.reset();
        if (onClockChanged) onClockChanged();
    }

  private:
    std::optional<TimePoint> armedAt_;
};

class FakeAnnouncer : public RunAnnouncer {
  public:
    void setUp(ResponseHandler handler) override { handler_ = std::move(handler); }
    void requestPermission() override { ++permissionRequests; }
    void post(const RunNotification& notification) override { posted_.push_back(notification); }
    const std::vector<RunNotification>& posted() const { return posted_; }
    // Plays a click on a notification. Without a handler from setUp the response is dropped.
    void respond(std::optional<std::string> report, const std::string& action,
                 std::optional<int64_t> folder) {
        if (handler_) handler_(std::move(report), action, folder);
    }
    int permissionRequests = 0;

  private:
    ResponseHandler handler_;
    std::vector<RunNotification> posted_;
};

class FakeTrash {
  public:
    void move(const std::vector<FilePath>& items) {
        std::lock_guard lock(mutex_);
        for (const FilePath& item : items) moved_.push_back(item.bytes());
    }
    // Returns a copy made under the lock, so a test can compare it while the pool thread goes on
    // adding paths.
    std::vector<std::string> moved() const {
        std::lock_guard lock(mutex_);
        return moved_;
    }

  private:
    // Mutable because the const moved() has to lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> moved_;
};

}  // namespace kel::testing
