/*
 * Translates between plain C++ values and the notification server's D-Bus interface. The
 * constructor subscribes to the server's two signals and the private slots pass them on; notify
 * sends an asynchronous call and hands the outcome to `posted`. Nothing here remembers which ids
 * were posted.
 */
#include "platform/dbus/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace kel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent)
    : DesktopNotifications(QDBusConnection::sessionBus(), parent) {}

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::notify(const DesktopNotification& notification,
                                  std::function<void(std::optional<uint32_t>)> posted) {
    if (!bus_.isConnected()) {
        // Without a bus `posted` runs before notify returns, otherwise later from the event loop;
        // callers must cope with both. It must hold a callable, since calling an empty
        // std::function throws.
        posted(std::nullopt);
        return;
    }
    QStringList actions;
    // The protocol wants one flat list with keys and labels alternating: ("default", "Open"),
    // ("later", "Later") becomes default, Open, later, Later.
    for (const auto& [key, label] : notification.actions) actions << qText(key) << qText(label);
    QVariantMap hints;
    if (!notification.desktopEntry.empty())
        hints.insert(QStringLiteral("desktop-entry"), qText(notification.desktopEntry));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout (-1: the server's default).
    call << qText(notification.appName) << uint(0) << qText(notification.icon)
         << qText(notification.summary) << qText(notification.body) << actions << hints << int(-1);
    // The watcher is a child of this object, so destroying this object while a call is pending
    // drops the answer and `posted` isn't called.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [posted = std::move(posted)](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<uint> reply = *finished;
                // Deleted later, because the watcher is still emitting the signal that runs this
                // lambda.
                finished->deleteLater();
                // Covers a timeout and a reply of the wrong type as well as a refusal.
                if (reply.isError()) {
                    posted(std::nullopt);
                    return;
                }
                posted(reply.value());
            });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& key) {
    emit actionInvoked(id, key);
}

// The server's reason for closing is dropped; listeners get only the id.
void DesktopNotifications::onClosed(uint id, uint) {
    emit closed(id);
}

}  // namespace kel
