// The desktop's reduced-motion setting through the desktop portal: the
// GNOME key "enable-animations" of "org.gnome.desktop.interface", read
// with org.freedesktop.portal.Settings.Read on the session bus and kept up
// to date through its SettingChanged signal. Animations turned off means
// reduced motion. Without a bus or a portal, without the key, or without
// an answer within the wait (200 ms), motion stays on: the tour never
// waits longer than that for its first page.
//
// Threading: main thread (it receives the bus's signal there).
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <chrono>

#include "platform/MotionSetting.h"

namespace kel {

class PortalMotionSetting : public QObject, public MotionSetting {
    Q_OBJECT

  public:
    // Reads the setting now, waiting at most `wait` for the portal.
    explicit PortalMotionSetting(QDBusConnection bus,
                                 std::chrono::milliseconds wait = std::chrono::milliseconds(200),
                                 QObject* parent = nullptr);

    // The one reader on the session bus, made on first use.
    static PortalMotionSetting& session();

    bool reduceMotion() const override { return reduce_; }

  private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

  private:
    bool reduce_ = false;
};

}  // namespace kel
