// The desktop's notifications (org.freedesktop.Notifications on the session
// bus): posting one with its actions, and hearing which action the user
// chose or that it closed.
//
// Posting never blocks: the server's answer, the notification's id, comes
// back later through `posted`, or nothing when there is no session bus, no
// server, or the server refused or didn't answer in time. The server's
// ActionInvoked and NotificationClosed signals arrive as the signals below,
// for every notification of the bus (other programs' ids included; the
// caller keeps the ids it posted).
//
// Threading: main thread (a thread with a Qt event dispatcher).
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kel {

struct DesktopNotification {
    std::string appName;
    // A freedesktop icon name.
    std::string icon;
    std::string summary;
    std::string body;
    // In order: the key an invocation names, and the label shown. The key
    // "default" is the click on the notification itself.
    std::vector<std::pair<std::string, std::string>> actions;
    // The hint "desktop-entry": the program's .desktop file without ".desktop".
    std::string desktopEntry;
    bool operator==(const DesktopNotification&) const = default;
};

class DesktopNotifications : public QObject {
    Q_OBJECT

  public:
    // How long a server may take to answer a posting.
    static constexpr int kAnswerTimeoutMs = 10000;

    // On the session bus, or on `bus` (tests use a private one).
    explicit DesktopNotifications(QObject* parent = nullptr);
    DesktopNotifications(QDBusConnection bus, QObject* parent);

    // Posts the notification; `posted` runs once on this thread with the
    // server's id, or with nothing when it wasn't posted.
    void notify(const DesktopNotification& notification,
                std::function<void(std::optional<uint32_t>)> posted);

  signals:
    void actionInvoked(uint id, const QString& key);
    void closed(uint id);

  private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

  private:
    QDBusConnection bus_;
};

}  // namespace kel
