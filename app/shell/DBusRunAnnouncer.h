// The schedule runner's notifications on this desktop: each run's
// notification is posted to org.freedesktop.Notifications as app
// "Kelvane", icon "kelvane", hint desktop-entry "kelvane", with the run's
// title and summary. A click on the notification itself ("default") reaches
// the runner always; "Open Report" and "Show in File Manager" are offered
// only when the run saved a report.
//
// What the runner needs of an answer (the report and the folder) stays here
// by the id the server gave, until the notification closes. An answer to an
// id this process didn't post (another program's, or one of an earlier run
// of the program) does nothing. A server that doesn't answer, or refuses,
// leaves nothing to report: the run stays recorded. The desktop asks no
// permission to notify, so requestPermission() only logs.
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/automation/RunAnnouncer.h"
#include "platform/dbus/DesktopNotifications.h"

namespace kel {

class DBusRunAnnouncer : public QObject, public RunAnnouncer {
    Q_OBJECT

  public:
    // The action key of a click on the notification itself.
    static constexpr const char* kDefaultAction = "default";

    // On the session bus, or through `notifications` (tests: a private bus).
    explicit DBusRunAnnouncer(QObject* parent = nullptr);
    explicit DBusRunAnnouncer(std::unique_ptr<DesktopNotifications> notifications,
                              QObject* parent = nullptr);

    void setUp(ResponseHandler handler) override;
    void requestPermission() override;
    void post(const RunNotification& notification) override;

    // The desktop notification a run's notification becomes.
    static DesktopNotification desktopNotification(const RunNotification& notification);
    // How many posted notifications are still open (tests).
    size_t openCount() const { return open_.size(); }

  private:
    struct Posted {
        std::string report;
        int64_t folder = 0;
    };

    void invoked(uint id, const QString& key);

    std::unique_ptr<DesktopNotifications> notifications_;
    ResponseHandler handler_;
    std::map<uint32_t, Posted> open_;
};

}  // namespace kel
