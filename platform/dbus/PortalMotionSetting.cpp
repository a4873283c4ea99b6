/*
 * Keeps one flag, the inverse of the desktop's animation setting. The constructor subscribes to
 * changes and then reads the current value with a bounded blocking call; later signals update the
 * same flag. An answer that holds no Boolean leaves the flag as it was.
 */
#include "platform/dbus/PortalMotionSetting.h"

#include <QDBusMessage>

#include <optional>

namespace kel {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kInterfaceGroup = "org.gnome.desktop.interface";
constexpr const char* kAnimationsKey = "enable-animations";

// Read answers a variant holding the value's variant (older portals nest
// once more): unwrapped down to a Boolean, if it is one.
std::optional<bool> unwrappedBool(QVariant value) {
    // A doubly wrapped true takes two rounds to reach the Boolean. The bound of four ends the loop
    // on deeper nesting, which then fails the type check below.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    // Checks the exact type because toBool() would also convert numbers and strings.
    if (value.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return value.toBool();
}

}  // namespace

PortalMotionSetting::PortalMotionSetting(QDBusConnection bus, std::chrono::milliseconds wait,
                                         QObject* parent)
    : QObject(parent) {
    if (!bus.isConnected()) return;
    // Subscribed before the read, so a change made while the read is under way is not missed.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, "Read");
    read << QString(kInterfaceGroup) << QString(kAnimationsKey);
    const QDBusMessage reply = bus.call(read, QDBus::Block, int(wait.count()));
    // A timeout or a missing portal arrives as an error message, not as a reply, and ends here.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    if (std::optional<bool> animations = unwrappedBool(reply.arguments().first()))
        reduce_ = !*animations;
}

// The first call can block for the constructor's default wait; later calls return the same object.
PortalMotionSetting& PortalMotionSetting::session() {
    // Never destroyed: the bus connection is Qt's own and outlives us.
    static auto* setting = new PortalMotionSetting(QDBusConnection::sessionBus());
    return *setting;
}

void PortalMotionSetting::settingChanged(const QString& group, const QString& key,
                                         const QDBusVariant& value) {
    // The signal covers other settings too, so both group and key must match.
    if (group != kInterfaceGroup || key != kAnimationsKey) return;
    if (std::optional<bool> animations = unwrappedBool(value.variant())) reduce_ = !*animations;
}

}  // namespace kel
