// A one-shot timer at a wall-clock time. Qt's timers count monotonic time:
// after a suspend they fire late, and they never hear of a clock or zone
// change. The schedule runner needs the wall clock, so its timer is this.
//
// WallTimer is what the runner holds (tests give a fake). WallClockTimer is
// the Linux one: a timerfd on CLOCK_REALTIME armed with an absolute expiry
// and TFD_TIMER_CANCEL_ON_SET, watched by a QSocketNotifier. It fires at the
// wall-clock time, also when that passed during a suspend (at resume), and
// when someone sets the clock its read fails with ECANCELED, which it
// reports as onClockChanged (the timer is then disarmed; the owner arms it
// again). A change of time zone is no clock set; the owner sees it when it
// next reads the zone.
//
// Threading: a QObject of the thread that made it (the main thread); the
// callbacks run there.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "model/TimePoint.h"

class QSocketNotifier;

namespace kel {

class WallTimer {
  public:
    virtual ~WallTimer() = default;
    // Fires once at `at` (at once when that is past); replaces an earlier
    // arming.
    virtual void arm(TimePoint at) = 0;
    virtual void disarm() = 0;
    // The expiry armed, while armed.
    virtual std::optional<TimePoint> armedAt() const = 0;

    std::function<void()> onFired;
    // The system clock was set (forward or back) while armed.
    std::function<void()> onClockChanged;
};

// A QObject only so that it owns its notifier and dies with a parent; it
// declares no signals.
class WallClockTimer : public QObject, public WallTimer {
  public:
    // The kernel's side, replaceable so tests can report a clock set without
    // setting the machine's clock. The real one is a timerfd.
    class Kernel {
      public:
        enum class Expiry { fired, clockSet, nothing };
        virtual ~Kernel() = default;
        // A descriptor that turns readable when the timer expires or the
        // clock is set; -1 on failure.
        virtual int open() = 0;
        // Arms `fd` at the absolute wall-clock time `at`, or disarms it;
        // false on failure.
        virtual bool set(int fd, std::optional<TimePoint> at) = 0;
        // Reads what made `fd` readable.
        virtual Expiry read(int fd) = 0;
        virtual void close(int fd) = 0;
    };
    static std::shared_ptr<Kernel> timerfdKernel();

    explicit WallClockTimer(std::shared_ptr<Kernel> kernel = timerfdKernel(),
                            QObject* parent = nullptr);
    ~WallClockTimer() override;

    void arm(TimePoint at) override;
    void disarm() override;
    std::optional<TimePoint> armedAt() const override { return armedAt_; }
    // Whether the kernel gave a timer (without one nothing ever fires).
    bool isValid() const { return fd_ >= 0; }

  private:
    void readable();

    std::shared_ptr<Kernel> kernel_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::optional<TimePoint> armedAt_;
};

}  // namespace kel
