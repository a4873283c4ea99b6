// A system activity held while long work runs, so that the computer doesn't
// go to sleep when idle (a suspend the user asks for still works). The
// activity ends when its handle is destroyed. The application's service is
// platform/dbus/LogindActivity.h; without one nothing is held.
//
// Threading: begin() and the handles belong to the thread that uses them.
#pragma once

#include <memory>
#include <string>

namespace kel {

class ActivityInhibitor {
  public:
    class Activity {
      public:
        virtual ~Activity() = default;
    };
    virtual ~ActivityInhibitor() = default;
    // Never fails: without the system's service the handle does nothing.
    virtual std::unique_ptr<Activity> begin(const std::string& reason) = 0;
};

}  // namespace kel
