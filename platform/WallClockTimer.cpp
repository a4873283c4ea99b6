/*
 * Turns a kernel timer descriptor into two callbacks on the Qt event loop. arm and disarm program
 * the descriptor through Kernel; when it turns readable, the notifier calls readable(), which asks
 * Kernel what happened and runs onFired or onClockChanged. armedAt_ follows the kernel's state and
 * is cleared before either callback.
 */
#include "platform/WallClockTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <cstdint>

namespace kel {

namespace {

class TimerfdKernel : public WallClockTimer::Kernel {
  public:
    // Non-blocking, so a wakeup with nothing to read gives Expiry::nothing and doesn't stall the
    // event loop.
    int open() override { return ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC); }

    bool set(int fd, std::optional<TimePoint> at) override {
        // The zero interval makes the timer one-shot, and a zero it_value disarms it when `at` is
        // empty.
        itimerspec spec{};
        int flags = 0;
        if (at) {
            // Zero would disarm: a time at or before the epoch fires at once.
            double seconds = std::max(at->unixSeconds(), 1e-9);
            // Splits the time into whole seconds and nanoseconds: 12.25 becomes 12 s and 250000000
            // ns.
            double whole = std::floor(seconds);
            spec.it_value.tv_sec = static_cast<time_t>(whole);
            spec.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
            flags = TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET;
        }
        return ::timerfd_settime(fd, flags, &spec, nullptr) == 0;
    }

    Expiry read(int fd) override {
        uint64_t expirations = 0;
        ssize_t n;
        do {
            n = ::read(fd, &expirations, sizeof expirations);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(sizeof expirations)) return Expiry::fired;
        if (n < 0 && errno == ECANCELED) return Expiry::clockSet;
        return Expiry::nothing;
    }

    void close(int fd) override { ::close(fd); }
};

}  // namespace

std::shared_ptr<WallClockTimer::Kernel> WallClockTimer::timerfdKernel() {
    return std::make_shared<TimerfdKernel>();
}

WallClockTimer::WallClockTimer(std::shared_ptr<Kernel> kernel, QObject* parent)
    : QObject(parent), kernel_(std::move(kernel)) {
    fd_ = kernel_->open();
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readable(); });
}

WallClockTimer::~WallClockTimer() {
    // The notifier is a child and outlives this destructor's body, so it must stop watching before
    // the descriptor is closed.
    if (notifier_) notifier_->setEnabled(false);
    if (fd_ >= 0) kernel_->close(fd_);
}

void WallClockTimer::arm(TimePoint at) {
    armedAt_ = at;
    if (fd_ >= 0 && !kernel_->set(fd_, at)) armedAt_.reset();
}

void WallClockTimer::disarm() {
    armedAt_.reset();
    if (fd_ >= 0) kernel_->set(fd_, std::nullopt);
}

void WallClockTimer::readable() {
    switch (kernel_->read(fd_)) {
        case Kernel::Expiry::fired:
            // Cleared before the callback, so that an arm() made inside onFired isn't wiped
            // afterwards.
            armedAt_.reset();
            if (onFired) onFired();
            break;
        case Kernel::Expiry::clockSet:
            // The kernel cancelled the timer: it stays disarmed until armed again.
            armedAt_.reset();
            // Also before the callback, or it would undo the owner's new arming.
            kernel_->set(fd_, std::nullopt);
            if (onClockChanged) onClockChanged();
            break;
        case Kernel::Expiry::nothing:
            break;
    }
}

}  // namespace kel
