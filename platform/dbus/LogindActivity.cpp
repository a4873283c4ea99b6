/*
 * Takes an idle inhibitor from logind and ties it to the lifetime of the returned handle. Each
 * failure on the way gives a handle with descriptor -1 in place of a null pointer, so a caller can
 * hold and destroy the result the same way in both cases.
 */
#include "platform/dbus/LogindActivity.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace kel {
namespace {

// Holds the inhibitor's descriptor (or none) and closes it at the end.
class HeldInhibition : public ActivityInhibitor::Activity {
  public:
    // Takes ownership of `fd`. A negative value means nothing is held, which also covers a failed
    // fcntl in begin(), since that returns -1.
    explicit HeldInhibition(int fd) : fd_(fd) {}
    ~HeldInhibition() override {
        // Zero is a valid descriptor, so the test is for negative values.
        if (fd_ >= 0) ::close(fd_);
    }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<ActivityInhibitor::Activity> LogindActivity::begin(const std::string& reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::make_unique<HeldInhibition>(-1);
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", bus);
    if (!manager.isValid()) return std::make_unique<HeldInhibition>(-1);
    QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call("Inhibit", QStringLiteral("idle"), QStringLiteral("Kelvane"),
                     QString::fromStdString(reason), QStringLiteral("block"));
    if (!reply.isValid() || !reply.value().isValid()) return std::make_unique<HeldInhibition>(-1);
    // The reply closes its own copy; keep one of our own.
    return std::make_unique<HeldInhibition>(
        ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace kel
