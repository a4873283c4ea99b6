// The system activity of Linux: an inhibitor lock of logind, taken with
// org.freedesktop.login1.Manager.Inhibit("idle", "Kelvane", reason,
// "block") on the system bus. logind hands back a file descriptor; the
// inhibition lasts until it is closed, which the activity's handle does
// when destroyed. "idle" only keeps the computer from sleeping when idle.
// Without a system bus, or when logind refuses, the handle holds nothing.
//
// Threading: use from a thread with a Qt event dispatcher (the main thread).
#pragma once

#include "platform/ActivityInhibitor.h"

namespace kel {

class LogindActivity : public ActivityInhibitor {
  public:
    std::unique_ptr<Activity> begin(const std::string& reason) override;
};

}  // namespace kel
