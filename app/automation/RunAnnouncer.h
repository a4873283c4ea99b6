// How the schedule runner tells the user about a finished run: a desktop
// notification naming the folder, saying whether the scan worked and
// carrying the run's summary, with "Open Report" and "Show in File Manager"
// when the run saved a report. The runner builds the notification
// (runNotification) and decides whether to post it; an announcer delivers
// it (the application's over org.freedesktop.Notifications, tests' a fake
// that records) and hands the user's answer back to the runner's handler.
//
// Threading: main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/automation/Schedule.h"

namespace kel {

// One run's notification.
struct RunNotification {
    // The run's id (upper-case text): every run gets a notification of its
    // own.
    std::string identifier;
    // "Photos scanned" / "Photos couldn’t be scanned"; "A folder …" when the
    // library does not know the folder.
    std::string title;
    // The run's summary.
    std::string body;
    // The schedule's folderID.
    int64_t folder = 0;
    // The report's path; empty when the run saved none.
    std::string report;
    // kCategory when the run saved a report (so the actions show), else
    // nothing.
    std::optional<std::string> category;
    bool operator==(const RunNotification&) const = default;
};

class RunAnnouncer {
  public:
    static constexpr const char* kCategory = "schedule.report";
    static constexpr const char* kOpenAction = "schedule.open";
    static constexpr const char* kRevealAction = "schedule.reveal";
    static constexpr const char* kOpenTitle = "Open Report";
    static constexpr const char* kRevealTitle = "Show in File Manager";

    // What the user did with a notification: the report (none for an empty
    // text), the action's identifier (empty for a click on the notification
    // itself), the folder.
    using ResponseHandler =
        std::function<void(std::optional<std::string> report, const std::string& action,
                           std::optional<int64_t> folder)>;

    virtual ~RunAnnouncer() = default;
    // Once, at start-up: registers the category and its two actions and
    // where answers go.
    virtual void setUp(ResponseHandler handler) = 0;
    // A schedule was turned on: ask for permission to notify where the
    // desktop asks for one. The answer is not used.
    virtual void requestPermission() = 0;
    // Shows the notification now; a failure is silent.
    virtual void post(const RunNotification& notification) = 0;
};

// The notification of `run` of `schedule`; `folderName` is the display name
// of its tracked folder, or nothing when the library does not know it.
RunNotification runNotification(const Schedule& schedule, const ScheduleRun& run,
                                const std::optional<std::string>& folderName);

}  // namespace kel
