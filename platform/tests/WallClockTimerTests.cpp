#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "platform/WallClockTimer.h"

namespace kel {
namespace {

// The timer's QSocketNotifier needs an event loop.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "WallClockTimerTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

bool pumpUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(WallClockTimer, FiresAtAnAbsoluteWallClockTime) {
    application();
    WallClockTimer timer;
    ASSERT_TRUE(timer.isValid());
    int fired = 0, changed = 0;
    timer.onFired = [&] { ++fired; };
    timer.onClockChanged = [&] { ++changed; };
    const TimePoint armed = TimePoint::now().advanced(2);
    timer.arm(armed);
    EXPECT_EQ(timer.armedAt(), armed);
    ASSERT_TRUE(pumpUntil([&] { return fired > 0; }, 30000));
    EXPECT_GE(TimePoint::now().unixSeconds(), armed.unixSeconds());
    EXPECT_FALSE(timer.armedAt());
    EXPECT_EQ(changed, 0);

    // Disarmed, it stays silent; a time in the past fires at once.
    timer.arm(TimePoint::now().advanced(1));
    timer.disarm();
    EXPECT_FALSE(pumpUntil([&] { return fired > 1; }, 1500));
    timer.arm(TimePoint::now().advanced(-60));
    EXPECT_TRUE(pumpUntil([&] { return fired > 1; }, 10000));
}

// A kernel whose descriptor is an eventfd, readable when the test says the
// clock was set.
class ClockSetKernel : public WallClockTimer::Kernel {
  public:
    int open() override { return fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
    bool set(int, std::optional<TimePoint> at) override {
        armed = at;
        ++sets;
        return true;
    }
    Expiry read(int descriptor) override {
        uint64_t value = 0;
        if (::read(descriptor, &value, sizeof value) != sizeof value) return Expiry::nothing;
        return Expiry::clockSet;
    }
    void close(int descriptor) override { ::close(descriptor); }
    void reportClockSet() const {
        uint64_t one = 1;
        EXPECT_EQ(::write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    int fd = -1;
    int sets = 0;
    std::optional<TimePoint> armed;
};

TEST(WallClockTimer, AClockSetIsReportedAndDisarms) {
    application();
    auto kernel = std::make_shared<ClockSetKernel>();
    WallClockTimer timer(kernel);
    int fired = 0, changed = 0;
    timer.onFired = [&] { ++fired; };
    timer.onClockChanged = [&] { ++changed; };
    timer.arm(TimePoint::now().advanced(3600));
    EXPECT_TRUE(kernel->armed);
    kernel->reportClockSet();
    ASSERT_TRUE(pumpUntil([&] { return changed > 0; }, 10000));
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(timer.armedAt());
    EXPECT_FALSE(kernel->armed) << "disarmed until its owner arms it again";
}

}  // namespace
}  // namespace kel
