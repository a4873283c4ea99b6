// A D-Bus daemon of a test's own (dbus-daemon --session), so signals of the
// system's services can be sent without touching the machine's buses. Not
// connected when dbus-daemon is missing: the test then skips.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

namespace kel::testing {

class PrivateBus {
  public:
    PrivateBus() : name_(QUuid::createUuid().toString()) {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(10000)) return;
        for (int i = 0; i < 200 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
        QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address.isEmpty()) return;
        connection_ = QDBusConnection::connectToBus(address, name_);
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(name_);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool isConnected() const { return connection_.isConnected(); }
    const QDBusConnection& connection() const { return connection_; }

    // logind's PrepareForSleep(start).
    bool sendPrepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << start;
        return connection_.send(signal);
    }

  private:
    QString name_;
    QProcess daemon_;
    QDBusConnection connection_{QString()};
};

}  // namespace kel::testing
