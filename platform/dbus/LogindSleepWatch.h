// Wake from sleep, as logind tells it: the signal PrepareForSleep(false) of
// org.freedesktop.login1.Manager at /org/freedesktop/login1 on the system
// bus, sent when the computer has resumed. Without a bus, or without
// logind, nothing is ever heard. Tests pass a bus of their own.
//
// Threading: a QObject of the main thread; `wake` runs there.
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace kel {

class LogindSleepWatch : public QObject {
    Q_OBJECT

  public:
    // Calls `wake` after every resume heard on `bus`.
    explicit LogindSleepWatch(std::function<void()> wake,
                              QDBusConnection bus = QDBusConnection::systemBus(),
                              QObject* parent = nullptr);
    // Whether the bus is connected and the signal subscribed.
    bool isListening() const { return listening_; }

  private slots:
    void prepareForSleep(bool start);

  private:
    std::function<void()> wake_;
    bool listening_ = false;
};

}  // namespace kel
