// A private session bus for a test, with the fake desktop services
// (tests/fake/FakeDesktopServices.cpp) on it: a dbus-daemon of its own and
// kel-fake-desktop recording into `log()`. Both stop when the object goes.
// `available()` is false where dbus-daemon is missing; the test then skips.
#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QVector>

#include "testing/TemporaryFolder.h"

namespace kel::testing {

class PrivateBus {
  public:
    // `fakeDesktop` is the path of kel-fake-desktop; empty: a bus without
    // any service.
    explicit PrivateBus(const QString& fakeDesktop) : folder_("kel-bus") {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000)) return;
        QDeadlineTimer deadline(20000);
        while (!daemon_.canReadLine() && !deadline.hasExpired()) daemon_.waitForReadyRead(200);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address_.isEmpty()) return;
        log_ = QString::fromStdString(folder_ / "desktop.log");
        if (fakeDesktop.isEmpty()) {
            bus_ = QDBusConnection::connectToBus(address_, QStringLiteral("kel-private-bus"));
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        fake_.setProcessEnvironment(env);
        fake_.start(fakeDesktop, {log_});
        while (!fake_.canReadLine() && !deadline.hasExpired()) fake_.waitForReadyRead(200);
        if (fake_.readLine().trimmed() != "ready") return;
        bus_ = QDBusConnection::connectToBus(address_, QStringLiteral("kel-private-bus"));
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("kel-private-bus"));
        for (QProcess* process : {&fake_, &daemon_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(10000);
        }
    }

    bool available() const { return bus_.isConnected(); }
    QDBusConnection bus() const { return bus_; }
    const QString& address() const { return address_; }

    // The calls the fake services recorded, oldest first.
    QVector<QJsonObject> log() const {
        QVector<QJsonObject> lines;
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return lines;
        while (!file.atEnd()) lines.push_back(QJsonDocument::fromJson(file.readLine()).object());
        return lines;
    }

  private:
    TemporaryFolder folder_;
    QProcess daemon_;
    QProcess fake_;
    QString address_;
    QString log_;
    QDBusConnection bus_{QStringLiteral("kel-private-bus-none")};
};

}  // namespace kel::testing
