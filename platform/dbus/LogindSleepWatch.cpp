/*
 * Subscribes to logind's sleep signal once, in the constructor, and passes on its resume half to
 * the stored callback.
 */
#include "platform/dbus/LogindSleepWatch.h"

namespace kel {

LogindSleepWatch::LogindSleepWatch(std::function<void()> wake, QDBusConnection bus, QObject* parent)
    : QObject(parent), wake_(std::move(wake)) {
    if (!bus.isConnected()) return;
    // The empty service name matches any sender, so the signal need not come from the owner of
    // logind's name.
    listening_ = bus.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"),
                             QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWatch::prepareForSleep(bool start) {
    // true: about to sleep; false: resumed.
    if (!start && wake_) wake_();
}

}  // namespace kel
