// A D-Bus daemon of a test's own (dbus-daemon --session), so signals of the
// system's services can be sent and the desktop's services faked without
// touching the machine's buses. Given the path of kel-fake-desktop
// (tests/fake/FakeDesktopServices.cpp), it also runs that on the bus,
// recording into log(). Not connected when dbus-daemon is missing (or the
// fake doesn't start): the test then skips. Everything stops with the
// object.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QVector>

#include "testing/TemporaryFolder.h"

namespace kel::testing {

class PrivateBus {
  public:
    // A bus with no service on it.
    PrivateBus() : PrivateBus(QString()) {}
    explicit PrivateBus(const QString& fakeDesktop)
        : name_(QUuid::createUuid().toString()), folder_("kel-bus") {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(10000)) return;
        QDeadlineTimer deadline(20000);
        while (!daemon_.canReadLine() && !deadline.hasExpired()) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address_.isEmpty()) return;
        if (!fakeDesktop.isEmpty()) {
            log_ = QString::fromStdString(folder_ / "desktop.log");
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
            fake_.setProcessEnvironment(env);
            fake_.start(fakeDesktop, {log_});
            while (!fake_.canReadLine() && !deadline.hasExpired()) fake_.waitForReadyRead(100);
            if (fake_.readLine().trimmed() != "ready") return;
        }
        connection_ = QDBusConnection::connectToBus(address_, name_);
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(name_);
        for (QProcess* process : {&fake_, &daemon_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(5000);
        }
    }
    bool isConnected() const { return connection_.isConnected(); }
    const QDBusConnection& connection() const { return connection_; }
    const QString& address() const { return address_; }

    // logind's PrepareForSleep(start).
    bool sendPrepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << start;
        return connection_.send(signal);
    }

    // The calls the fake desktop services recorded, oldest first.
    QVector<QJsonObject> log() const {
        QVector<QJsonObject> lines;
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return lines;
        while (!file.atEnd()) lines.push_back(QJsonDocument::fromJson(file.readLine()).object());
        return lines;
    }

  private:
    QString name_;
    TemporaryFolder folder_;
    QProcess daemon_;
    QProcess fake_;
    QString address_;
    QString log_;
    QDBusConnection connection_{QString()};
};

}  // namespace kel::testing
