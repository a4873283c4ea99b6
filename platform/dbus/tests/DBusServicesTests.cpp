/*
 * Tests the D-Bus helpers against unreachable buses and, for the sleep signal, against a private
 * daemon. The tests without a bus set its address variable before the first use of that bus,
 * because Qt opens its shared connection once and then keeps it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>

#include "platform/dbus/FileManagerReveal.h"
#include "platform/dbus/LogindActivity.h"
#include "platform/dbus/LogindSleepWatch.h"
#include "platform/dbus/tests/PrivateBus.h"

namespace kel {
namespace {

TEST(LogindActivity, WithoutASystemBusNothingIsHeld) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kelvane-test-bus", 1);
    LogindActivity service;
    std::unique_ptr<ActivityInhibitor::Activity> activity = service.begin("Scanning folders");
    // Even without a bus the handle exists, and destroying it must work with no descriptor to
    // close.
    EXPECT_NE(activity, nullptr);
    activity.reset();
}

TEST(FileManagerReveal, FileURIs) {
    EXPECT_EQ(fileURI(FilePath("/home/me/Photos")), "file:///home/me/Photos");
    // The lone byte E9 is not valid UTF-8 while C3 A9 is; both are escaped byte by byte, and the
    // percent sign itself becomes %25.
    EXPECT_EQ(fileURI(FilePath("/a b/\xe9t\xc3\xa9%")), "file:///a%20b/%E9t%C3%A9%25");
}

TEST(FileManagerReveal, WithoutASessionBusNothingIsShown) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvane-test-bus", 1);
    EXPECT_FALSE(showInFileManager(FilePath("/tmp")));
}

TEST(LogindSleepWatch, HearsEveryResumeAndNoSuspend) {
    testing::PrivateBus bus;
    if (!bus.isConnected()) GTEST_SKIP() << "no dbus-daemon";
    int wakes = 0;
    LogindSleepWatch watch([&] { ++wakes; }, bus.connection());
    ASSERT_TRUE(watch.isListening());
    // One suspend and two resumes are sent, so exactly two calls are expected.
    ASSERT_TRUE(bus.sendPrepareForSleep(true));
    ASSERT_TRUE(bus.sendPrepareForSleep(false));
    ASSERT_TRUE(bus.sendPrepareForSleep(false));
    QElapsedTimer clock;
    clock.start();
    // Signals are delivered by the event loop, which has to be run here; the 20 s limit turns a
    // lost signal into a failure instead of a hang.
    while (wakes < 2 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(wakes, 2);
}

TEST(LogindSleepWatch, WithoutABusNothingIsHeard) {
    // No connection was opened under this name, so the object is a disconnected one.
    LogindSleepWatch watch([] {}, QDBusConnection(QString("kel-not-connected")));
    EXPECT_FALSE(watch.isListening());
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
